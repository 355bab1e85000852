// Decoding must accept any bytes, and the streamed and whole forms must
// agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decode/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string whole = qoril::decode::DecodeHtmlBytes(bytes);
    std::string streamed;
    qoril::decode::DecodeHtmlBytes(bytes, [&](std::string_view piece) { streamed.append(piece); });
    if (streamed != whole) std::abort();
    // Decoded text never grows past the page, and never holds a zero byte.
    if (whole.size() > size || whole.find('\0') != std::string::npos) std::abort();
    const auto sections = qoril::decode::TextsBetween(bytes, "<head>", "</head>");
    (void)sections;
    return 0;
}
