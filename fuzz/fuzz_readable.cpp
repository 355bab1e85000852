// The readable converter on any bytes: no crash, the same text whatever
// the cuts between pieces (the first bytes seed where they fall), and a
// text that keeps the converter's promises: valid UTF-8, CR LF line breaks
// only, no line break at the start, never two empty lines in a row,
// exactly one line break at the end of a non-empty text, and no more than
// 16 times the page's size.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/readable/readable.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "readable text: %s\n", what);
    std::abort();
}

bool IsValidUtf8(std::string_view text) {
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

void CheckShape(std::string_view text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string whole = qoril::convert::ConvertHtmlToReadableText(html);
    CheckShape(whole);
    // The most a few bytes can become is a rule ("<hr>": 40 dashes and two
    // line breaks) at the deepest indentation (16 columns).
    if (whole.size() > 16 * size + 64) Fail("text more than 16 times the page");

    std::string streamed;
    qoril::convert::ReadableConverter converter([&](std::string_view s) { streamed.append(s); });
    std::uint32_t seed = size >= 2 ? (data[0] | data[1] << 8) : 1;
    for (std::size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = 1 + (seed >> 16) % 13;
        converter.Feed(html.substr(at, piece));
        at += piece;
    }
    converter.Finish();
    if (streamed != whole) Fail("streamed text differs from the whole");
    return 0;
}
