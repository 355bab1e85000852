// The readable converter fed in pieces: whatever the cuts, the text equals
// the text of the whole page, and what is held back stays bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/readable/readable.h"
#include "convert/readable/text_layout.h"
#include "readable_cases.h"

namespace {

using qoril::convert::ConvertHtmlToReadableText;
using qoril::convert::ReadableConverter;
using qoril::testing::Visible;

// Pages with something to cut everywhere: characters of two, three and
// four bytes, references, tags with attributes in every quoting, comments
// of every ending, script escapes, CDATA, CR LF in pre, runs of white
// space, a broken UTF-8 byte, and constructs the end of the text cuts off.
const std::vector<std::string>& TrickyPages() {
    static const std::vector<std::string> pages = {
        "<!DOCTYPE html><html><head><title>标题 &amp; x</title><meta charset=utf-8></head>"
        "<body><h1 class=\"a b\" id='c' data-x=d>第一行\n第二行\nEnglish\n words</h1>"
        "<p>&copy;&copyright &notit; &#x1F600;&#128;&#0; &#xD800; caf\xC3\xA9 \xF0\x9F\x98\x80"
        "&nbsp;&nbsp;x</p><img alt=\"&amp;alt&copy=1\"><!-- c -- > --><!--> <!---> <!--x--!>"
        "<?php bogus ?></ >a<br/>b<BR clear=all></br>c",
        "<script>var s = '<!--<script>x</script>-->'; if (a < b) {}</script>after"
        "<style>p{}</style><textarea>\r\n t&lt;</textarea><pre>\r\n  a\r\n\r\n  b\r</pre>"
        "<xmp><b></xmp><svg><![CDATA[x]]><title>t</title></svg><math><mi>m</mi></math>"
        "<ul><li>一<li>二<ol start=3 reversed><li>a<li value=9 type=i>b</ol></ul>"
        "<table><caption>C</caption><tr><td> x <td><td>z</table>　　段落\n继续\xFF end",
        "<div hidden><p>h</p></div><p>unclosed <b>bold <i>both</b> it</i>"
        "<dl><dt>t<dd>d</dl>&#x41;&#65 &ampx &am",
        "text then <a href='x",
        "text then <!-- comment never ends",
        "<p>text then &#x4E2",
        "<p>text then \xE4\xB8",
        // A raw no-break space after a space at a line's end: no trailing
        // blank, whether the piece was cut after the word or not.
        "& \xC2\xA0<a>d \xC2\xA0<i>x \xC2\xA0<br>y",
    };
    return pages;
}

std::string ConvertInPieces(const std::string& html, const std::vector<std::size_t>& cuts) {
    std::string text;
    ReadableConverter converter([&text](std::string_view piece) { text.append(piece); });
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        converter.Feed(std::string_view(html).substr(from, cut - from));
        from = cut;
    }
    converter.Feed(std::string_view(html).substr(from));
    converter.Finish();
    return text;
}

TEST(ReadableStreamTest, EveryCutGivesTheWholeText) {
    for (const std::string& page : TrickyPages()) {
        const std::string whole = ConvertHtmlToReadableText(page);
        for (std::size_t cut = 0; cut <= page.size(); ++cut) {
            const std::string cutText = ConvertInPieces(page, {cut});
            ASSERT_EQ(cutText, whole) << "page: " << Visible(page) << "\ncut at " << cut;
        }
        std::vector<std::size_t> everyByte(page.size());
        for (std::size_t i = 0; i < page.size(); ++i)
            everyByte[i] = i;
        EXPECT_EQ(ConvertInPieces(page, everyByte), whole) << "page: " << Visible(page);
    }
}

// Zero bytes reach the converter as U+0000 and are read in every state as
// the standard says: dropped from text and inside comments, U+FFFD in tag
// names, attribute names and values, RCDATA, RAWTEXT, script data and
// PLAINTEXT, an end to a character reference. The same at every cut.
TEST(ReadableStreamTest, ZeroBytesInEveryState) {
    using namespace std::string_literals;
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string html;
        std::string wanted;
    } cases[] = {
        {"<title>a\0b</title><p>Hello"s, "Hello\r\n"},
        {"a\0b<p>\0</p><pre>\0x\0</pre>"s, "ab\r\n\r\nx\r\n"},
        {"<\0a<b\0>b</b\0>c</\0>d<!\0>e<?\0>f<p/\0>g"s, "<abcdef\r\n\r\ng\r\n"},
        {"<img alt=\"x\0y\"><img alt='\0'><img alt=z\0><img al\0t=n><input value=\0v>"s,
         "x" + fffd + "y" + fffd + "z" + fffd + fffd + "v\r\n"},
        {"&\0a&#\0b&#x\0c&am\0d&#x41\0e&#65\0f&amp\0g&#0;h"s,
         "&a&#b&#xc&amdAeAf&g" + fffd + "h\r\n"},
        {"<textarea>\0&amp;\0</text\0area></textarea>"s,
         fffd + "&" + fffd + "</text" + fffd + "area>\r\n"},
        {"<xmp>x\0</xmp\0</xmp><plaintext>p\0q</plaintext>"s,
         "x" + fffd + "</xmp" + fffd + "\r\n\r\np" + fffd + "q</plaintext>\r\n"},
        {"<script>\0<!--\0-\0--\0<script>\0</script\0-\0--\0</script></script>s<style>\0</style>t"s,
         "st\r\n"},
        {"<!--\0--><!--\0-\0--\0--!\0-->x<!DOCTYPE \0 \"\0\">y<svg><![CDATA[\0]\0]]\0]]></svg>z"s,
         "xyz\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertHtmlToReadableText(c.html), c.wanted) << "page: " << Visible(c.html);
        for (std::size_t cut = 0; cut <= c.html.size(); ++cut)
            ASSERT_EQ(ConvertInPieces(c.html, {cut}), c.wanted)
                << Visible(c.html) << " cut " << cut;
    }
}

TEST(ReadableStreamTest, TextIsHandedOnInBoundedPieces) {
    std::string page;
    while (page.size() < 1'000'000)
        page += "<p>段落 paragraph &amp; more</p>\n";
    std::size_t largest = 0;
    std::size_t pieces = 0;
    ReadableConverter converter([&](std::string_view piece) {
        largest = std::max(largest, piece.size());
        ++pieces;
    });
    converter.Feed(page);
    converter.Finish();
    EXPECT_GT(pieces, 10u);
    EXPECT_LT(largest, 2 * qoril::convert::kOutputPiece);
}

TEST(ReadableStreamTest, OverlongAttributeValueIsSkipped) {
    const std::string alt(100'000, 'x');
    EXPECT_EQ(ConvertHtmlToReadableText("<img alt=\"" + alt + "\">after"), "after\r\n");
    EXPECT_EQ(ConvertHtmlToReadableText("<img alt=\"short\">"), "short\r\n");
}

}  // namespace
