// The search for a page's links: every anchor the link pattern matches,
// with its href and its inner HTML, found quickly and in bounded time, and
// the same search done plainly as the reference.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace qoril::sources {

// The pattern that finds a page's links, character for character. Sub-match
// 1 is the href value, 2 the rest of the start tag, 3 the anchor's inner
// HTML. Matched case-sensitively, "." matching line breaks, one byte one
// character.
inline constexpr char kLinkPattern[] = R"(<a.*?\shref=["']?(.*?)(["'\s].*?)?>(.*?)<\/a>)";

struct LinkMatch {
    std::string_view href;   // sub-match 1
    std::string_view inner;  // sub-match 3
};

// Every non-overlapping match of kLinkPattern in `page`, left to right, as
// Boost.Regex finds them. A start that has no match proves that no later one
// has either (the lazy ".*?" after "<a" could have stretched over it), so
// the search stops there instead of trying each later "<a" in vain, and the
// engine is only run where a match is known to start. An engine error (its
// complexity or memory limit) ends the search with the matches found so far.
std::vector<LinkMatch> FindLinks(std::string_view page);

// The same search done plainly, one regex_search after another; for tests
// and benchmarks, as the reference.
std::vector<LinkMatch> FindLinksPlainly(std::string_view page);

// The href of the page's first <base> start tag that has one (tag and
// attribute names in any case, the value in any quoting), as written:
// character references are not decoded. Nothing when no such tag is
// found.
std::optional<std::string_view> FindBaseHref(std::string_view page);

}  // namespace qoril::sources
