// The title rule: a <title> without the site's part.
#include <string>
#include <string_view>
#include <vector>

#include "convert/main/main_text.h"
#include "convert/main/page_words.h"

namespace qoril::convert {

namespace {

// The separators sites set between a page's name and their own, longest
// first where one starts another.
constexpr std::string_view kSeparators[] = {
    " - ", " | ", " – ", " — ", "——", " :: ", " » ", " · ", " / ", "_", "|", "｜", "–", "—",
};

std::string Collapsed(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

}  // namespace

std::string CutSiteName(std::string_view title) {
    const std::string whole = Collapsed(title);
    std::vector<std::string_view> parts;
    std::string_view rest = whole;
    for (;;) {
        std::size_t at = std::string_view::npos, length = 0;
        for (std::string_view sep : kSeparators) {
            const std::size_t found = rest.find(sep);
            if (found != std::string_view::npos &&
                (found < at || (found == at && sep.size() > length))) {
                at = found;
                length = sep.size();
            }
        }
        if (at == std::string_view::npos) break;
        parts.push_back(Trim(rest.substr(0, at)));
        rest.remove_prefix(at + length);
    }
    parts.push_back(Trim(rest));
    // The part that names the page is the longest; the first of equals.
    std::string_view best;
    std::uint32_t bestWeight = 0;
    for (std::string_view part : parts) {
        main_text::TextWeight weight;
        main_text::Weigh(part, weight);
        if (weight.chars > bestWeight) {
            best = part;
            bestWeight = weight.chars;
        }
    }
    return bestWeight == 0 ? whole : std::string(best);
}

}  // namespace qoril::convert
