// The main-text style: what it keeps and what goes on pages of the kinds
// people convert, the title line, the fallback to the whole text, the
// links of the main block, and streaming.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/main/block_choice.h"
#include "convert/main/main_text.h"
#include "convert/main/page_words.h"
#include "convert/readable/html_tokenizer.h"
#include "convert/readable/readable.h"

namespace qoril::convert {
namespace {

// A site around an article: menus, a breadcrumb, a sidebar, comments and a
// footer, each in one of the markups sites use for them.
std::string Site(std::string_view title, std::string_view article) {
    // The article is spliced between menus, a breadcrumb, a sidebar, comments and a footer, so
    // each test can check which pieces of text survive. The script in the head holds a "<p>"
    // inside a string literal, so that text must be read as script content and not as a paragraph;
    // the "not text" entry in the news case checks this.
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>" + std::string(title) +
           "</title><script>var ad = '<p>not text</p>';</script></head><body>"
           "<div class=\"top-menu\"><ul><li><a href=/>Home</a></li><li><a href=/news>News</a>"
           "</li><li><a href=/sport>Sport</a></li><li><a href=/about>About us</a></li></ul></div>"
           "<nav><a href=/a>World</a> <a href=/b>Business</a> <a href=/c>Science</a></nav>"
           "<div class=breadcrumb><a href=/>Home</a> &gt; <a href=/news>News</a></div>" +
           std::string(article) +
           "<div id=sidebar><h3>Most read</h3><ul><li><a href=/1>Ten things you missed</a></li>"
           "<li><a href=/2>The week in pictures</a></li><li><a href=/3>Quiz of the week</a></li>"
           "</ul></div><div id=comments><h3>Comments</h3><div class=comment><p>I could not "
           "disagree more with every word of this, and here is a long reason why, with commas, "
           "full stops and all the rest of what makes prose.</p></div></div>"
           "<footer><p>Copyright 2026 Example Media. <a href=/privacy>Privacy</a> "
           "<a href=/terms>Terms</a></p></footer></body></html>";
}

// Three paragraphs of prose with commas and full stops. They are shared by the news site, the
// streaming test and the block choice test, and a block holding them is far longer than any menu
// around it.
const std::string kParagraphs =
    "<p>The river rose through the night, and by morning the lower town was under a metre of "
    "water. Residents said they had never seen it climb so fast.</p>"
    "<p>Emergency crews moved families to the school on the hill, where volunteers served soup "
    "and dry blankets until the rain eased in the afternoon.</p>"
    "<p>Officials said the new flood wall, finished last spring, kept the water out of the old "
    "market, which had flooded three times in the last ten years.</p>";

// A novel chapter as sites set it: the text box with <br> lines and
// full-width indents, the bars above and below it, notices inside it.
std::string Chapter(std::string_view name) {
    // The chapter text is built once and spliced into the content box, so the box is mostly text
    // split by line breaks rather than by paragraphs.
    std::string lines;
    // Eight copies of one line. Each opens with two ideographic spaces (&#12288;) and ends with
    // two <br />, the way chapter sites set their text.
    for (int i = 0; i < 8; ++i) {
        lines +=
            "&#12288;&#12288;夜雨敲打着客栈的窗棂，少年握紧了手中的长剑，心中思绪万千，"
            "想起了师父临别时的嘱托，也想起了故乡门前那条长长的石板路。<br /><br />";
    }
    // The two notices at the end sit inside the content box, after the prose. Removing them
    // therefore has to come from their wording and not from where they sit. The navigation bars
    // above and below repeat the same links.
    return "<html><head><meta charset=utf-8><title>" + std::string(name) +
           "_江湖行_江湖小说网</title></head><body>"
           "<div class=header><a href=/>江湖小说网</a> <a href=/top>排行榜</a> "
           "<a href=/full>全本小说</a></div>"
           "<div class=bookname><h1>" +
           std::string(name) +
           "</h1><div class=bottem1><a href=11.html>上一章</a> ← <a href=./>目录</a> → "
           "<a href=13.html>下一章</a> <a href=/mark>加入书签</a></div></div>"
           "<div id=content>" +
           lines +
           "本章未完，请点击下一页继续阅读<br />请记住本站域名：www.example.com<br /></div>"
           "<div class=bottem2><a href=11.html>上一章</a> ← <a href=./>目录</a> → "
           "<a href=13.html>下一章</a></div>"
           "<div class=footer><p>本站所有小说为转载作品，所有章节均由网友上传。</p></div>"
           "</body></html>";
}

// A table of contents whose "latest chapters" section repeats the last three chapters before the
// full list. The main text and the main links must still show each chapter once.
std::string Toc() {
    std::string list = "<div id=list><dl><dt>《江湖行》最新章节</dt>";
    // Counts down 12, 11, 10: three links that duplicate the tail of the full list written below.
    for (int i = 12; i > 9; --i)
        list += "<dd><a href=" + std::to_string(i) + ".html>第" + std::to_string(i) +
                "章 风起</a></dd>";
    list += "<dt>《江湖行》正文</dt>";
    // The full list, in order. LinksOfTheMainBlockAreTheChapters expects exactly these twelve
    // hrefs.
    for (int i = 1; i <= 12; ++i)
        list += "<dd><a href=" + std::to_string(i) + ".html>第" + std::to_string(i) +
                "章 风起</a></dd>";
    return "<html><head><meta charset=utf-8><title>江湖行最新章节_江湖小说网</title></head>"
           "<body><div class=nav><a href=/>首页</a> <a href=/top>排行榜</a> "
           "<a href=/new>最新</a></div><div id=info><h1>江湖行</h1><p>作者：云中客</p>"
           "<p>一个少年走出村口，走进了江湖。</p></div>" +
           list +
           "</dl></div><div class=side><h3>热门小说</h3><ul><li><a href=/b/2>剑影</a></li>"
           "<li><a href=/b/3>刀光</a></li></ul></div><div class=footer>联系我们</div>"
           "</body></html>";
}

// Counts overlapping matches, because each new search starts one byte past the last match: "aa" in
// "aaa" gives 2. An empty part matches at every offset from 0 to text.size(), giving text.size() +
// 1.
std::size_t Count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++n;
    return n;
}

// Returns everything before the first CR LF, or the whole text when there is none. The converter
// ends its lines with CR LF, so a lone "\n" does not split here.
std::string FirstLine(std::string_view text) {
    return std::string(text.substr(0, text.find("\r\n")));
}

// One page and what its main text must show. The title must be the exact first line, every entry
// of kept must appear somewhere, and no entry of gone may appear.
struct PageCase {
    const char* name;
    std::string page;
    const char* title;  // the first line
    std::vector<const char*> kept;
    std::vector<const char*> gone;
};

TEST(MainTextTest, KeepsTheMainBlockAndLeavesTheSite) {
    // The chrome to drop sits inside the chosen block in several cases: the byline and share links
    // in the article, the date, source and editor lines in the news article div, and the
    // line-number gutter and copy button beside the code. Removing these cannot rest on choosing
    // the block alone.
    const PageCase cases[] = {
        {"news article",
         Site("Flood waters rise in the lower town - Example News",
              "<article><h1>Flood waters rise in the lower town</h1>"
              "<div class=byline>By Ann Smith</div>" +
                  kParagraphs +
                  "<div class=share><a href=/s/fb>Share on Facebook</a> "
                  "<a href=/s/tw>Share on X</a></div></article>"),
         "Flood waters rise in the lower town",
         {"under a metre of water", "dry blankets", "the old market"},
         {"Home", "Business", "Most read", "Ten things", "disagree", "Copyright", "Share on",
          "not text"}},
        {"novel chapter",
         Chapter("第十二章 夜雨"),
         "第十二章 夜雨",
         {"夜雨敲打着客栈的窗棂"},
         {"上一章", "下一章", "加入书签", "本章未完", "请记住本站域名", "排行榜", "本站所有小说"}},
        {"table of contents",
         Toc(),
         "江湖行",
         {"作者：云中客", "一个少年走出村口", "第1章 风起", "第12章 风起"},
         {"最新章节", "首页", "剑影", "联系我们"}},
        {"bare article",
         "<p>First of four paragraphs, each of them plain prose.</p><p>Second, with a comma, "
         "and more.</p><p>Third of them.</p><p>Fourth and last, the end.</p>",
         "First of four paragraphs, each of them plain prose.",
         {"Second, with a comma", "Third of them.", "Fourth and last"},
         {}},
        {"news meta lines",
         "<html><head><title>新桥通车_新闻中心_示例网</title></head><body>"
         "<div class=nav><a href=/>首页</a><a href=/n>新闻</a></div><div class=article>"
         "<h1>新桥通车</h1><div class=info>时间：2026-11-02 09:30 来源：示例日报</div>" +
             std::string("<p>本报讯（记者 王明）横跨城南河的新桥今天上午正式通车，"
                         "市民可以步行或骑车通过，公交线路也将随之调整。</p>"
                         "<p>据介绍，新桥全长八百米，历时两年建成，"
                         "将大大缓解城南一带的交通压力。</p>") +
             "<p class=editor>责任编辑：李华</p></div></body></html>",
         "新桥通车",
         {"本报讯（记者 王明）横跨城南河", "历时两年建成"},
         {"时间：", "来源：", "责任编辑", "首页"}},
        {"code with line numbers",
         "<html><head><title>Reading files - Docs</title></head><body><div class=sidebar>"
         "<a href=/a>Install</a><a href=/b>Reading files</a><a href=/c>Writing files</a></div>"
         "<main><h1>Reading files</h1><p>Open the file, read it in blocks, and close it when "
         "you are done, so that a large file costs little memory.</p>"
         "<div class=highlight><table><tr><td class=gutter><pre>1\n2</pre></td><td class=code>"
         "<pre>f = open(name)\nblock = f.read(4096)</pre></td></tr></table>"
         "<button class=copy>Copy</button></div></main></body></html>",
         "Reading files",
         {"f = open(name)", "block = f.read(4096)", "read it in blocks"},
         {"1\r\n2", "Copy", "Install"}},
    };
    // SCOPED_TRACE names the case in every failure, and each expectation prints the whole text
    // after the missing or unwanted piece.
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = ConvertHtmlToMainText(c.page);
        // In the bare article, with no title or heading, the first paragraph itself is expected as
        // the first line.
        EXPECT_EQ(FirstLine(text), c.title) << text;
        for (const char* kept : c.kept)
            EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
        for (const char* gone : c.gone)
            EXPECT_EQ(text.find(gone), std::string::npos) << gone << "\n" << text;
    }
}

