// The link search and the addresses of links: the pattern's own examples,
// the engine's plain search as the reference on generated pages,
// pathological pages, character references and RFC 3986 resolution.
#include <gtest/gtest.h>

#include <random>

#include "convert/convert.h"
#include "sources/links.h"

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

struct TextCase {
    const char* input;
    const char* wanted;
};

TEST(LinkAddressTest, CharacterReferencesAreDecoded) {
    const TextCase cases[] = {
        {"a.php?x=1&amp;y=2", "a.php?x=1&y=2"},
        {"&#47;p&#x2F;q&#X2f;", "/p/q/"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#20013;", "\xD6\xD0"},  // 中
        {"&#x1F600;", "?"},        // not in the code page
        {"&#0;&#99999999999;", "??"},
        {"&unknown;&amp", "&unknown;&amp"},
        {"&#;&#x;", "&#;&#x;"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(qoril::sources::DecodeCharacterReferences(c.input), c.wanted) << c.input;
    }
}

// RFC 3986, 5.4: the normal and abnormal examples.
TEST(LinkAddressTest, ReferencesResolveAsRfc3986Says) {
    const TextCase cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"http:g", "http:g"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(qoril::sources::ResolveReference("http://a/b/c/d;p?q", c.input), c.wanted)
            << c.input;
    }
}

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

TEST(SplitAddressesTest, SemicolonsOfBothWidths) {
    const struct {
        const char* typed;
        std::vector<std::string> wanted;
    } cases[] = {
        {"a;b", {"a", "b"}},
        {"a\xA3\xBB"
         "b",
         {"a", "b"}},
        {" a ; ;b;", {" a ", " ", "b"}},
        {"\xA3\xBB", {""}},
        {";;", {"", ""}},
        // A3 BB inside a character pair is not a semicolon.
        {"\xB0\xA3\xBB", {"\xB0\xA3\xBB"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::sources::SplitAddresses(c.typed), c.wanted) << c.typed;
    }
}

}  // namespace
