/*
 * Rewrites a link's query for a page's encoding: ASCII bytes pass through, and each non-ASCII
 * UTF-8 character is converted alone with an ICU converter and percent-escaped, or written as an
 * escaped numeric reference when the encoding lacks it.
 */
#include "decode/url_query.h"

#include <unicode/utf8.h>

#include "decode/icu_convert.h"

namespace qoril::decode {

namespace {

void AppendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    // High nibble, then low, in capitals: 0xB0 becomes "%B0".
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

bool SendsUtf8(Encoding encoding) {
    return encoding == Encoding::kUtf8 || encoding == Encoding::kUtf16Be ||
           encoding == Encoding::kUtf16Le || encoding == Encoding::kReplacement;
}

}  // namespace

std::string EncodeQuery(std::string_view query, Encoding encoding) {
    bool ascii = true;
    for (const char c : query)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // GBK pages are decoded as GB18030, but encoded without its four-byte
    // sequences: a character beyond GBK is one it lacks.
    const char* icuName = encoding == Encoding::kGbk ? kAnsiCodePage : IcuDecoderName(encoding);
    // No converter is opened when nothing would change; a converter that fails to open also leaves
    // the query as it is.
    if (ascii || SendsUtf8(encoding) || icuName == nullptr) return std::string(query);
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(icuName, &status));
    if (U_FAILURE(status)) return std::string(query);
    // A character the encoding lacks stops the conversion rather than
    // becoming a look-alike or a substitute byte.
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    std::string out;
    // Each escaped byte takes three output bytes.
    out.reserve(query.size() * 3);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(query.data());
    const auto length = static_cast<std::int32_t>(query.size());
    for (std::int32_t i = 0; i < length;) {
        if (bytes[i] < 0x80) {
            out += static_cast<char>(bytes[i++]);
            continue;
        }
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // A malformed UTF-8 sequence becomes U+FFFD, which is then encoded like any other
        // character.
        if (c < 0) c = 0xFFFD;
        UChar units[2];
        std::int32_t unitCount = 0;
        U16_APPEND_UNSAFE(units, unitCount, c);
        char encoded[16];
        status = U_ZERO_ERROR;
        // Each character is converted from a fresh converter state, so one that failed leaves
        // nothing pending for the next.
        ucnv_resetFromUnicode(converter.get());
        const std::int32_t written =
            ucnv_fromUChars(converter.get(), encoded, sizeof encoded, units, unitCount, &status);
        if (U_FAILURE(status) || written <= 0) {
            // Example: U+4E00, in an encoding that lacks it, becomes "%26%2319968%3B".
            out += "%26%23" + std::to_string(c) + "%3B";
            continue;
        }
        for (std::int32_t k = 0; k < written; ++k)
            AppendEscaped(out, static_cast<unsigned char>(encoded[k]));
    }
    return out;
}

}  // namespace qoril::decode
