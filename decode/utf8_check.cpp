/*
 * Checks that a byte block is well-formed UTF-8, choosing once per process between a byte-by-byte
 * walk with ICU's decoder and an SSSE3 vector check. The vector check feeds sixteen-byte blocks
 * through CheckBlock. CheckBlock keeps the previous block and the running error in a Blocks value,
 * so characters that cross block boundaries are checked. The verdict is read only after the last,
 * space-padded block.
 */
#include "decode/utf8_check.h"

#include <unicode/utf8.h>

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only marks that the vector code is compiled; whether it runs is decided at run time.
#define QORIL_UTF8_SSSE3 1
#endif

namespace qoril::decode {

namespace {

bool IsWellFormedScalar(const unsigned char* data, std::size_t size, bool* nonAscii) {
    bool high = false;
    std::int64_t pos = 0;
    const auto end = static_cast<std::int64_t>(size);
    while (pos < end) {
        if (data[pos] < 0x80) {
            ++pos;
            continue;
        }
        high = true;
        UChar32 c;
        U8_NEXT(data, pos, end, c);
        // U8_NEXT gives a negative value both for a malformed sequence and for one cut off by the
        // end, so either fails.
        if (c < 0) return false;
    }
    *nonAscii = high;
    return true;
}

#ifdef QORIL_UTF8_SSSE3

// The error classes a pair of bytes can fall into, looked up by the high
// and low nibble of the first byte and the high nibble of the second; a
// pair is wrong when all three lookups share a class.
constexpr std::uint8_t kTooShort = 1 << 0;      // 11______ then not 10______
constexpr std::uint8_t kTooLong = 1 << 1;       // 0_______ then 10______
constexpr std::uint8_t kOverlong3 = 1 << 2;     // 11100000 100_____
constexpr std::uint8_t kTooLarge = 1 << 3;      // 11110100 1001____ and above
constexpr std::uint8_t kSurrogate = 1 << 4;     // 11101101 101_____
constexpr std::uint8_t kOverlong2 = 1 << 5;     // 1100000_ 10______
constexpr std::uint8_t kTooLarge1000 = 1 << 6;  // 11110101 1000____ and above
constexpr std::uint8_t kOverlong4 = 1 << 6;     // 11110000 1000____
constexpr std::uint8_t kTwoConts = 1 << 7;      // 10______ 10______
// Classes that depend only on the first byte's high nibble and the second byte, so byte1Low sets
// them for every low nibble.
constexpr std::uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("ssse3"))) inline __m128i Table(
    std::uint8_t a0, std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t a4,
    std::uint8_t a5, std::uint8_t a6, std::uint8_t a7, std::uint8_t a8, std::uint8_t a9,
    std::uint8_t a10, std::uint8_t a11, std::uint8_t a12, std::uint8_t a13, std::uint8_t a14,
    std::uint8_t a15) {
    // setr puts a0 in the lowest byte, so shuffle index n picks a_n; the indexes are nibbles,
    // below 16, so no lookup is zeroed.
    return _mm_setr_epi8(static_cast<char>(a0), static_cast<char>(a1), static_cast<char>(a2),
                         static_cast<char>(a3), static_cast<char>(a4), static_cast<char>(a5),
                         static_cast<char>(a6), static_cast<char>(a7), static_cast<char>(a8),
                         static_cast<char>(a9), static_cast<char>(a10), static_cast<char>(a11),
                         static_cast<char>(a12), static_cast<char>(a13), static_cast<char>(a14),
                         static_cast<char>(a15));
}

// The state carried from one block of sixteen bytes to the next.
struct Blocks {
    // Bits set here are never cleared; any nonzero byte at the end means the text is malformed.
    __m128i error;
    __m128i previous;
    // Nonzero where the previous block's last bytes begin a character that block does not finish.
    __m128i previousIncomplete;
    // The OR of every input byte; its sign bits tell whether any byte was 0x80 or more.
    __m128i high;
};

