// The title the main text opens with: the heading that opens the main
// block, an h1 inside it, the h1 the page's <title> names, else the
// <title> without the site's name.
#include <string>
#include <string_view>

#include "convert/main/block_choice.h"
#include "convert/main/main_text.h"

namespace qoril::convert::main_text {

namespace {

// How many of a heading's characters (ASCII words, other characters one
// by one) the page's <title> holds, as a share of the heading's.
double ShareInTitle(std::string_view heading, std::string_view title) {
    std::size_t total = 0, found = 0;
    std::size_t i = 0;
    auto lower = [](std::string_view s) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        return out;
    };
    const std::string h = lower(heading), t = lower(title);
    while (i < h.size()) {
        const unsigned char c = static_cast<unsigned char>(h[i]);
        std::size_t end = i + 1;
        if (c < 0x80) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
                ++i;
                continue;
            }
            while (end < h.size() &&
                   ((h[end] >= 'a' && h[end] <= 'z') || (h[end] >= '0' && h[end] <= '9')))
                ++end;
        } else {
            while (end < h.size() && (static_cast<unsigned char>(h[end]) & 0xC0) == 0x80)
                ++end;
        }
        ++total;
        if (t.find(h.substr(i, end - i)) != std::string::npos) ++found;
        i = end;
    }
    return total == 0 ? 0 : static_cast<double>(found) / static_cast<double>(total);
}

}  // namespace

const BlockChoice::Heading* BlockChoice::TitleHeading() const {
    const Heading* first = nullptr;
    const Heading* named = nullptr;
    double share = 0.5;
    for (const Heading& h : headings_) {
        if (h.element != kH1 || h.text.empty()) continue;
        if (first == nullptr) first = &h;
        const double s = ShareInTitle(h.text, pageTitle_);
        if (s >= share && (named == nullptr || s > share)) {
            named = &h;
            share = s;
        }
    }
    return named != nullptr ? named : first;
}

std::string BlockChoice::TitleFor(const Best& main, std::uint32_t* heading) const {
    const bool page = main.number == 0;
    auto inside = [&](const Heading& h) {
        return page || (h.number > main.number && h.number <= main.end);
    };
    // The heading that opens the main block.
    for (const Heading& h : headings_) {
        if (!inside(h) || h.text.empty()) continue;
        if (h.element <= kH3 && h.goodBefore <= main.goodBefore + 20) {
            *heading = h.number;
            return h.text;
        }
        break;
    }
    const std::string cut = CutSiteName(pageTitle_);
    // An h1 inside it, else the h1 the <title> names best.
    for (const Heading& h : headings_) {
        if (h.element == kH1 && inside(h) && !h.text.empty()) {
            *heading = h.number;
            return h.text;
        }
    }
    const Heading* named = TitleHeading();
    if (named != nullptr && (pageTitle_.empty() || ShareInTitle(named->text, pageTitle_) >= 0.5))
        return named->text;
    return cut;
}

}  // namespace qoril::convert::main_text