// The title must be followed by CR LF exactly once, and then by an empty line. The chapter's
// heading also appears inside its <title>, so writing both the heading and the title would make
// the count 2.
TEST(MainTextTest, TheTitleOpensTheTextOnce) {
    for (const std::string& page : {Chapter("第三章 下山"), Toc()}) {
        const std::string text = ConvertHtmlToMainText(page);
        const std::string title = FirstLine(text);
        ASSERT_FALSE(title.empty());
        EXPECT_EQ(Count(text, title + "\r\n"), 1u) << text;
        // The four bytes right after the title must be the end of its line plus one empty line.
        EXPECT_EQ(text.substr(title.size(), 4), "\r\n\r\n");
    }
    // The latest chapters box repeats the list: each chapter once.
    EXPECT_EQ(Count(ConvertHtmlToMainText(Toc()), "第12章 风起"), 1u);
}

// Each page first has to give a non-empty readable text, which shows it has visible text. Its main
// text must then be non-empty too, even when the page is only a menu, a list of links or a block
// named as a comment, all of which the main text otherwise drops.
TEST(MainTextTest, APageWithVisibleTextNeverGivesNone) {
    const std::string pages[] = {
        "Just a line of text.",
        "<title>A title</title><p>Short.</p>",
        "<ul><li><a href=/a>One</a></li><li><a href=/b>Two</a></li></ul>",
        "<div class=comment><p>Only a comment, named as the site's.</p></div>",
        "<nav><a href=/>Home</a></nav>",
    };
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        const std::string readable = ConvertHtmlToReadableText(page);
        ASSERT_FALSE(readable.empty());
        const std::string text = ConvertHtmlToMainText(page);
        EXPECT_FALSE(text.empty());
    }
    // With no visible text there is nothing to fall back to. An empty page, or one holding only
    // script and style, gives an empty main text.
    EXPECT_EQ(ConvertHtmlToMainText(""), "");
    EXPECT_EQ(ConvertHtmlToMainText("<script>x()</script><style>p{}</style>"), "");
}