__attribute__((target("ssse3"))) inline void CheckBlock(Blocks& s, __m128i input,
                                                        const __m128i& byte1High,
                                                        const __m128i& byte1Low,
                                                        const __m128i& byte2High,
                                                        const __m128i& maxAtEnd) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    s.high = _mm_or_si128(s.high, input);
    if (_mm_movemask_epi8(input) == 0) {
        // All ASCII: only a character cut by the block before is wrong.
        s.error = _mm_or_si128(s.error, s.previousIncomplete);
    } else {
        // Each byte's predecessor: the last byte of the previous block, then the first fifteen of
        // this one. In the first block, byte zero is paired with a zero byte, which is ASCII.
        const __m128i prev1 = _mm_alignr_epi8(input, s.previous, 15);
        const __m128i a =
            _mm_shuffle_epi8(byte1High, _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
        const __m128i b = _mm_shuffle_epi8(byte1Low, _mm_and_si128(prev1, nibble));
        const __m128i c =
            _mm_shuffle_epi8(byte2High, _mm_and_si128(_mm_srli_epi16(input, 4), nibble));
        const __m128i special = _mm_and_si128(_mm_and_si128(a, b), c);
        // The third and fourth bytes of a character must be continuation
        // bytes, and only they (with the second) may be.
        const __m128i prev2 = _mm_alignr_epi8(input, s.previous, 14);
        const __m128i prev3 = _mm_alignr_epi8(input, s.previous, 13);
        // Saturating subtraction leaves bit 7 set only where the byte two back is 0xE0 or more, or
        // the byte three back is 0xF0 or more, that is, where this byte must be a continuation.
        const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
        const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
        const __m128i must23 =
            _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
        // kTwoConts is bit 7, the bit must23 uses. A continuation after a continuation is right
        // only where must23 expects one, and XOR clears exactly those; must23 without such a pair
        // stays set. Example: E4 B8 80 sets both bits at 80, so no error.
        s.error = _mm_or_si128(s.error, _mm_xor_si128(must23, special));
    }
    // Saturating subtraction leaves a nonzero byte where a lead is too near the end: any lead
    // last, a three- or four-byte lead second last, a four-byte lead third last.
    s.previousIncomplete = _mm_subs_epu8(input, maxAtEnd);
    s.previous = input;
}

__attribute__((target("ssse3"))) bool IsWellFormedSsse3(const unsigned char* data, std::size_t size,
                                                        bool* nonAscii) {
    const __m128i byte1High = Table(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
        kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
        kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4);
    const __m128i byte1Low =
        Table(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
              kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
              kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000);
    const __m128i byte2High = Table(
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
        kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
        kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
        kTooShort);
    // The last bytes of the text may not begin a character they do not end.
    const __m128i maxAtEnd = Table(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1);

    Blocks blocks{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                  _mm_setzero_si128()};
    std::size_t pos = 0;
    // The accumulated error is tested only at blocks ending on a multiple of 1024 bytes, so a
    // fault is found at most 1024 bytes late.
    for (; pos + 16 <= size; pos += 16) {
        CheckBlock(blocks, _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos)), byte1High,
                   byte1Low, byte2High, maxAtEnd);
        // Stop early on a fault, without a branch in every block.
        if ((pos & 1023) == 1008 &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(blocks.error, _mm_setzero_si128())) != 0xFFFF) {
            return false;
        }
    }
    if (pos < size) {
        // The tail, padded with ASCII spaces, which end any character.
        alignas(16) unsigned char last[16];
        // Spaces are ASCII and end any character, so a character cut by the end of the data fails
        // the pair checks against the padding.
        for (std::size_t i = 0; i < 16; ++i)
            last[i] = pos + i < size ? data[pos + i] : ' ';
        CheckBlock(blocks, _mm_load_si128(reinterpret_cast<const __m128i*>(last)), byte1High,
                   byte1Low, byte2High, maxAtEnd);
    }
    // An incomplete character at the very end counts as an error here.
    const __m128i error = _mm_or_si128(blocks.error, blocks.previousIncomplete);
    *nonAscii = _mm_movemask_epi8(blocks.high) != 0;
    return _mm_movemask_epi8(_mm_cmpeq_epi8(error, _mm_setzero_si128())) == 0xFFFF;
}

#endif

}  // namespace

bool IsWellFormedUtf8(const unsigned char* data, std::size_t size, bool* nonAscii) {
#ifdef QORIL_UTF8_SSSE3
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return IsWellFormedSsse3(data, size, nonAscii);
#endif
    // Empty input is well-formed on either path, with nonAscii false.
    return IsWellFormedScalar(data, size, nonAscii);
}

}  // namespace qoril::decode
