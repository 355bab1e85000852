// Differential: the fused converter against the thirteen patterns applied one
// by one with Boost.Regex, the streaming converter fed in uneven pieces (the
// first byte picks their size) against both, and the portable passes against
// the AVX2 ones the converter picks on such a processor.
#include <boost/regex.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/rules/convert.h"
#include "convert/rules/kernels.h"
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
    for (std::size_t at = 0; at < size; at += step)
        converter.Feed(html.substr(at, step));
    converter.Finish();
    if (streamed != want) std::abort();
    using qoril::convert::detail::Kernels;
    auto passes = [&](const Kernels& kernels) {
        std::string stripped(size + qoril::convert::detail::kSlack, '\0');
        stripped.resize(static_cast<std::size_t>(
            kernels.stripTags(html.data(), size, stripped.data(), nullptr, 0) - stripped.data()));
        std::string text(4 * size + qoril::convert::detail::kSlack, '\0');
        text.resize(static_cast<std::size_t>(
            kernels.decodeEntitiesAndBreaks(html.data(), size, text.data()) - text.data()));
        const char* found = kernels.findTag(html.data(), html.data() + size, "</script>", 9);
        return stripped + '\0' + text + '\0' + std::to_string(found - html.data());
    };
    // Every vector build this processor can run gives the portable bytes.
    const bool avx2 = qoril::convert::detail::CanRunAvx2Kernels();
    const bool avx512 = qoril::convert::detail::CanRunAvx512Kernels();
    if (avx2 || avx512) {
        const std::string portable = passes(qoril::convert::detail::PortableKernels());
        if (avx2 && passes(qoril::convert::detail::Avx2Kernels()) != portable) {
            std::fprintf(stderr, "portable and AVX2 passes differ\n");
            std::abort();
        }
        if (avx512 && passes(qoril::convert::detail::Avx512Kernels()) != portable) {
            std::fprintf(stderr, "portable and AVX-512 passes differ\n");
            std::abort();
        }
    }
    return 0;
}
