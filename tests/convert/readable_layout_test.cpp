// The readable text of small pages: one row per layout rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "convert/readable/html_tokenizer.h"
#include "convert/readable/readable.h"
#include "readable_cases.h"

namespace {

using qoril::convert::ConvertHtmlToReadableText;
using qoril::testing::Crlf;
using qoril::testing::Visible;

struct Case {
    const char* html;
    const char* wanted;  // "\n" stands for CR LF
};

void ExpectCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        const std::string got = ConvertHtmlToReadableText(c->html);
        EXPECT_EQ(got, Crlf(c->wanted))
            << "html:   " << Visible(c->html) << "\ngot:    " << Visible(got)
            << "\nwanted: " << Visible(Crlf(c->wanted));
    }
}

TEST(ReadableLayoutTest, BlocksHeadingsAndParagraphs) {
    const Case cases[] = {
        {"", ""},
        {"<html><head><title>T</title></head><body></body></html>", ""},
        {"<h1>标题一</h1><h2>标题二</h2>", "标题一\n\n标题二\n"},
        {"<div>块一</div><div>块二</div>", "块一\n块二\n"},
        {"前<p>段</p>后", "前\n\n段\n\n后\n"},
        {"<p>a<p>b", "a\n\nb\n"},                  // p closed by p
        {"<p>a<div>b</div>c", "a\n\nb\nc\n"},      // p closed by a block
        {"a</p>b", "a\n\nb\n"},                    // </p> alone: empty paragraph
        {"<p></p><p></p><p>x</p><p></p>", "x\n"},  // no empty line at the start
        {"<blockquote><p>q</p></blockquote>z", "q\n\nz\n"},
        {"a<hr>b", "a\n\n----------------------------------------\n\nb\n"},
        {"<div><div><p>deep</p></div></div>x", "deep\n\nx\n"},
        {"<span>in</span><b>line</b> <i>text</i>", "inline text\n"},
        {"<p>a <b><i>b</b> c</i> d</p>e", "a b c d\n\ne\n"},  // misnested inline
        {"<figure><img alt=Pic><figcaption>Cap</figcaption></figure>x", "Pic\nCap\n\nx\n"},
        {"<details><summary>S</summary>body</details>", "S\nbody\n"},
        {"<select><option>A<option>B</select>", "A\nB\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(ReadableLayoutTest, LineBreaks) {
    const Case cases[] = {
        {"A<br />B", "A\nB\n"},
        {"A<br>B<br/>C<BR clear=all>D</br>E", "A\nB\nC\nD\nE\n"},
        {"A<br><br>B", "A\n\nB\n"},          // two in a row: one empty line
        {"A<br><br><br><br>B", "A\n\nB\n"},  // never more than one
        {"<br><br>A", "A\n"},                // none at the start
        {"<div>A<br></div>B", "A\nB\n"},
        {"<p>A</p><br>B", "A\n\nB\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(ReadableLayoutTest, WhiteSpace) {
    const Case cases[] = {
        {"  a \t\r\n b  ", "a b\n"},
        {"<p>\n  x  \n</p>", "x\n"},
        {"第一行\n第二行\nEnglish\nwords", "第一行第二行 English words\n"},
        {"<p>　　第一段落，文字在源文件中\n换了行。</p>", "　　第一段落，文字在源文件中换了行。\n"},
        {"中文 中文", "中文 中文\n"},           // a space, not a line break, stays
        {"한국어\n한국어", "한국어 한국어\n"},  // Hangul keeps the space
        {"中文<b>\n</b>中文", "中文中文\n"},
        {"a&nbsp;&nbsp;b", "a  b\n"},
        {"&nbsp;&nbsp;indented<br>x&nbsp;", "  indented\nx\n"},
        {"<p>&nbsp;</p><p>x</p>", "x\n"},
        {"a<span> </span>b", "a b\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(ReadableLayoutTest, Preformatted) {
    const Case cases[] = {
        {"<pre>\n  int x;\n    y();\n</pre>z", "  int x;\n    y();\n\nz\n"},
        {"<pre>\r\n a\r\n b</pre>", " a\n b\n"},        // not double-spaced
        {"<pre>\n\nfirst kept</pre>", "first kept\n"},  // only one break dropped
        {"<pre>a\n\n\n\nb</pre>", "a\n\nb\n"},          // one empty line at most
        {"<textarea>\n t  x</textarea>", " t  x\n"},
        {"<listing>\nL  1</listing>", "L  1\n"},
        {"<xmp><b>&amp;</b></xmp>", "<b>&amp;</b>\n"},
        {"<plaintext>a</plaintext><b>", "a</plaintext><b>\n"},
        {"<pre>a&nbsp;&nbsp;b\tc</pre>", "a  b\tc\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(ReadableLayoutTest, Lists) {
    const Case cases[] = {
        {"<ul><li>苹果<li>香蕉<li>橙子</ul>", "- 苹果\n- 香蕉\n- 橙子\n"},
        {"<ol><li>a<li>b</ol>", "1. a\n2. b\n"},
        {"<ol start=9><li>a<li>b</ol>", "9. a\n10. b\n"},
        {"<ol reversed start=3><li>a<li>b<li>c</ol>", "3. a\n2. b\n1. c\n"},
        {"<ol><li>a<li value=7>b<li>c</ol>", "1. a\n7. b\n8. c\n"},
        {"<ol type=a><li>a<li>b</ol>", "a. a\nb. b\n"},
        {"<ol type=A start=27><li>x</ol>", "AA. x\n"},
        {"<ol type=i start=4><li>x<li>y</ol>", "iv. x\nv. y\n"},
        {"<ol type=I start=1999><li>x</ol>", "MCMXCIX. x\n"},
        {"<ul><li>a<ul><li>b<ol><li>c</ol></ul><li>d</ul>", "- a\n  - b\n    1. c\n- d\n"},
        {"<ul><li>a<br>more</ul>", "- a\n  more\n"},
        {"x<ul><li>a</ul>y", "x\n\n- a\n\ny\n"},
        {"<ul><li></li><li>b</ul>", "- b\n"},
        {"<dl><dt>Term<dd>Definition<dt>T2<dd>D2</dl>", "Term\n  Definition\nT2\n  D2\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(ReadableLayoutTest, Tables) {
    const Case cases[] = {
        {"<table><tr><th>姓名<th>年龄<tr><td>张三<td>30<tr><td>李四<td>25</table>",
         "姓名\t年龄\n张三\t30\n李四\t25\n"},
        {"<table><caption>Cap</caption><tr><td> a </td> <td> b </td></tr></table>", "Cap\na\tb\n"},
        {"<table><tr><td>a<td><td>c<td></table>", "a\t\tc\n"},
        {"<table><td>x<td>y</table>", "x\ty\n"},  // implied row
        {"a<table><tr><td>b</table>c", "a\n\nb\n\nc\n"},
        {"<table><tr><td>A<td><table><tr><td>x<td>y</table><td>B</table>", "A\n\nx\ty\n\n\tB\n"},
        {"<table><tr><td>1<tr><td>2</table>", "1\n2\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

TEST(ReadableLayoutTest, HiddenContent) {
    const Case cases[] = {
        {"<head><title>T</title><style>h{}</style><script>x()</script></head>b", "b\n"},
        {"a<!-- a > b -->b", "ab\n"},
        {"<style>.a{color:red}</style>x", "x\n"},
        {"<script>if (a<b) document.write('</p>')</script>x", "x\n"},
        {"<noscript>n</noscript><template>t</template><iframe>f</iframe>x", "x\n"},
        {"<p hidden>h</p><div>x<span hidden>h</span></div>", "x\n"},
        {"<input type=hidden value=v><input value=shown><input type=password value=p>", "shown\n"},
        {"<svg><text>s</text></svg><math><mi>m</mi></math>x", "x\n"},
        {"<svg><p>out</svg>", "out\n"},  // an HTML block breaks out of svg
        {"<ruby>漢<rp>(</rp><rt>kan</rt><rp>)</rp></ruby>", "漢kan\n"},
        {"<img alt=\"A &amp; B\"><img alt=\"\"><img>", "A & B\n"},
        {"<a href=x>link text</a>", "link text\n"},
    };
    ExpectCases(std::begin(cases), std::end(cases));
}

}  // namespace

// Past kMaxOpenElements a new element takes the innermost one's place:
// text stays in order, and what a hidden element holds stays hidden.
TEST(ReadableLayoutTest, DeepNestingIsFlattened) {
    auto repeat = [](const std::string& unit, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += unit;
        return out;
    };
    const struct {
        std::string html;
        std::string wanted;
    } cases[] = {
        {repeat("<div>", 5000) + "deep" + repeat("</div>", 5000) + "after", "deep\nafter\n"},
        {repeat("<span>", 300) + "<span hidden>" + repeat("<b>", 10) + "secret" +
             repeat("</b>", 10) + "</span>shown",
         "shown\n"},
        {repeat("<div>", 300) + "<svg>" + repeat("<g>", 50) + "drawing</svg>text", "text\n"},
        {repeat("<ul><li>", 400) + "x" + repeat("</ul>", 400) + "y", "- x\n\ny\n"},
    };
    for (const auto& c : cases) {
        std::string got = ConvertHtmlToReadableText(c.html);
        // Indentation deep in a flattened list is not the point here.
        got.erase(0, got.find_first_not_of(' '));
        EXPECT_EQ(got, Crlf(c.wanted)) << "html starts " << Visible(c.html.substr(0, 60))
                                       << "\ngot: " << Visible(got.substr(0, 200));
    }
}

// An end tag closes only an open element of its very name, however many
// open elements there are and however their names hash.
TEST(ReadableLayoutTest, EndTagsPairByTheirWholeName) {
    // Two names whose tag name hashes are equal.
    const auto hash = [](std::string_view name) {
        std::uint64_t words[qoril::convert::kMaxTagName / 8] = {};
        for (std::size_t i = 0; i < name.size(); ++i)
            qoril::convert::PutNameByte(words, i, name[i]);
        return qoril::convert::TagNameHash(words, name.size(), 0);
    };
    ASSERT_EQ(hash("x-uozha"), hash("x-afpma"));
    std::string many, churn, closing;
    for (int i = 0; i < 250; ++i)
        many += "<q" + std::to_string(i) + ">";
    for (int i = 0; i < 3000; ++i)
        churn += "<z" + std::to_string(i) + ">t</z" + std::to_string(i) + ">";
    for (int i = 249; i >= 0; --i)
        closing += "</q" + std::to_string(i) + ">";
    const struct {
        std::string html;
        std::string wanted;
    } cases[] = {
        {"<x-uozha hidden>a</x-afpma>b</x-uozha>c", "c\n"},
        {"<svg><x-uozha>a</x-afpma>b</x-uozha>c</svg>d", "d\n"},
        // 250 names open under a hidden one while 3000 others come and go:
        // each end tag still finds its element.
        {"<div hidden>" + many + churn + closing + "in</div>out", "out\n"},
        {"<x-a hidden>" + many + churn + "</x-a>after", "after\n"},
        {"<p>a<x-b hidden>" + many + churn + "</q0>still hidden</x-b>b", "ab\n"},
    };
    for (const auto& c : cases) {
        const std::string got = ConvertHtmlToReadableText(c.html);
        EXPECT_EQ(got, Crlf(c.wanted)) << "html starts " << Visible(c.html.substr(0, 60));
    }
}

// Items and dd indent two spaces a level up to eight levels; deeper ones
// line up with the eighth, so deep lists cannot multiply a page.
TEST(ReadableLayoutTest, IndentationStopsGrowingAfterEightLevels) {
    std::string lists, items, dl, definitions;
    for (int level = 1; level <= 10; ++level) {
        const std::string indent(2 * std::min(level - 1, 8), ' ');
        lists += "<ul><li>L" + std::to_string(level);
        items += indent + "- L" + std::to_string(level) + "\n";
        dl += "<dl><dt>T<dd>D" + std::to_string(level);
        definitions += (level > 1 ? "\n" : "") + indent + "T\n" +
                       std::string(2 * std::min(level, 8), ' ') + "D" + std::to_string(level) +
                       "\n";
    }
    EXPECT_EQ(ConvertHtmlToReadableText(lists), Crlf(items));
    EXPECT_EQ(ConvertHtmlToReadableText(dl), Crlf(definitions));

    std::string deep;
    for (int i = 0; i < 127; ++i)
        deep += "<ul><li>";
    for (int i = 0; i < 20000; ++i)
        deep += "<li>x";
    EXPECT_LE(ConvertHtmlToReadableText(deep).size(), 5 * deep.size());
}