// The separators covered are " - ", "_", " | ", an en dash and an em dash. With two "_" separators
// only the first part is kept. "Home | ..." keeps the part after the bar. Runs of white space
// collapse to one space and the ends are trimmed, a hyphen inside a word does not split, and an
// empty title stays empty.
TEST(MainTextTest, CutSiteNameKeepsThePartThatNamesThePage) {
    const struct {
        const char* title;
        const char* cut;
    } cases[] = {
        {"第2章 风雨 - 江湖小说网", "第2章 风雨"},
        {"第一章 初入江湖_斗破苍穹_江湖小说网", "第一章 初入江湖"},
        {"Flood waters rise | Example News", "Flood waters rise"},
        {"Flood waters rise – Example", "Flood waters rise"},
        {"Flood waters rise — Example", "Flood waters rise"},
        {"Home | The long story of how the river rose in the night",
         "The long story of how the river rose in the night"},
        {"  A   title\n without a site  ", "A title without a site"},
        {"Well-known things", "Well-known things"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutSiteName(c.title), c.cut) << c.title;
}

// With collectLinks on, MainLinks is expected to hold only the twelve hrefs of the full list, in
// page order. The menu, side list and latest-chapters links are left out.
TEST(MainTextTest, LinksOfTheMainBlockAreTheChapters) {
    std::string text;
    // The sink appends each piece it is handed, so text grows as the converter writes.
    MainTextConverter converter([&text](std::string_view piece) { text.append(piece); },
                                MainTextOptions{.collectLinks = true});
    // The links and the title are read only after Finish.
    converter.Feed(Toc());
    converter.Finish();
    std::vector<std::string> want;
    for (int i = 1; i <= 12; ++i)
        want.push_back(std::to_string(i) + ".html");
    // Title() gives the same text as the first line of the other tests, and not the "最新章节" form
    // found in the page's <title>.
    EXPECT_EQ(converter.MainLinks(), want);
    EXPECT_EQ(converter.Title(), "江湖行");
}

// The text does not depend on where the page was cut, nor on whether it
// waited in memory or in a temporary file.
TEST(MainTextTest, StreamedEqualsWholeAtEveryCut) {
    // Each page is cut every 7 bytes from 0 up to its full size. The cuts land inside tags,
    // entities and multi-byte characters. At cut 0 the first Feed gets an empty piece, and at the
    // last cut the second Feed does.
    for (const std::string& page : {Chapter("第一章 风起"), Toc(),
                                    Site("A - B", "<div class=post>" + kParagraphs + "</div>")}) {
        const std::string whole = ConvertHtmlToMainText(page);
        for (std::size_t cut = 0; cut <= page.size(); cut += 7) {
            std::string text;
            // A fresh converter for every cut, so no state carries over from the previous split.
            MainTextConverter converter([&text](std::string_view piece) { text.append(piece); });
            converter.Feed(std::string_view(page).substr(0, cut));
            converter.Feed(std::string_view(page).substr(cut));
            converter.Finish();
            // ASSERT stops at the first cut that differs, rather than reporting every later cut of
            // the same page.
            ASSERT_EQ(text, whole) << "cut at " << cut;
        }
    }
}

TEST(MainTextTest, APageLargerThanMemoryHoldsIsReadFromItsSpool) {
    // About 10 MB: past what the spool keeps in memory.
    std::string page =
        "<html><head><title>Big - Site</title></head><body><nav><a href=/>Home"
        "</a></nav><div id=content>";
    const std::string line = "<p>A line of the long chapter, with a comma, and a stop.</p>";
    // 10 << 20 is 10,485,760 bytes. The line is appended until the page reaches at least that
    // size.
    while (page.size() < (std::size_t{10} << 20))
        page += line;
    page += "</div><footer>Copyright</footer></body></html>";
    std::string text;
    MainTextConverter converter([&text](std::string_view piece) { text.append(piece); });
    // The page is fed in 65,536-byte pieces. substr clamps the last piece to whatever bytes are
    // left.
    for (std::size_t at = 0; at < page.size(); at += 65536)
        converter.Feed(std::string_view(page).substr(at, 65536));
    converter.Finish();
    EXPECT_EQ(FirstLine(text), "Big");
    // The phrase is counted in the page and in the text alike, so no line of the spooled middle
    // may be lost or repeated.
    EXPECT_EQ(Count(text, "A line of the long chapter"), Count(page, "A line of the long chapter"));
    EXPECT_EQ(text.find("Home"), std::string::npos);
    EXPECT_EQ(text.find("Copyright"), std::string::npos);
}

// The choice itself, without the layout: which block, and the fallback.
main_text::MainChoice Choose(std::string_view page) {
    // The choice and the tokenizer each refer to the other: the tokenizer is built on the choice,
    // and SetTokenizer hands it back. Choose is called only after Finish.
    main_text::BlockChoice choice;
    HtmlTokenizer tokenizer(choice, true);
    choice.SetTokenizer(&tokenizer);
    tokenizer.Feed(page);
    tokenizer.Finish();
    return choice.Choose();
}

// Element numbers count start tags from 1 in page order, as the first case traces.
TEST(MainTextTest, TheChoiceOfBlock) {
    const struct {
        const char* name;
        std::string page;
        bool whole;
        std::uint32_t main;  // the chosen element's number (start tags counted from 1)
    } cases[] = {
        // html, head, title, body, nav (5) and its two links, then the div (8).
        {"a long block beside a menu",
         "<html><head><title>T</title></head><body><nav><a href=/>A</a><a href=/b>B</a></nav>"
         "<div>" +
             kParagraphs + "</div></body></html>",
         false, 8},
        {"nothing stands out", "<p>Hi.</p>", true, 0},
        {"text straight in the body", kParagraphs, false, 0},
    };
    // The cases expect main 0 both with whole true and with whole false. Only whole tells whether
    // the choice fell back to the whole page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const main_text::MainChoice choice = Choose(c.page);
        EXPECT_EQ(choice.whole, c.whole);
        EXPECT_EQ(choice.main, c.main);
    }
}

}  // namespace
}  // namespace qoril::convert

