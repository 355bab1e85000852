// The link import's own steps: the location a link enters the list with,
// and the splitting of typed addresses.
#include <gtest/gtest.h>

#include "sources/links.h"

namespace {

TEST(LinkAddressTest, LinksEnterTheListResolved) {
    const struct {
        const char* page;
        const char* href;
        const char* wanted;
    } cases[] = {
        {"http://h/dir/index.html", "news/1.html", "http://h/dir/news/1.html"},
        {" h.example/dir/ ", "../up.htm", "http://h.example/up.htm"},
        {"HTTPS://h/a/b", "/root?x=1&amp;y=2", "HTTPS://h/root?x=1&y=2"},
        {"http://h/a", "//other/x", "http://other/x"},
        {"http://h/a", "https://s/y", "https://s/y"},
        {"http://h/a", "javascript:go(&quot;x&quot;)", "javascript:go(&quot;x&quot;)"},
        {"http://h/a", "mailto:me@h", "mailto:me@h"},
        {"http://h/a/b.html", "", "http://h/a/b.html"},
        {"\xA1\xA1http://h/a/\xA1\xA1", "c", "http://h/a/c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::sources::LinkLocation(c.page, c.href), c.wanted)
            << c.page << " + " << c.href;
    }
}

// A link whose resolved location was listed already for the page is left
// out; the first stays with its text. Only links are compared with links.
TEST(PageEntriesTest, EachLocationIsListedOncePerPage) {
    const std::string page =
        "<a href=\"c1.html\">Chapter 1</a><a href=\"c2.html\">Chapter 2</a>"
        "<a href=\"./c1.html\">next</a><a href=\"http://h/book/c2.html\">again</a>"
        "<a href=\"C1.html\">case differs</a><a href=\"\">self</a><a href=\"\">self again</a>";
    const std::vector<qoril::sources::ImportedEntry> entries =
        qoril::sources::PageEntries("http://h/book/", page);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& entry : entries)
        got.emplace_back(entry.location, entry.itemText);
    const std::vector<std::pair<std::string, std::string>> wanted = {
        {"http://h/book/", "http://h/book/"},
        {"http://h/book/c1.html", "Chapter 1"},
        {"http://h/book/c2.html", "Chapter 2"},
        {"http://h/book/C1.html", "case differs"},
        {"http://h/book/", "self"},
    };
    EXPECT_EQ(got, wanted);
}

// A link that shows no text (an image, blanks, an empty anchor) is listed
// by its address's last segment rather than as a blank row.
TEST(PageEntriesTest, ALinkWithoutTextIsListedByItsLastSegment) {
    const std::string page =
        "<a href=\"c1.html\"><img src=\"c1.png\"></a>"
        "<a href=\"%E7%AC%AC2%E7%AB%A0.htm\"> \t\r\n </a>"
        "<a href=\"/\"></a><a href=\"d/\">\xE3\x80\x80</a><a href=\"c3.html\">Three</a>";
    std::vector<std::string> got;
    for (const auto& entry :
         qoril::sources::PageEntries("http://h/book/", page, qoril::decode::TextForm::kUtf8))
        got.push_back(entry.itemText);
    const std::vector<std::string> wanted = {"http://h/book/", "c1", "第2章", "h", "d", "Three"};
    EXPECT_EQ(got, wanted);
}

// Only links to web pages are listed: none with another scheme, in any
// case or behind character references, and none to a place on the page
// itself; a place on another page, or the page with another query, stays.
TEST(PageEntriesTest, OnlyLinksToWebPagesAreListed) {
    const struct {
        const char* href;
        bool listed;
    } cases[] = {
        {"javascript:void(0)", false},
        {"JavaScript:go()", false},
        {"java&#115;cript:go()", false},
        {"mailto:me@h", false},
        {"tel:+8610123", false},
        {"data:text/html,x", false},
        {"ftp://h/file", false},
        {"#top", false},
        {"index.html#top", false},
        {"http://h/book/index.html#end", false},
        {"c1.html", true},
        {"c1.html#part2", true},
        {"index.html?p=2#top", true},
        {"HTTPS://h/x", true},
        {"//other/y", true},
    };
    for (const auto& c : cases) {
        const std::string page = std::string("<a href=\"") + c.href + "\">link</a>";
        const std::vector<qoril::sources::ImportedEntry> entries =
            qoril::sources::PageEntries("http://h/book/index.html", page);
        EXPECT_EQ(entries.size(), c.listed ? 2u : 1u) << c.href;
    }
    // The fragment is the page's own after redirects too.
    EXPECT_EQ(qoril::sources::PageEntries("http://h/old", "<a href=\"new#top\">x</a>",
                                          qoril::decode::TextForm::kGbk, "http://h/new")
                  .size(),
              1u);
}

// Typed or pasted addresses: every separator splits, in both text forms,
// and nothing but the addresses remains.
TEST(SplitAddressesTest, SemicolonsBlanksAndLineBreaksSeparate) {
    using qoril::decode::TextForm;
    const struct {
        const char* typed;
        TextForm form;
        std::vector<std::string> wanted;
    } cases[] = {
        {"a;b", TextForm::kGbk, {"a", "b"}},
        {"a\xA3\xBB"
         "b",
         TextForm::kGbk,
         {"a", "b"}},
        {" a ; ;b;", TextForm::kGbk, {"a", "b"}},
        {"\xA3\xBB", TextForm::kGbk, {}},
        {";;", TextForm::kGbk, {}},
        {"", TextForm::kUtf8, {}},
        // A3 BB or A1 A1 inside a character pair is no separator.
        {"\xB0\xA3\xBB", TextForm::kGbk, {"\xB0\xA3\xBB"}},
        {"\xB0\xA1\xA1", TextForm::kGbk, {"\xB0\xA1\xA1"}},
        {"a\xA1\xA1"
         "b",
         TextForm::kGbk,
         {"a", "b"}},
        {"a;b", TextForm::kUtf8, {"a", "b"}},
        {"a\xEF\xBC\x9B"
         "b",
         TextForm::kUtf8,
         {"a", "b"}},
        // Pasted one a line, in any line ending, with blanks around.
        {"http://h/1\nhttp://h/2\r\nhttp://h/3\r",
         TextForm::kUtf8,
         {"http://h/1", "http://h/2", "http://h/3"}},
        {"  http://h/1 \n\n\t http://h/2\t", TextForm::kUtf8, {"http://h/1", "http://h/2"}},
        {"http://h/1\thttp://h/2 http://h/3",
         TextForm::kUtf8,
         {"http://h/1", "http://h/2", "http://h/3"}},
        {"\xE3\x80\x80http://h/第1章\xE3\x80\x80;\r\n", TextForm::kUtf8, {"http://h/第1章"}},
        {" \r\n\t\xE3\x80\x80 ", TextForm::kUtf8, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::sources::SplitAddresses(c.typed, c.form), c.wanted) << c.typed;
    }
}

}  // namespace
