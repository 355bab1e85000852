// The main-text style on any bytes: no crash, the readable text's shape
// (text_shape.h), valid UTF-8 also in the title line, the same text
// whatever the cuts between pieces (the first bytes seed where they fall),
// never more than the readable text's bound plus the title line, and never
// an empty text where the readable text is not empty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/main/main_text.h"
#include "convert/readable/readable.h"
#include "text_shape.h"

using qoril::fuzz::CheckShape;
using qoril::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::string whole = qoril::convert::ConvertHtmlToMainText(html);
    CheckShape(whole);
    if (whole.size() > 16 * size + 64 + 4096) Fail("text more than 16 times the page");
    if (whole.empty() && !qoril::convert::ConvertHtmlToReadableText(html).empty())
        Fail("no main text of a page with visible text");

    std::string streamed;
    qoril::convert::MainTextConverter converter([&](std::string_view s) { streamed.append(s); });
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
