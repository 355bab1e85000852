// Names of web pages' texts: the title found as the page streams past, the
// short name of an address, and the name a title gives a file.
#include <gtest/gtest.h>

#include <string>

#include "decode/decode.h"
#include "run/run_plan.h"
#include "sources/entry_names.h"
#include "sources/page_title.h"

namespace {

using qoril::decode::TextForm;
using qoril::sources::AddressName;
using qoril::sources::CutName;
using qoril::sources::EntryBaseName;
using qoril::sources::FoldedName;
using qoril::sources::kFileNameBytes;
using qoril::sources::MergedFileName;
using qoril::sources::MergedNameFault;
using qoril::sources::NameFault;
using qoril::sources::OfferedMergedName;
using qoril::sources::Source;
using qoril::sources::SourceKind;
using qoril::sources::TitleFileBase;
using qoril::sources::TitleFinder;

// The title a finder gives when the whole page arrives in a single Feed. The tests below compare
// the piecewise feeds against this. The form defaults to UTF-8 because most cases are UTF-8 pages.
std::string TitleOf(const std::string& page, TextForm form = TextForm::kUtf8) {
    TitleFinder finder(form);
    finder.Feed(page);
    return finder.Title();
}

// One page and the title expected of it. `what` names the case in SCOPED_TRACE, and `title` is
// always UTF-8, whatever form the page is in.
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
        // The whole page in one piece, the baseline for the cuts that follow.
        EXPECT_EQ(TitleOf(c.page), c.title);
        // The same at every cut, and byte by byte.
        for (std::size_t cut = 0; cut <= c.page.size(); ++cut) {
            // The cut runs from 0 to the page's size inclusive. At 0 an empty piece comes first,
            // and at the size the empty piece comes last, so an empty Feed must change nothing.
            // Every other cut splits some tag, reference or end tag across two pieces, e.g.
            // "&amp;" as "&a" and "mp;".
            TitleFinder finder(TextForm::kUtf8);
            finder.Feed(c.page.substr(0, cut));
            finder.Feed(c.page.substr(cut));
            // ASSERT ends the whole test at the first cut that differs, so one fault gives one
            // message rather than one for each of the cuts that follow.
            ASSERT_EQ(finder.Title(), c.title) << "cut at " << cut;
        }
        // One byte per Feed, so every state the reader can be in meets the edge of a piece.
        TitleFinder bytes(TextForm::kUtf8);
        for (const char b : c.page)
            bytes.Feed(std::string_view(&b, 1));
        EXPECT_EQ(bytes.Title(), c.title);
    }
}

TEST(PageTitleTest, ReadsCodePage936AndGivesUtf8) {
    // Utf8ToAnsi turns the UTF-8 literal into the bytes the kGbk finder reads, and the title comes
    // back as UTF-8. The ideographic space between 章 and 风 is kept as it is, and is not collapsed
    // like the ASCII blanks.
    const std::string page = qoril::decode::Utf8ToAnsi("<title>第一章　风起 &amp; 云涌</title>");
    EXPECT_EQ(TitleOf(page, TextForm::kGbk), "第一章　风起 & 云涌");
    // The NUL sits between two separately converted halves. It becomes U+FFFD in the UTF-8 title,
    // as it does for a UTF-8 page.
    const std::string withNul = qoril::decode::Utf8ToAnsi("<title>第一章") + '\0' +
                                qoril::decode::Utf8ToAnsi("风起</title>");
    EXPECT_EQ(TitleOf(withNul, TextForm::kGbk), "第一章\uFFFD风起");
    // Malformed UTF-8 is replaced, never passed into a name.
    EXPECT_EQ(TitleOf("<title>a\xFF"
                      "b</title>"),
              "a\xEF\xBF\xBD"
              "b");
}

