// Differential: the fused converter against the thirteen patterns applied one
// by one with Boost.Regex, and the streaming converter fed in uneven pieces
// (the first byte picks their size) against both.
#include <boost/regex.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/convert.h"
#include "support/reference_chain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    std::string want;
    try {
        want = qoril::testing::ReferenceConvert(html);
    } catch (const std::runtime_error&) {
        return 0;  // Boost gave up on the input's complexity
    }
    if (qoril::convert::ConvertHtmlToText(html) != want) {
        std::fprintf(stderr, "converter and reference chain differ\n");
        std::abort();
    }
    // Streaming in uneven pieces gives the same text.
    std::string streamed;
    qoril::convert::StreamConverter converter([&](std::string_view s) { streamed.append(s); });
    const std::size_t step = size == 0 ? 1 : 1 + data[0] % 97;
    for (std::size_t at = 0; at < size; at += step) converter.Feed(html.substr(at, step));
    converter.Finish();
    if (streamed != want) std::abort();
    return 0;
}
