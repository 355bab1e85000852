// Comparing large texts: where two byte strings first differ, with a few
// bytes around it in hex, so that a failure shows the difference rather
// than two megabytes of text.
#pragma once

#include <cstdio>
#include <string>

namespace qoril::testing {

// Empty when the two are equal.
inline std::string ByteDifference(const std::string& got, const std::string& wanted) {
    if (got == wanted) return {};
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at])
        ++at;
    auto around = [at](const std::string& text) {
        std::string hex;
        const std::size_t from = at < 8 ? 0 : at - 8;
        for (std::size_t i = from; i < text.size() && i < from + 24; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02x ", static_cast<unsigned char>(text[i]));
            hex += byte;
        }
        return hex;
    };
    return "differ at " + std::to_string(at) + " (sizes " + std::to_string(got.size()) + ", " +
           std::to_string(wanted.size()) + "): got [" + around(got) + "] wanted [" +
           around(wanted) + "]";
}

}  // namespace qoril::testing