// A page that ends inside its title: what the reader held back to decide
// is the title's, but for a start of the title's own end tag.
TEST(PageTitleTest, APageCutInsideItsTitleKeepsWhatItHeldBack) {
    // Each page ends while the reader still holds bytes back. Only "</TIT", which could still
    // become the title's own end tag, is dropped. A lone "<" is dropped too, while "&lt" with no
    // ";" is still taken as "<".
    const TitleCase cases[] = {
        {"another end tag", "<title>a</b", "a</b"}, {"a reference", "<title>a&lt", "a<"},
        {"no reference", "<title>a &am", "a &am"},  {"a lone <", "<title>a<", "a"},
        {"its own end tag", "<title>a</TIT", "a"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TitleOf(c.page), c.title);
    }
    // Code page 936 bytes the decoder still holds at the end count too.
    EXPECT_EQ(TitleOf(qoril::decode::Utf8ToAnsi("<title>第一章"), TextForm::kGbk), "第一章");
    // A trailing 0x81 is a lead byte with no second byte. The decoder holds it at the end, and it
    // comes out as U+FFFD rather than being lost.
    EXPECT_EQ(TitleOf(qoril::decode::Utf8ToAnsi("<title>a") + "\x81", TextForm::kGbk), "a\uFFFD");
}

TEST(PageTitleTest, LooksOnlyAtTheStartOfALargePage) {
    // A page of exactly kTitleScanBytes bytes with no tag in it uses up the reading. Done turns
    // true, and the title fed after it is never looked at.
    std::string page(qoril::sources::kTitleScanBytes, 'x');
    TitleFinder finder(TextForm::kUtf8);
    finder.Feed(page);
    EXPECT_TRUE(finder.Done());
    finder.Feed("<title>late</title>");
    EXPECT_EQ(finder.Title(), "");
    // A huge title is kept only so far.
    TitleFinder huge(TextForm::kUtf8);
    // The run of 'y' is ASCII, so the kept title is exactly kMaxTitleBytes bytes long and no
    // character has to be cut short.
    huge.Feed("<title>" + std::string(1'000'000, 'y') + "</title>");
    EXPECT_EQ(huge.Title(), std::string(qoril::sources::kMaxTitleBytes, 'y'));
}

// One page, with the heading and the title that a finder built to look for headings gives for it.
// Both are empty when the page has none.
struct HeadingCase {
    const char* what;
    std::string page;
    std::string heading;
    std::string title;
};

