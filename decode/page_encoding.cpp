/*
 * Picks a page's encoding in a fixed order: byte-order mark, Content-Type charset, meta prescan,
 * then, for an undeclared page, a UTF-8 check that starts at the first non-ASCII byte, with GBK as
 * the fallback. The ASCII scanners find that starting point a vector or a word at a time.
 * DetectEncoding then shifts the sniffed validUtf8Bytes so that it counts from the page's first
 * byte.
 */
#include "decode/page_encoding.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "decode/content_type.h"
#include "decode/prescan.h"
#include "decode/utf8_text.h"

namespace qoril::decode {

std::optional<PageEncoding> ByteOrderMark(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return PageEncoding{Encoding::kUtf8, 3};
    if (bytes.starts_with("\xFF\xFE")) return PageEncoding{Encoding::kUtf16Le, 2};
    if (bytes.starts_with("\xFE\xFF")) return PageEncoding{Encoding::kUtf16Be, 2};
    return std::nullopt;
}

std::optional<PageEncoding> DeclaredEncoding(std::string_view bytes, std::string_view contentType) {
    if (const auto mark = ByteOrderMark(bytes)) return mark;
    if (!contentType.empty()) {
        if (const auto charset = CharsetParameter(contentType)) {
            // An unknown label falls through to the prescan rather than ending the search.
            if (const auto encoding = EncodingForLabel(*charset)) return PageEncoding{*encoding};
        }
    }
    if (const auto declared = PrescanForEncoding(bytes)) return PageEncoding{*declared};
    return std::nullopt;
}

std::size_t FirstNonAsciiOrZero(std::string_view text) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t pos = 0;
#if defined(__SSE2__)
    // Sixty-four bytes a step: a set sign bit, or a byte equal to zero.
    const __m128i zero = _mm_setzero_si128();
    const auto stops = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        return static_cast<unsigned>(_mm_movemask_epi8(bytes) |
                                     _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    };
    // When a 64-byte step finds a stop it breaks, and the 16-byte loop locates it: bit i of the
    // movemask is byte i, so ctz gives the offset.
    while (pos + 64 <= size) {
        const unsigned any = stops(pos) | stops(pos + 16) | stops(pos + 32) | stops(pos + 48);
        if (any != 0) break;
        pos += 64;
    }
    while (pos + 16 <= size) {
        if (const unsigned mask = stops(pos))
            return pos + static_cast<unsigned>(__builtin_ctz(mask));
        pos += 16;
    }
#endif
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    while (pos + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + pos, 8);
        // A high bit, or a zero byte (the classic has-zero test, exact once
        // no byte has its high bit set).
        if ((word & kHighs) != 0 || ((word - kOnes) & ~word & kHighs) != 0) break;
        pos += 8;
    }
    // Remaining bytes one at a time: as a signed char, zero and every byte from 0x80 up are not
    // positive, so the loop stops at either.
    while (pos<size&& static_cast<signed char>(data[pos])> 0)
        ++pos;
    return pos;
}

std::size_t FirstNonAscii(std::string_view text) {
    std::size_t pos = FirstNonAsciiOrZero(text);
    // Each zero byte is stepped over and the scan restarts after it; the scan returns an offset
    // relative to the substring, hence the +=.
    while (pos < text.size() && text[pos] == 0) {
        ++pos;
        pos += FirstNonAsciiOrZero(text.substr(pos));
    }
    return pos;
}

PageEncoding SniffUndeclared(std::string_view fromFirstNonAscii) {
    const std::string_view text = fromFirstNonAscii;
    const std::size_t windowEnd = std::min(text.size(), kUtf8SniffBytes);
    // Three bytes more, so that a character that begins inside the window
    // is checked whole when the text goes on. Zero bytes pass as ASCII.
    const std::size_t valid =
        ValidUtf8Prefix(text.substr(0, std::min(text.size(), windowEnd + 3)), nullptr);
    // Example: a 10-byte text gives windowEnd 10 and needs valid to be 10; an empty text is GBK.
    if (valid >= windowEnd && !text.empty()) return {Encoding::kUtf8, 0, valid};
    return {Encoding::kGbk};
}

PageEncoding DetectEncoding(std::string_view bytes, std::string_view contentType) {
    if (const auto declared = DeclaredEncoding(bytes, contentType)) return *declared;
    const std::size_t first = FirstNonAscii(bytes);
    // A page with no byte from 0x80 up, an empty one included, is GBK.
    if (first == bytes.size()) return {Encoding::kGbk};
    PageEncoding sniffed = SniffUndeclared(bytes.substr(first));
    // The bytes before `first` are ASCII or zero, both well-formed UTF-8, so the count is shifted
    // to start at the page's first byte.
    if (sniffed.encoding == Encoding::kUtf8) sniffed.validUtf8Bytes += first;
    return sniffed;
}

}  // namespace qoril::decode
