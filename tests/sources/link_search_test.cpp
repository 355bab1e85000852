// The link search: the pattern's own examples, the engine's plain search as
// the reference on generated pages, and pathological pages.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "convert/rules/convert.h"
#include "sources/link_search.h"

namespace {

using qoril::sources::FindLinks;
using qoril::sources::FindLinksPlainly;

struct LinkCase {
    const char* page;
    std::vector<std::pair<std::string, std::string>> wanted;  // href, converted text
};

TEST(FindLinksTest, TakesLinksAsThePatternFindsThem) {
    const LinkCase cases[] = {
        {"<a href=\"news/1.html\" target=\"_blank\">新闻<b>一</b></a>",
         {{"news/1.html", "新闻一"}}},
        {"<a href=page.htm>Page</a>", {{"page.htm", "Page"}}},
        {"<a href=\"a b.html\">AB</a>", {{"a", "AB"}}},
        {"<a href=\"\">empty</a>", {{"", "empty"}}},
        {"<a class=\"x\" href='#top'>顶部</a>", {{"#top", "顶部"}}},
        {"<A HREF=\"x.html\">X</A>", {}},
        {"<a\n href=\"l.html\"\n>line\r\nbreak</a>", {{"l.html", "line\r\n\r\nbreak"}}},
        // An anchor without href runs on to the next one's href.
        {"<a name=top>T</a> <a href=\"n.html\">N</a>", {{"n.html", "N"}}},
        {"<a href=1>one</a><a href=2>two</a>", {{"1", "one"}, {"2", "two"}}},
        {"<a href=1>no end", {}},
        {"", {}},
    };
    for (const LinkCase& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& link : FindLinks(c.page)) {
            got.emplace_back(std::string(link.href), qoril::convert::ConvertHtmlToText(link.inner));
        }
        EXPECT_EQ(got, c.wanted) << "page [" << c.page << "]";
    }
}

// Pages made of the pieces the pattern cares about, in every order: the
// search must give what the engine's plain search gives.
TEST(FindLinksTest, AgreesWithThePlainSearch) {
    const std::vector<std::string> pieces = {
        "<a", "<a ", " href=", "href=",    "\"", "'", ">", "</a>", "</A>", "x",   "\n",   "\t",
        "<A", "#",   "?",      "\xD6\xD0", "<",  "/", "a", " ",    "=",    "<b>", "&amp;"};
    std::mt19937 random(7);
    for (int round = 0; round < 30000; ++round) {
        std::string page;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            page += pieces[random() % pieces.size()];
        const auto fast = FindLinks(page);
        const auto plain = FindLinksPlainly(page);
        ASSERT_EQ(fast.size(), plain.size()) << "page [" << page << "]";
        for (std::size_t i = 0; i < fast.size(); ++i) {
            // Same places in the page, not just equal texts.
            ASSERT_EQ(fast[i].href.data(), plain[i].href.data()) << "page [" << page << "]";
            ASSERT_EQ(fast[i].href.size(), plain[i].href.size()) << "page [" << page << "]";
            ASSERT_EQ(fast[i].inner.data(), plain[i].inner.data()) << "page [" << page << "]";
            ASSERT_EQ(fast[i].inner.size(), plain[i].inner.size()) << "page [" << page << "]";
        }
    }
}

// Shapes that make a backtracking search slow: each ends in bounded time
// (the test's time limit) with the links found before it.
TEST(FindLinksTest, PathologicalPagesKeepTheLinksBefore) {
    const std::string before = "<a href=first.html>first</a>";
    auto repeat = [](const std::string& piece) {
        std::string page;
        while (page.size() < (std::size_t{1} << 20))
            page += piece;
        return page;
    };
    const std::string shapes[] = {
        repeat("<a x"),           repeat("<a href=x>y"),
        repeat("<a href=\"x"),    repeat("<a href=\"x>") + "</a",
        repeat(" href= href=\""), repeat("<a href=\"\" ") + "</a>",
        repeat("<a\thref=>"),
    };
    for (const std::string& shape : shapes) {
        const std::string page = before + shape;
        const auto links = FindLinks(page);
        ASSERT_FALSE(links.empty()) << shape.substr(0, 20);
        EXPECT_EQ(links[0].href, "first.html") << shape.substr(0, 20);
    }
}

}  // namespace