// The heading a merged entry opens with in the readable style: the first
// h1's text, read past the title as a browser reads the page, collapsed as
// the title is.
TEST(PageTitleTest, FindsTheFirstH1AsTheHeading) {
    // A heading is ended by another heading or by the end of the body, and not only by "</h1>".
    // Script and style text and a later title inside the h1 add nothing to it.
    const HeadingCase cases[] = {
        {"after the title", "<title>T - Site</title><h1>第1章 开始</h1><p>x", "第1章 开始",
         "T - Site"},
        {"before the title", "<h1>a</h1><title>t</title>", "a", "t"},
        {"tags inside and references", "<H1 class=x><a href=/>A &amp; <b>B</b></a></h1>", "A & B",
         ""},
        {"white space collapsed", "<h1>\n 第一章\t 开始 </h1>", "第一章 开始", ""},
        {"the first h1 only", "<h1>one</h1><h1>two</h1>", "one", ""},
        {"another heading first", "<h2>sub</h2><h1>main</h1>", "main", ""},
        {"ended by another heading", "<h1>a<h2>b</h2>", "a", ""},
        {"ended by the end of body", "<h1>a</body>b", "a", ""},
        {"scripts and styles inside are left out",
         "<h1>a<script>x</h1></script><style>y</style>b</h1>", "ab", ""},
        {"a later title inside is left out", "<title>t</title><h1>a<title>x</title>b</h1>", "ab",
         "t"},
        {"inside a comment or a script",
         "<!--<h1>no</h1>--><script>'<h1>no</h1>'</script><h1>yes</h1>", "yes", ""},
        {"none", "<title>t</title><h2>x</h2>", "", "t"},
        {"plaintext ends the search", "<plaintext><h1>no</h1>", "", ""},
        {"a cut page keeps what came", "<h1>Unfinished &amp", "Unfinished &", ""},
    };
    for (const HeadingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Whole, at every cut, and byte by byte.
        for (std::size_t cut = 0; cut <= c.page.size() + 1; ++cut) {
            // The true second argument asks the finder for the heading as well as the title.
            TitleFinder finder(TextForm::kUtf8, true);
            // The cut runs one past the page's size. That last value stands for byte-by-byte
            // feeding instead of a cut, so one loop covers the whole page, every cut and single
            // bytes.
            if (cut <= c.page.size()) {
                finder.Feed(c.page.substr(0, cut));
                finder.Feed(c.page.substr(cut));
            } else {
                for (const char b : c.page)
                    finder.Feed(std::string_view(&b, 1));
            }
            // Heading and title come from the same finder, so reading the heading must not disturb
            // the title, and the other way round.
            ASSERT_EQ(finder.Heading(), c.heading) << "cut at " << cut;
            ASSERT_EQ(finder.Title(), c.title) << "cut at " << cut;
        }
    }
    // Not asked for, the heading is not looked for: the reading ends with
    // the title.
    TitleFinder titleOnly(TextForm::kUtf8);
    titleOnly.Feed("<title>t</title>");
    // Built without the heading flag, the finder is done as soon as the title is complete. The h1
    // fed next is not read, and Heading stays empty.
    EXPECT_TRUE(titleOnly.Done());
    titleOnly.Feed("<h1>a</h1>");
    EXPECT_EQ(titleOnly.Heading(), "");
    TitleFinder both(TextForm::kUtf8, true);
    both.Feed("<title>t</title>");
    // With the heading flag, a complete title alone does not finish the reading. The finder is
    // done only once the first h1 has been read.
    EXPECT_FALSE(both.Done());
    both.Feed("<h1>a</h1>");
    EXPECT_TRUE(both.Done());
    EXPECT_EQ(both.Heading(), "a");
    // A huge heading is kept only so far, as a title is.
    TitleFinder huge(TextForm::kUtf8, true);
    huge.Feed("<h1>" + std::string(1'000'000, 'y') + "</h1>");
    // The heading is limited by the same kMaxTitleBytes as the title.
    EXPECT_EQ(huge.Heading(), std::string(qoril::sources::kMaxTitleBytes, 'y'));
}

// The last path segment loses its last extension only ("a.tar.gz" gives "a.tar"). A name that is
// only a leading dot stays whole. Percent escapes are decoded when they make UTF-8 and kept as
// typed when not ("%FF%FE"). With no segment, the host is used, in lower case and without its
// port. An address with no scheme is read the same way.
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
        {"a/b\\c:d*e?f\"g<h>i|j", "a b c d e f g h i j"},
        {"第13章 决战 : 光明顶", "第13章 决战 光明顶"},
        {"第13章 决战：光明顶", "第13章 决战：光明顶"},
        {"Part 1/2: Start", "Part 1 2 Start"},
        {"<<第1章>>", "第1章"},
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
             // 66 of the three-byte 章 make 198 bytes, the longest run of whole characters within
             // 200.
             std::string s;
             for (int i = 0; i < 66; ++i)
                 s += "章";
             return s;
         }()},
        {"ends in a blank after the cut" + std::string(171, ' ') + "x",
         "ends in a blank after the cut"},
    };
    // In the last case, 29 bytes of text and 171 blanks make exactly 200 bytes. The cut there
    // leaves only blanks at the end, and they are trimmed, so the 'x' past the cut never shows.
    for (const auto& c : cases)
        EXPECT_EQ(TitleFileBase(c.title), c.base) << c.title;
}

