// The AVX2 forms of the block passes' primitives, shared by the translation
// units built for AVX2 and for AVX-512. Include only from a file compiled
// with at least -mavx2 -mbmi -mpopcnt -mpclmul. Internal to the converter.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "convert/rules/kernels.h"

namespace qoril::convert::detail {

namespace {

// For each 8-bit mask, the shuffle that moves the bytes whose bits are set
// to the front, in order.
struct PackTable {
    // Each entry holds eight byte indices, the first in the low byte, and is used as the shuffle
    // control for one 8-byte group. The bytes after the kept ones stay zero, so the shuffle fills
    // them with copies of byte 0. Pack moves its output on only by the number kept, so the next
    // store writes over those copies.
    alignas(64) std::uint64_t shuffle[256];
};

// Built at compile time through kPackTable. For example, mask 0b00001010 keeps bytes 1 and 3, so
// its entry is 0x0301: byte 0 of the entry selects source byte 1, and byte 1 selects source byte
// 3.
constexpr PackTable MakePackTable() {
    PackTable table{};
    for (int mask = 0; mask < 256; ++mask) {
        std::uint64_t entry = 0;
        int at = 0;
        for (int bit = 0; bit < 8; ++bit) {
            // `at` counts the bytes kept so far, so each set bit's index goes into the next free
            // byte of the entry.
            if (mask & (1 << bit)) entry |= static_cast<std::uint64_t>(bit) << (8 * at++);
        }
        table.shuffle[mask] = entry;
    }
    return table;
}

constexpr PackTable kPackTable = MakePackTable();

// Bit i is set when byte i of the 64 bytes matched, with the low 32 bytes giving bits 0 to 31. It
// relies on each compare result being 0x00 or 0xFF, so movemask's top-bit test gives exactly the
// matches.
inline std::uint64_t Mask64(__m256i low, __m256i high) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high)))
            << 32);
}

struct Avx2Isa {
    // Returns three masks: '<' positions, '>' positions, and the '<' that start "<br>", "<br/",
    // "</p>" or "<>", with the letters in any case. The loads at offset 3 reach p + 66, so 67
    // bytes from p must be readable.
    static TagMasks TagMasksOf(const char* p) {
        // OR with 0x20 turns 'B' into 'b' and 'R' into 'r', so each letter compare accepts both
        // cases.
        const __m256i fold = _mm256_set1_epi8(0x20);
        __m256i v0[2], v1[2], v2[2], v3[2];
        for (int h = 0; h < 2; ++h) {
            v0[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h));
            v1[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h + 1));
            v2[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h + 2));
            v3[h] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h + 3));
        }
        auto eq = [](__m256i v, char c) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c)); };
        __m256i lt[2], gt[2], special[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i f1 = _mm256_or_si256(v1[h], fold);
            const __m256i f2 = _mm256_or_si256(v2[h], fold);
            lt[h] = eq(v0[h], '<');
            gt[h] = eq(v0[h], '>');
            const __m256i gt3 = eq(v3[h], '>');
            const __m256i br = _mm256_and_si256(_mm256_and_si256(eq(f1, 'b'), eq(f2, 'r')),
                                                _mm256_or_si256(gt3, eq(v3[h], '/')));
            const __m256i endP =
                _mm256_and_si256(_mm256_and_si256(eq(v1[h], '/'), eq(f2, 'p')), gt3);
            // Only a '<' can start a special match; each part tests the bytes one to three places
            // after it.
            special[h] =
                _mm256_and_si256(lt[h], _mm256_or_si256(_mm256_or_si256(br, endP), eq(v1[h], '>')));
        }
        return {Mask64(lt[0], lt[1]), Mask64(gt[0], gt[1]), Mask64(special[0], special[1])};
    }

    // Bit masks of the bytes equal to `a` and to `b` among 64 bytes.
    static BlockMasks TwoMasks(const char* p, char a, char b) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i va = _mm256_set1_epi8(a);
        const __m256i vb = _mm256_set1_epi8(b);
        return {Mask64(_mm256_cmpeq_epi8(low, va), _mm256_cmpeq_epi8(high, va)),
                Mask64(_mm256_cmpeq_epi8(low, vb), _mm256_cmpeq_epi8(high, vb))};
    }

    static std::uint64_t SpaceMask(const char* p) {
        const __m256i space = _mm256_set1_epi8(' ');
        const __m256i tab = _mm256_set1_epi8('\t');
        const __m256i four = _mm256_set1_epi8(4);
        __m256i hit[2];
        for (int h = 0; h < 2; ++h) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * h));
            // '\t' to '\r' are the bytes whose distance above '\t' is at most 4.
            const __m256i fromTab = _mm256_sub_epi8(v, tab);
            // The subtraction is unsigned, so bytes below '\t' wrap round to large values. min(x,
            // 4) == x holds only when x is at most 4. For example, '\n' gives 1 and is a hit,
            // while '\b' gives 255 and is not.
            hit[h] = _mm256_or_si256(_mm256_cmpeq_epi8(v, space),
                                     _mm256_cmpeq_epi8(_mm256_min_epu8(fromTab, four), fromTab));
        }
        return Mask64(hit[0], hit[1]);
    }

    // Marks each '<' followed by lower1 and lower2 in either case, reading up to p + 65. Only the
    // input is folded, so the two letters must be given in lower case.
    static std::uint64_t TagStartMask(const char* p, char lower1, char lower2) {
        const __m256i lt = _mm256_set1_epi8('<');
        const __m256i fold = _mm256_set1_epi8(0x20);
        const __m256i c1 = _mm256_set1_epi8(lower1);
        const __m256i c2 = _mm256_set1_epi8(lower2);
        __m256i hit[2];
        for (int h = 0; h < 2; ++h) {
            const char* q = p + 32 * h;
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
            const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 2));
            hit[h] = _mm256_and_si256(
                _mm256_cmpeq_epi8(v0, lt),
                _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(v1, fold), c1),
                                 _mm256_cmpeq_epi8(_mm256_or_si256(v2, fold), c2)));
        }
        return Mask64(hit[0], hit[1]);
    }

    // Writes the bytes of p whose bits in `kept` are set to out, in order, and returns the end of
    // what it wrote. Each group stores all 8 bytes, so the 8 bytes from the returned pointer may
    // be overwritten.
    static char* Pack(char* out, const char* p, std::uint64_t kept) {
        if (kept == ~std::uint64_t{0}) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
            return out + 64;
        }
        for (int k = 0; k < 8; ++k) {
            // The 8 mask bits of the k-th group of 8 source bytes also pick that group's table
            // entry.
            const unsigned bits = static_cast<unsigned>(kept >> (8 * k)) & 0xFF;
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8 * k));
            const __m128i shuffle =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&kPackTable.shuffle[bits]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, shuffle));
            out += _mm_popcnt_u32(bits);
        }
        return out;
    }
};

}  // namespace

}  // namespace qoril::convert::detail
