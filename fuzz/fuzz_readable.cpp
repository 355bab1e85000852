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
#include "text_shape.h"

using qoril::fuzz::CheckShape;
using qoril::fuzz::Fail;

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
