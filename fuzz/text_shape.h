// The shape every readable-style text keeps, checked by the fuzz targets
// of the styles built on the readable layout: valid UTF-8, CR LF line
// breaks only, no line break at the start, never two empty lines in a row,
// exactly one line break at the end of a non-empty text.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qoril::fuzz {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "text: %s\n", what);
    std::abort();
}

inline bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        i += length;
    }
    return true;
}

inline void CheckShape(std::string_view text) {
    if (!IsValidUtf8(text)) Fail("not UTF-8");
    if (text.empty()) return;
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") Fail("no line break at the end");
    if (text.size() >= 4 && text.substr(text.size() - 4) == "\r\n\r\n")
        Fail("empty line at the end");
    if (text.substr(0, 2) == "\r\n") Fail("empty line at the start");
    if (text.find("\r\n\r\n\r\n") != std::string_view::npos) Fail("two empty lines in a row");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) Fail("bare CR");
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) Fail("bare LF");
    }
}

}  // namespace qoril::fuzz
