// Helpers the readable converter's tests share: texts written with "\n"
// where the converter writes CR LF, and a printable form of a text for
// failure messages.
#pragma once

#include <string>
#include <string_view>

namespace qoril::testing {

// `lines` with every "\n" turned into CR LF.
inline std::string Crlf(std::string_view lines) {
    std::string out;
    for (char c : lines) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Control characters shown as escapes, so a failure shows where lines end.
inline std::string Visible(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace qoril::testing