namespace qoril::convert::main_text {
namespace {

// Most cases pass empty third and fourth arguments. The two calls after the loop show a fourth
// argument of "articleBody" giving kArticleBody and a third of "navigation" giving kSiteChrome.
// The cases also show that names match as parts of a name, not inside other words: "canvas" is not
// a menu, while "sign" is chrome.
TEST(PageWordsTest, NamesSayWhatAnElementIs) {
    const struct {
        const char* classes;
        const char* id;
        NameSignal signal;
    } cases[] = {
        {"article-body", "", NameSignal::kMain},
        {"entry-content comments-open", "", NameSignal::kMain},  // the body's name outweighs
        {"comment-list", "", NameSignal::kSiteChrome},
        {"", "disqus_thread", NameSignal::kSiteChrome},
        {"post type-post tag-river hentry", "", NameSignal::kMain},  // "tag-" is a post's tag
        {"l-sidebar-fixed l-segment", "", NameSignal::kNone},        // layout classes ("l-", "u-")
        {"container has-sidebar", "", NameSignal::kNone},  // says how the page is laid out
        {"theiaStickySidebar", "", NameSignal::kMostlySiteChrome},
        {"elementor-widget-container", "", NameSignal::kMostlySiteChrome},
        {"language-python line-numbers-mode", "", NameSignal::kNone},
        {"line-numbers-wrapper", "", NameSignal::kGutter},
        {"", "lineno", NameSignal::kGutter},
        {"image-caption", "", NameSignal::kCaption},
        {"byline", "", NameSignal::kMaybeSiteChrome},
        {"", "content", NameSignal::kMain},
        {"", "nav", NameSignal::kSiteChrome},
        {"canvas", "", NameSignal::kNone},  // "nav" inside a word is not a menu
        {"sign", "", NameSignal::kSiteChrome},
        {"", "", NameSignal::kNone},
    };
    // The failure message shows the classes and the id joined by "#".
    for (const auto& c : cases)
        EXPECT_EQ(SignalOfNames(c.classes, c.id, "", ""), c.signal) << c.classes << "#" << c.id;
    EXPECT_EQ(SignalOfNames("x", "", "", "articleBody"), NameSignal::kArticleBody);
    EXPECT_EQ(SignalOfNames("", "", "navigation", ""), NameSignal::kSiteChrome);
    // The fifth argument receives marks. "post bg2" with id "p1" gives exactly kPostMark, and
    // "postprofile" gives kPosterMark instead of being read as a post.
    unsigned marks = 0;
    SignalOfNames("post bg2", "p1", "", "", &marks);
    EXPECT_EQ(marks, unsigned{kPostMark});
    SignalOfNames("postprofile", "", "", "", &marks);
    EXPECT_EQ(marks, unsigned{kPosterMark});
}

// Each text is expected to pass at most one of the three checks. A place name with a date is
// neither a notice nor a meta line, "第一" without a chapter word is not a chapter name, and neither
// is "上一章".
TEST(PageWordsTest, ShortTextsThatAreTheSites) {
    const struct {
        const char* text;
        bool notice, meta, chapter;
    } cases[] = {
        {"本章未完，请点击下一页继续阅读", true, false, false},
        {"  请记住本站域名：www.example.com", true, false, false},
        {"Advertisement", true, false, false},
        {"© 2026 Example Media. All rights reserved.", true, false, false},
        {"时间：2026-11-02 09:30 来源：示例日报", false, true, false},
        {"责任编辑：李华", false, true, false},
        {"Posted: Fri 6:45 PM, Feb 16, 2018", false, true, false},
        {"By Ann Smith", false, true, false},
        {"2026-11-02 09:30", false, true, false},
        {"2026年11月2日", false, true, false},
        {"城东区图书馆 2024年1月30日", false, false, false},  // a sign-off, not a date alone
        {"第十二章 夜雨", false, false, true},
        {"第12章 归去来兮", false, false, true},
        {"Chapter 3: The Storm", false, false, true},
        {"12. The Storm", false, false, true},
        {"序章", false, false, true},
        {"第一", false, false, false},
        {"他回到客栈，推开了门。", false, false, false},
        {"上一章", false, false, false},
    };
    // All three checks run on every text, so a text that only one check should claim is also
    // tested against the other two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNotice(c.text), c.notice);
        EXPECT_EQ(IsMetaLine(c.text), c.meta);
        EXPECT_EQ(IsChapterName(c.text), c.chapter);
    }
}

TEST(PageWordsTest, WeightsDoNotDependOnWhereTextIsCut) {
    // Between the two sentences sit a no-break space (C2 A0) and an ideographic space (E3 80 80),
    // both multi-byte in UTF-8. Cuts at every byte therefore split characters.
    const std::string text = "夜雨，敲打着窗。\xC2\xA0\xE3\x80\x80Rain, on the window.";
    TextWeight whole;
    // Weigh adds into the TextWeight it is given. The loop relies on this to weigh two pieces into
    // one total.
    Weigh(text, whole);
    EXPECT_EQ(whole.stops, 4u);  // "，" "。" "," "."
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        TextWeight pieces;
        Weigh(std::string_view(text).substr(0, cut), pieces);
        Weigh(std::string_view(text).substr(cut), pieces);
        EXPECT_EQ(pieces.chars, whole.chars) << cut;
        EXPECT_EQ(pieces.stops, whole.stops) << cut;
    }
}

// WholeUtf8 puts U+FFFD (EF BF BD) in place of a sequence that is cut short or a byte that cannot
// start a character. Valid characters and ASCII pass unchanged.
TEST(PageWordsTest, TitlesAreWholeUtf8) {
    EXPECT_EQ(WholeUtf8("ok"), "ok");
    EXPECT_EQ(WholeUtf8("\xE5\xA4"), "\xEF\xBF\xBD");  // a character cut short
    EXPECT_EQ(WholeUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");                                        // a byte no character starts with
    EXPECT_EQ(WholeUtf8("\xE5\xA4\x9C"), "\xE5\xA4\x9C");  // 夜
}

}  // namespace
}  // namespace qoril::convert::main_text
