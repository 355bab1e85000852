// Names of web pages' texts: the title found as the page streams past, the
// short name of an address, and the name a title gives a file.
#include <gtest/gtest.h>

#include <string>

#include "decode/decode.h"
#include "sources/entry_names.h"
#include "sources/page_title.h"

namespace {

using qoril::decode::TextForm;
using qoril::sources::AddressName;
using qoril::sources::OfferedMergedName;
using qoril::sources::Source;
using qoril::sources::SourceKind;
using qoril::sources::TitleFileBase;
using qoril::sources::TitleFinder;

std::string TitleOf(const std::string& page, TextForm form = TextForm::kUtf8) {
    TitleFinder finder(form);
    finder.Feed(page);
    return finder.Title();
}

struct TitleCase {
    const char* what;
    std::string page;
    std::string title;
};

TEST(PageTitleTest, FindsTheTitleAsBrowsersReadIt) {
    const TitleCase cases[] = {
        {"plain", "<html><head><title>Hello</title></head><body>x", "Hello"},
        {"upper case and attributes", "<TITLE lang=\"en\" data-x='>'>Hi</TiTlE >", "Hi"},
        {"white space collapsed", "<title>\n  第一章\t\r\n  开始  </title>", "第一章 开始"},
        {"references decoded",
         "<title>A &amp; B &copy &mdash; &#x4E2D;&#128;&lt;b&gt; &bogus;</title>",
         "A & B © — 中€<b> &bogus;"},
        {"tags inside are text", "<title><b>bold</b></title>", "<b>bold</b>"},
        {"the first title only", "<title>one</title><title>two</title>", "one"},
        {"none", "<html><body><h1>No title</h1>", ""},
        {"only blanks", "<title> \t\n </title>", ""},
        {"controls are blanks",
         "<title>a\x01\x1F"
         "b\x7F</title>",
         "a b"},
        {"inside a comment", "<!-- <title>no</title> --><title>yes</title>", "yes"},
        {"short comments end at once", "<!--><title>a</title>", "a"},
        {"a comment ended by --!>", "<!-- x --!><title>b</title>", "b"},
        {"inside a script",
         "<script>document.write('<title>no</title>')</script><title>yes</title>", "yes"},
        {"inside a style and a textarea",
         "<style>/*<title>no</title>*/</style><textarea><title>no</title></textarea>"
         "<title>yes</title>",
         "yes"},
        {"a script end tag needs its name",
         "<script>'</scriptx><title>no'</script><title>ok</title>", "ok"},
        {"in a DOCTYPE and a bogus comment", "<!DOCTYPE <title>><?<title>?><title>t</title>", "t"},
        {"plaintext ends the search", "<plaintext><title>no</title>", ""},
        {"a cut page keeps what came", "<title>Unfinished</ti", "Unfinished"},
        {"an end tag must end", "<title>a</titles>b</title>", "a</titles>b"},
        {"a NUL is U+FFFD", std::string("<title>a\0b\0</title>x", 20), "a\uFFFDb\uFFFD"},
        {"a NUL does not end the name", std::string("<title>a</title\0>b</title>", 26),
         "a</title\uFFFD>b"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TitleOf(c.page), c.title);
        // The same at every cut, and byte by byte.
        for (std::size_t cut = 0; cut <= c.page.size(); ++cut) {
            TitleFinder finder(TextForm::kUtf8);
            finder.Feed(c.page.substr(0, cut));
            finder.Feed(c.page.substr(cut));
            ASSERT_EQ(finder.Title(), c.title) << "cut at " << cut;
        }
        TitleFinder bytes(TextForm::kUtf8);
        for (const char b : c.page)
            bytes.Feed(std::string_view(&b, 1));
        EXPECT_EQ(bytes.Title(), c.title);
    }
}

TEST(PageTitleTest, ReadsCodePage936AndGivesUtf8) {
    const std::string page = qoril::decode::Utf8ToAnsi("<title>第一章　风起 &amp; 云涌</title>");
    EXPECT_EQ(TitleOf(page, TextForm::kGbk), "第一章　风起 & 云涌");
    const std::string withNul = qoril::decode::Utf8ToAnsi("<title>第一章") + '\0' +
                                qoril::decode::Utf8ToAnsi("风起</title>");
    EXPECT_EQ(TitleOf(withNul, TextForm::kGbk), "第一章\uFFFD风起");
    // Malformed UTF-8 is replaced, never passed into a name.
    EXPECT_EQ(TitleOf("<title>a\xFF"
                      "b</title>"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(PageTitleTest, LooksOnlyAtTheStartOfALargePage) {
    std::string page(qoril::sources::kTitleScanBytes, 'x');
    TitleFinder finder(TextForm::kUtf8);
    finder.Feed(page);
    EXPECT_TRUE(finder.Done());
    finder.Feed("<title>late</title>");
    EXPECT_EQ(finder.Title(), "");
    // A huge title is kept only so far.
    TitleFinder huge(TextForm::kUtf8);
    huge.Feed("<title>" + std::string(1'000'000, 'y') + "</title>");
    EXPECT_EQ(huge.Title(), std::string(qoril::sources::kMaxTitleBytes, 'y'));
}

TEST(EntryNamesTest, AnAddressIsNamedByItsLastSegmentOrHost) {
    const struct {
        const char* address;
        const char* name;
    } cases[] = {
        {"http://127.0.0.1:8765/enc/index.html", "index"},
        {"http://127.0.0.1:8765/slowtoc", "slowtoc"},
        {"https://example.com/book/chapter001.html?page=2#top", "chapter001"},
        {"http://example.com/docs/", "docs"},
        {"http://example.com/a.tar.gz", "a.tar"},
        {"http://example.com/.hidden", ".hidden"},
        {"http://example.com/%E7%AC%AC%E4%B8%80%E7%AB%A0.htm", "第一章"},
        {"http://example.com/%FF%FE.htm", "%FF%FE"},
        {"http://example.com/第二章.html", "第二章"},
        {"http://Example.COM:8080/", "example.com"},
        {"http://example.com", "example.com"},
        {"example.com/x/y.php", "y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressName(c.address), c.name) << c.address;
}

TEST(EntryNamesTest, ATitleIsCleanedAndCutAfterAWholeCharacter) {
    const struct {
        std::string title;
        std::string base;
    } cases[] = {
        {"第一章 风起", "第一章 风起"},
        {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"..hidden", "hidden"},
        {". . .", ""},
        {"/:*", ""},
        {std::string(300, 'a'), std::string(200, 'a')},
        // 67 three-byte characters are 201 bytes: the 67th does not fit.
        {[] {
             std::string s;
             for (int i = 0; i < 67; ++i)
                 s += "章";
             return s;
         }(),
         [] {
             std::string s;
             for (int i = 0; i < 66; ++i)
                 s += "章";
             return s;
         }()},
        {"ends in a blank after the cut" + std::string(171, ' ') + "x",
         "ends in a blank after the cut"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TitleFileBase(c.title), c.base) << c.title;
}

TEST(EntryNamesTest, TheMergedNameOfferedUsesAPagesShortName) {
    EXPECT_EQ(OfferedMergedName({SourceKind::kWebPage, "http://127.0.0.1:8765/slowtoc"},
                                "http://127.0.0.1:8765/slowtoc"),
              "slowtoc__合并");
    EXPECT_EQ(OfferedMergedName({SourceKind::kWebPage, "http://127.0.0.1:8765/"},
                                "http://127.0.0.1:8765/"),
              "127.0.0.1__合并");
    EXPECT_EQ(OfferedMergedName({SourceKind::kLocalFile, "/tmp/1.html"}, "1.html"), "1.html__合并");
    EXPECT_EQ(OfferedMergedName({SourceKind::kWebLink, "http://h/c1.html"}, "第一章"),
              "第一章__合并");
}

}  // namespace
