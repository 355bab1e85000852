#include "link_search.h"

#include "text/ansi_text.h"

#include <boost/regex.hpp>
#include <locale>
#include <stdexcept>

namespace qoril::sources {

namespace {

using Iterator = std::string_view::const_iterator;

const boost::regex& LinkRegex() {
    static const boost::regex pattern = [] {
        boost::regex compiled;
        // Classification by the classic locale: "\s" is exactly space, tab,
        // CR, LF, VT and FF, whatever locale the process runs in, and no
        // byte of a double-byte character counts as one.
        compiled.imbue(std::locale::classic());
        compiled.assign(kLinkPattern, boost::regex::perl | boost::regex::mod_s);
        return compiled;
    }();
    return pattern;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Whether kLinkPattern matches at `start` (where "<a" stands), decided in
// one forward pass. `lastClose` is where the page's last "</a>" begins.
//
// After "<a", the lazy ".*?" stops at the first "\shref=" whose rest can
// match; the rest can only get harder further on (every later choice needs
// a "</a>" further right), so only the first "\shref=" is worth trying.
// After it, the href ends at the first quote, apostrophe, blank or ">"; at a
// ">" the anchor's text follows at once, at the others after the next ">";
// either way a "</a>" must follow.
bool MatchesAt(std::string_view page, std::size_t start, std::size_t lastClose) {
    if (lastClose == std::string_view::npos) return false;
    std::size_t href = start + 3;
    for (;;) {
        href = page.find("href=", href);
        if (href == std::string_view::npos) return false;
        if (IsSpace(page[href - 1])) break;
        ++href;
    }
    const std::size_t value = href + 5;
    auto restMatches = [&](std::size_t from) {
        const std::size_t end = page.find_first_of("\"'\t\n\v\f\r >", from);
        if (end == std::string_view::npos) return false;
        if (page[end] == '>') return end + 1 <= lastClose;
        const std::size_t close = page.find('>', end + 1);
        return close != std::string_view::npos && close + 1 <= lastClose;
    };
    if (value < page.size() && (page[value] == '"' || page[value] == '\'') &&
        restMatches(value + 1)) {
        return true;
    }
    return restMatches(value);
}

LinkMatch FromResults(const boost::match_results<Iterator>& results) {
    auto view = [](const boost::sub_match<Iterator>& sub) {
        if (!sub.matched) return std::string_view();
        return std::string_view(&*sub.first, static_cast<std::size_t>(sub.second - sub.first));
    };
    return {view(results[1]), view(results[3])};
}

}  // namespace

std::vector<LinkMatch> FindLinks(std::string_view page) {
    std::vector<LinkMatch> links;
    const std::size_t lastClose = page.rfind("</a>");
    std::size_t from = 0;
    for (;;) {
        const std::size_t start = page.find("<a", from);
        if (start == std::string_view::npos || !MatchesAt(page, start, lastClose)) break;
        boost::match_results<Iterator> results;
        try {
            if (!boost::regex_search(page.begin() + static_cast<std::ptrdiff_t>(start), page.end(),
                                     results, LinkRegex(), boost::match_continuous)) {
                break;
            }
        } catch (const std::runtime_error&) {
            break;  // the engine's limits: keep what was found
        }
        links.push_back(FromResults(results));
        from = static_cast<std::size_t>(results[0].second - page.begin());
    }
    return links;
}

std::vector<LinkMatch> FindLinksPlainly(std::string_view page) {
    std::vector<LinkMatch> links;
    Iterator from = page.begin();
    boost::match_results<Iterator> results;
    try {
        while (boost::regex_search(from, page.end(), results, LinkRegex())) {
            links.push_back(FromResults(results));
            from = results[0].second;
        }
    } catch (const std::runtime_error&) {
    }
    return links;
}

namespace {

bool IsTagSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<std::string_view> FindBaseHref(std::string_view page) {
    for (std::size_t at = page.find('<'); at != std::string_view::npos;
         at = page.find('<', at + 1)) {
        if (page.size() - at < 6 || !text::EqualsIgnoreAsciiCase(page.substr(at + 1, 4), "base") ||
            !(IsTagSpace(page[at + 5]) || page[at + 5] == '/' || page[at + 5] == '>')) {
            continue;
        }
        // The attributes, as the tokenizer reads them, up to the tag's '>'.
        std::size_t pos = at + 5;
        while (pos < page.size() && page[pos] != '>') {
            if (IsTagSpace(page[pos]) || page[pos] == '/') {
                ++pos;
                continue;
            }
            const std::size_t nameStart = pos;
            while (pos < page.size() && !IsTagSpace(page[pos]) && page[pos] != '/' &&
                   page[pos] != '>' && (page[pos] != '=' || pos == nameStart)) {
                ++pos;
            }
            const std::string_view name = page.substr(nameStart, pos - nameStart);
            while (pos < page.size() && IsTagSpace(page[pos]))
                ++pos;
            std::string_view value;
            bool hasValue = false;
            if (pos < page.size() && page[pos] == '=') {
                hasValue = true;
                ++pos;
                while (pos < page.size() && IsTagSpace(page[pos]))
                    ++pos;
                if (pos < page.size() && (page[pos] == '"' || page[pos] == '\'')) {
                    const std::size_t close = page.find(page[pos], pos + 1);
                    if (close == std::string_view::npos) return std::nullopt;  // never ends
                    value = page.substr(pos + 1, close - pos - 1);
                    pos = close + 1;
                } else {
                    const std::size_t start = pos;
                    while (pos < page.size() && !IsTagSpace(page[pos]) && page[pos] != '>')
                        ++pos;
                    value = page.substr(start, pos - start);
                }
            }
            if (text::EqualsIgnoreAsciiCase(name, "href")) {
                if (hasValue) return value;
                return std::string_view();
            }
        }
        // A tag that never ends: no later one can end either.
        if (pos >= page.size()) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace qoril::sources