// The merged name offered is the first entry's own name, without a file's
// extension, whichever front offers it.
TEST(EntryNamesTest, TheMergedNameOfferedIsTheFirstEntrysName) {
    // A web page offers its address's name. A local file offers its file name without the
    // extension, and "readme" has none to drop. A web link offers its item text, cleaned as a
    // title is, which is why " : " turns into one blank. "__合并" follows each.
    const struct {
        Source first;
        const char* itemText;
        const char* offered;
    } cases[] = {
        {{SourceKind::kWebPage, "http://127.0.0.1:8765/slowtoc"},
         "http://127.0.0.1:8765/slowtoc",
         "slowtoc__合并"},
        {{SourceKind::kWebPage, "http://127.0.0.1:8765/"},
         "http://127.0.0.1:8765/",
         "127.0.0.1__合并"},
        {{SourceKind::kLocalFile, "/tmp/1.html"}, "1.html", "1__合并"},
        {{SourceKind::kLocalFile, "/tmp/第一章 初入江湖.html"},
         "第一章 初入江湖.html",
         "第一章 初入江湖__合并"},
        {{SourceKind::kLocalFile, "/tmp/readme"}, "readme", "readme__合并"},
        {{SourceKind::kWebLink, "http://h/c1.html"}, "第一章", "第一章__合并"},
        {{SourceKind::kWebLink, "http://h/c13.html"},
         "第13章 决战 : 光明顶",
         "第13章 决战 光明顶__合并"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OfferedMergedName(c.first, c.itemText), c.offered) << c.first.location;
}

// `piece` `count` times over.
std::string Repeat(const std::string& piece, int count) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

// The limit is in bytes. A character whose last byte would fall past it is left out whole, e.g.
// "a章" with limit 3: 章 needs bytes 2 to 4, so only "a" remains.
TEST(EntryNamesTest, NamesAreCutAfterAWholeCharacter) {
    const struct {
        const char* what;
        std::string name;
        std::size_t limit;
        std::string cut;
    } cases[] = {
        {"fits", "abc", 3, "abc"},
        {"ASCII", "abcdef", 4, "abcd"},
        {"nothing", "abc", 0, ""},
        {"2-byte, limit inside", "a\u00e9", 2, "a"},
        {"2-byte, limit after", "a\u00e9b", 3, "a\u00e9"},
        {"3-byte, limit after its 1st byte", "a章", 2, "a"},
        {"3-byte, limit after its 2nd byte", "a章", 3, "a"},
        {"3-byte, limit after", "a章b", 4, "a章"},
        {"4-byte, limit after its 1st byte", "a\U00010400", 2, "a"},
        {"4-byte, limit after its 3rd byte", "a\U00010400", 4, "a"},
        {"4-byte, limit after", "a\U00010400b", 5, "a\U00010400"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutName(c.name, c.limit), c.cut) << c.what;
}

// Two names are alike when their folded forms are equal. Folding maps each letter to one letter:
// final sigma folds with σ, but ß does not become "ss". A byte that is not UTF-8, like 0xFF, is
// kept unchanged while the ASCII letters around it fold.
TEST(EntryNamesTest, NamesThatACaseIgnoringFolderTakesForOneFoldAlike) {
    const struct {
        const char* one;
        const char* other;
        bool same;
    } cases[] = {
        {"Chapter.txt", "chapter.txt", true},
        {"Chapter One", "CHAPTER ONE", true},
        {"\u00c9T\u00c9", "\u00e9t\u00e9", true},  // ÉTÉ, été
        {"\u03a3\u0399\u03a3\u03a5\u03a6\u039f\u03a3", "\u03c3\u03b9\u03c3\u03c5\u03c6\u03bf\u03c2",
         true},                                                                      // final sigma
        {"\u0413\u041b\u0410\u0412\u0410", "\u0433\u043b\u0430\u0432\u0430", true},  // Cyrillic
        {"\uff21\uff22", "\uff41\uff42", true},                                      // full-width
        {"\U00010400", "\U00010428", true},  // Deseret, 4 bytes
        {"A\xff.txt", "a\xff.txt", true},    // a byte that is no UTF-8 stays
        {"第一章", "第二章", false},
        {"stra\u00dfe", "STRASSE", false},  // simple folding: ß stays one letter
        {"\xfe", "\xff", false},
        {"a.txt", "a .txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldedName(c.one) == FoldedName(c.other), c.same) << c.one << " / " << c.other;
    }
    // Folding lowers letters, É included, and leaves blanks and digits as they are.
    EXPECT_EQ(FoldedName("Chapter \u00c9"), "chapter \u00e9");
}

TEST(RunNamesTest, NamesThatDifferOnlyInLetterCaseAreNumbered) {
    const qoril::sources::SourceList sources = {
        {SourceKind::kLocalFile, "/a/Chapter.html"},  {SourceKind::kLocalFile, "/b/chapter.htm"},
        {SourceKind::kLocalFile, "/c/CHAPTER.shtml"}, {SourceKind::kWebLink, "http://h/1"},
        {SourceKind::kWebPage, "http://h/2"},
    };
    // Each local file gets its base plus ".txt". Names whose folded forms collide are numbered by
    // their order, starting from " (2)", so the three spellings of "chapter" become the names
    // checked below.
    const auto entries = qoril::sources::PlanEntries(
        sources, {"Chapter.html", "chapter.htm", "CHAPTER.shtml", "CHAPTER"},
        {true, true, true, true, true});
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].fileName, "Chapter.txt");
    EXPECT_EQ(entries[1].fileName, "chapter (2).txt");
    EXPECT_EQ(entries[2].fileName, "CHAPTER (3).txt");
    // Web entries, links too, are named after their titles once read;
    // without one, a link by its text.
    for (const std::size_t web : {3u, 4u}) {
        EXPECT_TRUE(entries[web].namedByTitle);
        EXPECT_EQ(entries[web].fileName, "");
    }
    // With a title, the title names the entry. With an empty title, the link falls back to its
    // item text "CHAPTER".
    EXPECT_EQ(qoril::sources::TitledBaseName(entries[3], "第1章 初入江湖"), "第1章 初入江湖");
    EXPECT_EQ(qoril::sources::TitledBaseName(entries[3], ""), "CHAPTER");
    // Pages are named as they are read, by titles that differ in case.
    qoril::sources::TakenNames taken;
    // `taken` is shared by the four calls, and each call records the name it gives. "CHAPTER ONE"
    // therefore folds like the name taken before it and gets " (2)", as "éTÉ" does after "Été".
    EXPECT_EQ(qoril::sources::UniqueFileName("Chapter One", taken), "Chapter One.txt");
    EXPECT_EQ(qoril::sources::UniqueFileName("CHAPTER ONE", taken), "CHAPTER ONE (2).txt");
    EXPECT_EQ(qoril::sources::UniqueFileName("\u00c9t\u00e9", taken), "\u00c9t\u00e9.txt");
    EXPECT_EQ(qoril::sources::UniqueFileName("\u00e9T\u00c9", taken), "\u00e9T\u00c9 (2).txt");
}

// Every base is cut, after a whole character, so that " (N)" and ".txt"
// still fit the 255 bytes of a file name.
TEST(RunNamesTest, LongNamesAreCutSoThatTheirNumberedNamesFit) {
    // Every base is kept within 243 bytes, as many whole characters as fit: 243 'x', 121 two-byte
    // (242 bytes), 81 three-byte (243) and 60 four-byte (240). One more character would pass 243
    // in each case. A name of 240 bytes already fits and is kept whole.
    const struct {
        const char* what;
        Source source;
        std::string itemText;
        std::string base;
    } cases[] = {
        {"a file name of 240 bytes stays",
         {SourceKind::kLocalFile, "/d/" + std::string(240, 'x') + ".html"},
         std::string(240, 'x') + ".html",
         std::string(240, 'x')},
        {"ASCII",
         {SourceKind::kLocalFile, "/d/" + std::string(300, 'x') + ".html"},
         "",
         std::string(243, 'x')},
        {"2-byte characters",
         {SourceKind::kLocalFile, "/d/" + Repeat("\u00e9", 150)},
         "",
         Repeat("\u00e9", 121)},
        {"3-byte characters",
         {SourceKind::kLocalFile, "/d/" + Repeat("章", 100) + ".htm"},
         "",
         Repeat("章", 81)},
        {"4-byte characters",
         {SourceKind::kLocalFile, "/d/" + Repeat("\U00010400", 70)},
         "",
         Repeat("\U00010400", 60)},
        {"a link's text", {SourceKind::kWebLink, "http://h/1"}, Repeat("章", 90), Repeat("章", 81)},
        {"an address's last segment",
         {SourceKind::kWebPage, "http://h/" + Repeat("%E7%AB%A0", 90) + ".html"},
         "",
         Repeat("章", 81)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = EntryBaseName(c.source, c.itemText);
        EXPECT_EQ(base, c.base);
        // An untitled page is named by its address.
        if (c.source.kind == SourceKind::kWebPage) {
            // An entry made from the case's source and item text with an empty title falls back to
            // the address's name, which gives the same base.
            EXPECT_EQ(qoril::sources::TitledBaseName({0, c.source, c.itemText, {}, true}, ""),
                      c.base);
        }
        qoril::sources::TakenNames taken;
        // Two calls with the same `taken` give the plain name first and the name numbered " (2)"
        // second, and both still fit.
        EXPECT_EQ(qoril::sources::UniqueFileName(base, taken), base + ".txt");
        EXPECT_EQ(qoril::sources::UniqueFileName(base, taken), base + " (2).txt");
    }
    // A base longer still is cut again as its number grows.
    qoril::sources::TakenNames taken;
    // 83 three-byte 章 and one 'x' make 250 bytes, and with ".txt" they make 254, so the first name
    // is kept whole. With " (2).txt" the base must shrink to 247 bytes. That cut falls inside the
    // 83rd 章, so 82 characters (246 bytes) remain.
    const std::string longest = Repeat("章", 83) + "x";  // 250 bytes
    EXPECT_EQ(qoril::sources::UniqueFileName(longest, taken), longest + ".txt");
    EXPECT_EQ(qoril::sources::UniqueFileName(longest, taken), Repeat("章", 82) + " (2).txt");
    // Numbers 3 to 12 cross into two digits, where " (10).txt" needs one byte more than "
    // (9).txt". Every name must still fit and pass CheckFileName.
    for (int i = 3; i <= 12; ++i) {
        const std::string name = qoril::sources::UniqueFileName(longest, taken);
        EXPECT_LE(name.size(), kFileNameBytes) << name;
        EXPECT_EQ(qoril::sources::CheckFileName(name), NameFault::kNone) << name;
    }
}

TEST(RunNamesTest, TheMergedNameFitsAFileOrIsRefused) {
    // Offered: the first entry's name, cut so that "__合并.txt" fits.
    const std::string offered =
        OfferedMergedName({SourceKind::kLocalFile, "/d/" + Repeat("章", 90)}, Repeat("章", 90));
    // 81 章 are 243 bytes, and "__合并" adds 8 more, giving 251. With ".txt" that is exactly 255
    // bytes.
    EXPECT_EQ(offered, Repeat("章", 81) + "__合并");
    EXPECT_EQ(MergedFileName("", offered), offered + ".txt");
    EXPECT_LE(MergedFileName("", offered).size(), kFileNameBytes);
    // Typed: a name too long is a fault to the command line and cut for
    // the window.
    const struct {
        // A typed merged name and what is made of it. 251 bytes plus ".txt" fit, so 252 bytes is
        // kTooLong, and so are 84 章 (252 bytes), which cut to 83 (249). Leading "/:" are stripped
        // without a fault. A name of slashes only leaves nothing, so the offered name is used
        // instead.
        std::string typed;
        NameFault fault;
        std::string name;
    } cases[] = {
        {"all", NameFault::kNone, "all.txt"},
        {std::string(251, 'a'), NameFault::kNone, std::string(251, 'a') + ".txt"},
        {std::string(252, 'a'), NameFault::kTooLong, std::string(251, 'a') + ".txt"},
        {Repeat("章", 84), NameFault::kTooLong, Repeat("章", 83) + ".txt"},
        {"/:" + std::string(251, 'a'), NameFault::kNone, std::string(251, 'a') + ".txt"},
        {std::string(300, '/'), NameFault::kNone, offered + ".txt"},
        {"a\x01", NameFault::kControlCharacter, "a\x01.txt"},
    };
    for (const auto& c : cases) {
        // MergedNameFault judges the typed name for the command line. MergedFileName always gives
        // a name for the window: it cuts a name that is too long, and keeps the control character
        // as typed.
        EXPECT_EQ(MergedNameFault(c.typed), c.fault) << c.typed;
        EXPECT_EQ(MergedFileName(c.typed, offered), c.name) << c.typed;
    }
}

}  // namespace
