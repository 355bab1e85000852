// The byte-level passes of the converter, written once and compiled for
// each instruction set that the converter picks from at run time: a search
// for tags, rules 3 to 5 (line breaks and tag removal) and rules 6 to 13
// (entities and empty lines). Internal to the converter.
//
// Everything here lives in an anonymous namespace and uses no inline
// function of the standard library: the AVX2 translation unit that includes
// it is compiled with -mavx2, and no function built that way may be shared
// with (and picked by the linker for) the portable code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qoril::convert::detail {

// Output buffers keep this many spare bytes: short copies and the packing
// of kept bytes write whole vectors past the end of what they keep.
inline constexpr std::size_t kSlack = 128;

struct Kernels {
    // First occurrence in [p, end) of `lowerNeedle` (length `length` >= 3,
    // starting with '<', characters whose case folding is `| 0x20`), ASCII
    // letters in any case, or of a zero byte if one comes first (where the
    // text ends); `end` when there is neither.
    const char* (*findTag)(const char* p, const char* end, const char* lowerNeedle,
                           std::size_t length);
    // The same search for `lowerNeedle` (or a zero byte), also reporting in
    // *firstOther the first occurrence of `lowerOther` (same form, different
    // second byte) that starts before the one returned, when *firstOther is
    // null.
    const char* (*findTagOrOther)(const char* p, const char* end, const char* lowerNeedle,
                                  std::size_t length, const char* lowerOther,
                                  std::size_t otherLength, const char** firstOther);
    // Rules 3 to 5 over s[0, n): writes at most n bytes (plus kSlack of
    // scratch) and returns the end of the output. As it goes, it asks for
    // next[0, nextSize) to be brought into the cache: the text the caller
    // reads next, which then need not wait for memory.
    char* (*stripTags)(const char* s, std::size_t n, char* out, const char* next,
                       std::size_t nextSize);
    // Rules 6 to 13 over s[0, n): writes at most 4 * n bytes (plus kSlack
    // of scratch) and returns the end of the output.
    char* (*decodeEntitiesAndBreaks)(const char* s, std::size_t n, char* out);
};

Kernels PortableKernels();
// Needs AVX2, BMI1, POPCNT and PCLMUL (the portable passes where they are
// not built).
Kernels Avx2Kernels();
// True when Avx2Kernels is built and this processor can run it.
bool CanRunAvx2Kernels();
// The AVX2 passes with packing by AVX-512 byte compress: needs what
// Avx2Kernels needs and AVX-512 F, BW and VBMI2 (the AVX2 passes where they
// are not built).
Kernels Avx512Kernels();
// True when Avx512Kernels is built and this processor can run it.
bool CanRunAvx512Kernels();

namespace {

// ASCII letter test without regard to case: `lower` must be a small letter.
constexpr bool IsLetterFolded(char c, char lower) {
    return (static_cast<unsigned char>(c) | 0x20) == lower;
}

// Length of "<br>" or "<br/>" (any case) at p, or 0.
inline std::size_t BreakTagLength(const char* p, const char* end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (left < 4 || p[0] != '<' || !IsLetterFolded(p[1], 'b') || !IsLetterFolded(p[2], 'r'))
        return 0;
    if (p[3] == '>') return 4;
    if (left >= 5 && p[3] == '/' && p[4] == '>') return 5;
    return 0;
}

inline bool IsParagraphEnd(const char* p, const char* end) {
    return end - p >= 4 && p[0] == '<' && p[1] == '/' && IsLetterFolded(p[2], 'p') && p[3] == '>';
}

// Copies `length` bytes. The copies between two tags or two entities are
// short: they move whole vectors while the source has that many bytes left
// (the destination keeps kSlack spare bytes for the overshoot), which beats
// a call for each.
inline char* CopyBytes(char* out, const char* from, std::size_t length, const char* inEnd) {
#if defined(__AVX2__)
    if (length <= 64 && inEnd - from >= 64) {
        // Most copies: one fixed move, no loop to mispredict.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)));
        return out + length;
    }
    if (length <= 256 &&
        static_cast<std::size_t>(inEnd - from) >= ((length + 31) & ~std::size_t{31})) {
        for (std::size_t k = 0; k < length; k += 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + k)));
        }
        return out + length;
    }
#elif defined(__SSE2__)
    if (length <= 128 &&
        static_cast<std::size_t>(inEnd - from) >= ((length + 15) & ~std::size_t{15})) {
        for (std::size_t k = 0; k < length; k += 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        }
        return out + length;
    }
#endif
    std::memcpy(out, from, length);
    return out + length;
}

// Bits of `mask` at or after `cursor`, for the block that starts at `base`
// (cursor < base + 64).
inline std::uint64_t BitsFrom(std::uint64_t mask, std::size_t base, std::size_t cursor) {
    return cursor > base ? mask & ~((std::uint64_t{1} << (cursor - base)) - 1) : mask;
}

// Bit i of the result is the parity of bits 0..i of x.
inline std::uint64_t PrefixXor(std::uint64_t x) {
#if defined(__PCLMUL__)
    // Carry-less multiplication by all ones sums every lower bit into each.
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
#endif
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// Bit i set where byte i of a 64-byte block is the first or the second of
// two bytes looked for.
struct BlockMasks {
    std::uint64_t first;
    std::uint64_t second;
};

// What one 64-byte block holds for rules 3 to 5: bit i stands for byte i.
struct TagMasks {
    std::uint64_t lt;  // '<'
    std::uint64_t gt;  // '>'
    // '<' that may start a "<br>", "<br/>", "</p>" or "<>", the tags whose
    // handling depends on more than the '<' and '>' around them: every such
    // '<' and maybe some more, as a build looks two or three bytes on.
    std::uint64_t special;
};

// The masks of a block from the masks of its bytes at offsets 0, 1 and 2.
inline TagMasks CombineTagMasks(std::uint64_t lt, std::uint64_t gt, std::uint64_t b1,
                                std::uint64_t slash1, std::uint64_t gt1, std::uint64_t r2,
                                std::uint64_t p2) {
    return {lt, gt, lt & ((b1 & r2) | (slash1 & p2) | gt1)};
}

// The portable way: bytes at offsets 0 to 2 of each position, one at a time
// or 16 at a time with SSE2.
struct PortableIsa {
    static TagMasks TagMasksOf(const char* p) {
        std::uint64_t m[7] = {};
#if defined(__SSE2__)
        const __m128i fold = _mm_set1_epi8(0x20);
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i gt = _mm_set1_epi8('>');
        const __m128i slash = _mm_set1_epi8('/');
        const __m128i b = _mm_set1_epi8('b');
        const __m128i r = _mm_set1_epi8('r');
        const __m128i pp = _mm_set1_epi8('p');
        for (int k = 0; k < 4; ++k) {
            const char* q = p + 16 * k;
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
            const __m128i f1 = _mm_or_si128(v1, fold);
            const __m128i f2 = _mm_or_si128(v2, fold);
            const __m128i cmp[7] = {
                _mm_cmpeq_epi8(v0, lt),    _mm_cmpeq_epi8(v0, gt), _mm_cmpeq_epi8(f1, b),
                _mm_cmpeq_epi8(v1, slash), _mm_cmpeq_epi8(v1, gt), _mm_cmpeq_epi8(f2, r),
                _mm_cmpeq_epi8(f2, pp),
            };
            for (int j = 0; j < 7; ++j) {
                m[j] |= static_cast<std::uint64_t>(
                            static_cast<std::uint16_t>(_mm_movemask_epi8(cmp[j])))
                        << (16 * k);
            }
        }
#else
        for (int i = 0; i < 64; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (p[i] == '<') m[0] |= bit;
            if (p[i] == '>') m[1] |= bit;
            if (IsLetterFolded(p[i + 1], 'b')) m[2] |= bit;
            if (p[i + 1] == '/') m[3] |= bit;
            if (p[i + 1] == '>') m[4] |= bit;
            if (IsLetterFolded(p[i + 2], 'r')) m[5] |= bit;
            if (IsLetterFolded(p[i + 2], 'p')) m[6] |= bit;
        }
#endif
        return CombineTagMasks(m[0], m[1], m[2], m[3], m[4], m[5], m[6]);
    }

    // Bit i set where byte i equals `a` (first) or `b` (second).
    static BlockMasks TwoMasks(const char* p, char a, char b) {
        BlockMasks masks{0, 0};
#if defined(__SSE2__)
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            masks.first |= static_cast<std::uint64_t>(
                               static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va))))
                           << (16 * k);
            masks.second |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(
                                _mm_movemask_epi8(_mm_cmpeq_epi8(v, vb))))
                            << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i) {
            masks.first |= static_cast<std::uint64_t>(p[i] == a) << i;
            masks.second |= static_cast<std::uint64_t>(p[i] == b) << i;
        }
#endif
        return masks;
    }

    // Bit i set where byte i is white space (space, tab, LF, VT, FF, CR).
    static std::uint64_t SpaceMask(const char* p) {
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i space = _mm_set1_epi8(' ');
        const __m128i tab = _mm_set1_epi8('\t');
        const __m128i four = _mm_set1_epi8(4);
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            // '\t' to '\r' are the bytes whose distance above '\t' is at most 4.
            const __m128i fromTab = _mm_sub_epi8(v, tab);
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, space),
                                             _mm_cmpeq_epi8(_mm_min_epu8(fromTab, four), fromTab));
            mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hit)))
                    << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            mask |= static_cast<std::uint64_t>(c == ' ' || (c >= '\t' && c <= '\r')) << i;
        }
#endif
        return mask;
    }

    // Bit i set where byte i is '<' and bytes i + 1 and i + 2 fold to
    // `lower1` and `lower2`.
    static std::uint64_t TagStartMask(const char* p, char lower1, char lower2) {
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i lt = _mm_set1_epi8('<');
        const __m128i fold = _mm_set1_epi8(0x20);
        const __m128i c1 = _mm_set1_epi8(lower1);
        const __m128i c2 = _mm_set1_epi8(lower2);
        for (int k = 0; k < 4; ++k) {
            const char* q = p + 16 * k;
            const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
            const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
            const __m128i hit = _mm_and_si128(
                _mm_cmpeq_epi8(v0, lt), _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v1, fold), c1),
                                                      _mm_cmpeq_epi8(_mm_or_si128(v2, fold), c2)));
            mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hit)))
                    << (16 * k);
        }
#else
        for (int i = 0; i < 64; ++i) {
            mask |= static_cast<std::uint64_t>(p[i] == '<' && IsLetterFolded(p[i + 1], lower1) &&
                                               IsLetterFolded(p[i + 2], lower2))
                    << i;
        }
#endif
        return mask;
    }

    // Appends the bytes of the block at p whose bits are set in `kept`.
    static char* Pack(char* out, const char* p, std::uint64_t kept) {
        while (kept != 0) {
            const int start = __builtin_ctzll(kept);
            const std::uint64_t rest = ~(kept >> start);
            const int length = rest == 0 ? 64 - start : __builtin_ctzll(rest);
            std::memcpy(out, p + start, static_cast<std::size_t>(length));
            out += length;
            if (start + length >= 64) break;
            kept &= ~std::uint64_t{0} << (start + length);
        }
        return out;
    }
};

// Byte-for-byte equality of p[0, length) with `lower`, ASCII letters in any
// case.
inline bool EqualsFolded(const char* p, const char* lower, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lower[i]) return false;
    }
    return true;
}

// Kernels::findTag (with kStopAtZero). The filter looks at the first three
// bytes for 64 positions at once, so ordinary tags ("<span", "<a") are
// passed over without a look at each one. With kStopAtZero, a zero byte
// before the first occurrence is returned instead: the search then also
// finds where the text ends, with no scan of its own.
template <typename Isa, bool kStopAtZero>
const char* FindTagIn(const char* p, const char* end, const char* lowerNeedle, std::size_t length) {
    const char needle1 = lowerNeedle[1];
    const char needle2 = lowerNeedle[2];
    while (end - p >= 64 + 2) {
        std::uint64_t mask = Isa::TagStartMask(p, needle1, needle2);
        if constexpr (kStopAtZero) mask |= Isa::TwoMasks(p, '\0', '\0').first;
        while (mask != 0) {
            const char* candidate = p + __builtin_ctzll(mask);
            if (kStopAtZero && *candidate == '\0') return candidate;
            if (static_cast<std::size_t>(end - candidate) >= length &&
                EqualsFolded(candidate, lowerNeedle, length)) {
                return candidate;
            }
            mask &= mask - 1;
        }
        p += 64;
    }
    for (; p < end; ++p) {
        if (kStopAtZero && *p == '\0') return p;
        if (*p == '<' && static_cast<std::size_t>(end - p) >= length &&
            EqualsFolded(p, lowerNeedle, length))
            return p;
    }
    return end;
}

// Kernels::findTagOrOther: one scan where two would look for the two tags.
template <typename Isa>
const char* FindTagOrOtherIn(const char* p, const char* end, const char* lowerNeedle,
                             std::size_t length, const char* lowerOther, std::size_t otherLength,
                             const char** firstOther) {
    auto isOther = [&](const char* candidate) {
        return static_cast<std::size_t>(end - candidate) >= otherLength &&
               EqualsFolded(candidate, lowerOther, otherLength);
    };
    // In locals: the store through firstOther could otherwise change them,
    // for all the compiler knows, and they would be read again for every
    // block.
    const char needle1 = lowerNeedle[1];
    const char needle2 = lowerNeedle[2];
    const char other1 = lowerOther[1];
    const char other2 = lowerOther[2];
    while (*firstOther == nullptr && end - p >= 64 + 2) {
        // Two blocks at a time while neither holds anything, as nearly all
        // do: one branch for both.
        if (end - p >= 128 + 2 &&
            (Isa::TagStartMask(p, needle1, needle2) | Isa::TagStartMask(p, other1, other2) |
             Isa::TwoMasks(p, '\0', '\0').first | Isa::TagStartMask(p + 64, needle1, needle2) |
             Isa::TagStartMask(p + 64, other1, other2) | Isa::TwoMasks(p + 64, '\0', '\0').first) ==
                0) {
            p += 128;
            continue;
        }
        const std::uint64_t needles = Isa::TagStartMask(p, needle1, needle2);
        const std::uint64_t others = Isa::TagStartMask(p, other1, other2);
        const std::uint64_t zeros = Isa::TwoMasks(p, '\0', '\0').first;
        for (std::uint64_t mask = needles | others | zeros; mask != 0; mask &= mask - 1) {
            const int at = __builtin_ctzll(mask);
            const char* candidate = p + at;
            if (((zeros >> at) & 1) != 0) return candidate;
            if (((needles >> at) & 1) != 0) {
                if (static_cast<std::size_t>(end - candidate) >= length &&
                    EqualsFolded(candidate, lowerNeedle, length)) {
                    return candidate;
                }
            } else if (*firstOther == nullptr && isOther(candidate)) {
                *firstOther = candidate;
            }
        }
        p += 64;
    }
    if (*firstOther != nullptr) return FindTagIn<Isa, true>(p, end, lowerNeedle, length);
    for (; p < end; ++p) {
        if (*p == '\0') return p;
        if (*p != '<') continue;
        if (static_cast<std::size_t>(end - p) >= length && EqualsFolded(p, lowerNeedle, length))
            return p;
        if (*firstOther == nullptr && isOther(p)) *firstOther = p;
    }
    return end;
}

// The rest of a text in which no tag can end any more: only rule 3's line
// breaks remain to be made.
template <typename Isa>
char* CopyWithBreaks(const char* p, const char* end, char* out) {
    for (;;) {
        const char* next = FindTagIn<Isa, false>(p, end, "<br", 3);
        out = CopyBytes(out, p, static_cast<std::size_t>(next - p), end);
        if (next == end) return out;
        p = next;
        if (std::size_t n = BreakTagLength(p, end)) {
            *out++ = '\r';
            *out++ = '\n';
            p += n;
        } else {
            *out++ = *p++;
        }
    }
}

// The "<br>", "<br/>" and "</p>" of a block, for the loop of plain blocks.
struct LineBreakTags {
    std::uint64_t br;            // the '<' of each "<br>" and "<br/>"
    std::uint64_t brBytes;       // every byte of them
    std::uint64_t paragraphEnd;  // the '<' of each "</p>"
};

// Sorts the special '<' of the block at p (which can be read 8 bytes past
// its end) into `tags`; the rest start ordinary tags. False for a block the
// masks cannot settle: one holding "<>", or a line-break tag that reaches
// into the next block.
inline bool ClassifySpecials(const char* p, std::uint64_t special, LineBreakTags& tags) {
    // Little-endian words of the tags, letters in small case.
    constexpr std::uint64_t kBr4 = 0x3E72623C;           // "<br>"
    constexpr std::uint64_t kBr5 = 0x3E2F72623CULL;      // "<br/>"
    constexpr std::uint64_t kParagraphEnd = 0x3E702F3C;  // "</p>"
    constexpr std::uint64_t kEmpty = 0x3E3C;             // "<>"
    bool settled = true;
    do {
        const int i = __builtin_ctzll(special);
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        // Case folded where a letter is looked for: bytes 1 and 2 for
        // "<br", byte 2 only for "</p" (folding byte 1 would make 0x0F a
        // '/').
        const std::uint64_t brWord = word | 0x202000;
        const std::uint64_t pWord = word | 0x200000;
        const std::uint64_t bit = std::uint64_t{1} << i;
        const bool br4 = (brWord & 0xFFFFFFFF) == kBr4;
        const bool br5 = (brWord & 0xFFFFFFFFFFULL) == kBr5;
        const bool paragraphEnd = (pWord & 0xFFFFFFFF) == kParagraphEnd;
        const bool empty = (word & 0xFFFF) == kEmpty;
        tags.br |= (br4 || br5) ? bit : 0;
        tags.brBytes |= br4 ? bit * 0xF : br5 ? bit * 0x1F : 0;
        tags.paragraphEnd |= paragraphEnd ? bit : 0;
        // A tag must end in the block; after "</p>" the CR LF goes at
        // byte i + 4, which must lie in it too.
        settled &= !empty && !(br4 && i > 60) && !(br5 && i > 59) && !(paragraphEnd && i > 59);
        special &= special - 1;
    } while (special != 0);
    return settled;
}

// Rule 5 over one block, given the block's '<' and '>' and whether a tag
// is open before it (all ones or zero). Outside a tag a '<' opens one and a
// '>' is text; inside, a '<' is part of the tag and a '>' closes it. So
// after each byte a tag is open exactly when the last '<' or '>' up to it
// is a '<': a carry that starts at each '<' and runs up to the next '>'.
// ("<>" is the exception, and is not given here: outside a tag, neither of
// its bytes starts or ends one.)
struct TagSpans {
    std::uint64_t inside;   // bytes after which a tag is open
    std::uint64_t closing;  // the '>' that close tags
    std::uint64_t opening;  // the '<' that open tags
};

inline TagSpans TagSpansOf(std::uint64_t lt, std::uint64_t gt, std::uint64_t inTagMask) {
    const std::uint64_t carryIn = inTagMask & 1;
    const std::uint64_t notGt = ~gt;
    // Bit i of `carries` is the carry into bit i of the sum: set from a '<'
    // (or an open tag before the block) up to and including the next '>'.
    const std::uint64_t carries = notGt ^ lt ^ (notGt + lt + carryIn);
    const std::uint64_t inside = (lt | carries) & notGt;
    const std::uint64_t before = (inside << 1) | carryIn;
    return {inside, gt & before, lt & ~before};
}

// Rules 3, 4 and 5 in one pass.
//
// Rules 3 and 4 run before 5 on every position, inside tags too, so rule 5
// sees "<br>" and "<br/>" already turned into CR LF (their '>' is gone and
// does not end an enclosing tag) and a CR LF behind every "</p>" (its '>'
// does end an enclosing tag, and the CR LF behind it stays).
//
// The scan walks 64-byte blocks, and settles nearly all of them by masks
// alone: the bytes inside tags come from one carry per block (TagSpansOf),
// the "<br>", "<br/>" and "</p>" of the block are taken out of its '<' and
// '>' and leave their CR LF where they stood, and the kept bytes are packed
// out with no branch per tag. The few blocks that masks cannot settle (a
// "<>", or a line-break tag cut by the block's end) take a second way: there,
// between two '<' that may start a "<br", "</p" or "<>", the bytes inside
// tags are the prefix parity of the '<' and '>' masks while those strictly
// alternate, each such '<' is settled on its own, and where the alternation
// fails (a '>' in the text, a '<' inside a tag) the block is taken one tag
// at a time.
template <typename Isa>
char* StripTagsIn(const char* const s, const std::size_t n, char* out, const char* const next,
                  const std::size_t nextSize) {
    const char* const end = s + n;
    std::size_t cursor = 0;  // first byte not yet copied or consumed
    bool inTag = false;
    std::size_t tagStart = 0;
    // A block taken one tag at a time leaves a "<br/>" or "</p>" that ends
    // in the next block to the same way there.
    bool specialCarried = false;
    // Blocks that the loop of plain blocks can read whole: the masks look up
    // to three bytes ahead, and a special '<' is read as eight bytes.
    const std::size_t lastWholeBase = n >= 64 + 8 ? n - (64 + 8) : 0;
    for (std::size_t base = 0; base < n; base += 64) {
        if (cursor >= base + 64) continue;
        TagMasks masks;
        bool masksKnown = false;
        if (!specialCarried && cursor <= base && n >= 64 + 8 && base <= lastWholeBase) {
            // Most blocks hold no "<>", and their "<br>", "<br/>" and "</p>"
            // lie wholly inside them: they are settled here by masks, the
            // state kept as a mask too.
            out = CopyBytes(out, s + cursor, base - cursor, end);
            std::uint64_t inTagMask = inTag ? ~std::uint64_t{0} : std::uint64_t{0};
            std::uint64_t openings = 0;  // the opening '<' of the last block with one
            std::size_t openingsBase = 0;
            for (; base <= lastWholeBase; base += 64) {
                // One line of the next text for each block of this one.
                if (base < nextSize) __builtin_prefetch(next + base, 0, 2);
                masks = Isa::TagMasksOf(s + base);
                std::uint64_t lt = masks.lt;
                TagSpans tags;
                if (masks.special == 0) {
                    tags = TagSpansOf(lt, masks.gt, inTagMask);
                    out = Isa::Pack(out, s + base, ~(tags.inside | tags.closing));
                } else {
                    LineBreakTags breaks{};
                    bool settled;
                    if constexpr (requires { Isa::ClassifySpecials(s, masks.special, breaks); }) {
                        settled = Isa::ClassifySpecials(s + base, masks.special, breaks);
                    } else {
                        settled = ClassifySpecials(s + base, masks.special, breaks);
                    }
                    if (!settled) break;
                    // Rule 3 has made each "<br>" a line break before rule 5
                    // runs: its '<' and '>' are no tag's.
                    lt &= ~breaks.br;
                    tags = TagSpansOf(lt, masks.gt & ~breaks.brBytes, inTagMask);
                    const std::uint64_t kept = ~(tags.inside | tags.closing | breaks.brBytes);
                    // CR LF goes where a "<br>" outside a tag stood (inside
                    // one it is part of the tag) and after every "</p>". Both
                    // at one place cannot be told apart in a mask: such blocks
                    // take the way below.
                    const std::uint64_t brOutside = breaks.br & ~tags.inside;
                    const std::uint64_t afterParagraph = breaks.paragraphEnd << 4;
                    if ((brOutside & afterParagraph) != 0) break;
                    std::uint64_t inserts = brOutside | afterParagraph;
                    std::uint64_t done = 0;
                    while (inserts != 0) {
                        const std::uint64_t below =
                            (std::uint64_t{1} << __builtin_ctzll(inserts)) - 1;
                        out = Isa::Pack(out, s + base, kept & below & ~done);
                        out[0] = '\r';
                        out[1] = '\n';
                        out += 2;
                        done = below;
                        inserts &= inserts - 1;
                    }
                    out = Isa::Pack(out, s + base, kept & ~done);
                }
                inTagMask =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(tags.inside) >> 63);
                // The last block with an opening '<', kept without a branch
                // (whether a block has one is hard to predict).
                const std::uint64_t opens =
                    std::uint64_t{0} - static_cast<std::uint64_t>(tags.opening != 0);
                openings = (tags.opening & opens) | (openings & ~opens);
                openingsBase = (base & opens) | (openingsBase & ~opens);
            }
            // Where the text so far ends inside a tag, the last opening '<'
            // opened it.
            if (openings != 0)
                tagStart = openingsBase + 63 - static_cast<std::size_t>(__builtin_clzll(openings));
            inTag = inTagMask != 0;
            cursor = base;
            masksKnown = base <= lastWholeBase;
            if (base >= n) break;
        }
        const std::size_t available = n - base;
        // The block's bytes; the last blocks are read from a zero-padded
        // copy, as the masks look up to three bytes ahead and packing reads
        // 64.
        const char* bytes = s + base;
        alignas(64) char padded[128];
        std::uint64_t valid = ~std::uint64_t{0};
        if (available < 64 + 3) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, s + base, available);
            bytes = padded;
            if (available < 64) valid = (std::uint64_t{1} << available) - 1;
        }
        if (!masksKnown) masks = Isa::TagMasksOf(bytes);
        bool byMasks = !specialCarried;
        while (byMasks && cursor < base + 64) {
            const std::uint64_t live = BitsFrom(valid, base, cursor);
            const std::uint64_t special = masks.special & live;
            // The stretch up to the next special '<'.
            const std::uint64_t stretch = special == 0 ? live : live & ((special & -special) - 1);
            const std::uint64_t lt = masks.lt & stretch;
            const std::uint64_t gt = masks.gt & stretch;
            const std::uint64_t events = lt | gt;
            const std::uint64_t inside =
                PrefixXor(events) ^ (inTag ? ~std::uint64_t{0} : std::uint64_t{0});
            const std::uint64_t before = inside ^ events;  // state before each byte
            if (((lt & before) | (gt & ~before)) != 0) {
                byMasks = false;
                break;
            }
            if (cursor < base) {
                // Text left over from the block before, taken one tag at a
                // time.
                out = CopyBytes(out, s + cursor, base - cursor, end);
            }
            out = Isa::Pack(out, bytes, stretch & ~(inside | gt));
            if ((__builtin_popcountll(events) & 1) != 0) inTag = !inTag;
            if (inTag && lt != 0)
                tagStart = base + 63 - static_cast<std::size_t>(__builtin_clzll(lt));
            if (special == 0) {
                cursor = base + 64;
                break;
            }
            const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(special));
            const char* p = s + i;
            if (!inTag) {
                std::size_t length = 0;
                if ((length = BreakTagLength(p, end)) != 0 || IsParagraphEnd(p, end)) {
                    *out++ = '\r';
                    *out++ = '\n';
                    cursor = i + (length != 0 ? length : 4);
                } else if (i + 1 == n || p[1] == '>') {
                    // "<>" or a '<' that ends the text: no tag starts here.
                    *out++ = '<';
                    cursor = i + 1;
                } else {
                    inTag = true;
                    tagStart = i;
                    cursor = i + 1;
                }
            } else if (std::size_t length = BreakTagLength(p, end)) {
                // Rule 3 takes the "<br>" inside the tag; the tag goes on.
                cursor = i + length;
            } else if (IsParagraphEnd(p, end)) {
                // The '>' of "</p>" ends the tag; the CR LF stays.
                *out++ = '\r';
                *out++ = '\n';
                inTag = false;
                cursor = i + 4;
            } else {
                cursor = i + 1;  // a '<' inside the tag
            }
        }
        if (byMasks) {
            specialCarried = false;
            continue;
        }
        specialCarried = (masks.special >> 60) != 0;
        for (;;) {
            if (cursor >= base + 64) break;
            if (!inTag) {
                const std::uint64_t lts = BitsFrom(masks.lt, base, cursor);
                if (lts == 0) break;
                const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(lts));
                out = CopyBytes(out, s + cursor, i - cursor, end);
                const char* p = s + i;
                // Most tags start with a letter other than b: one look at
                // the next byte settles them.
                const char next = i + 1 < n ? p[1] : '>';
                const bool mayBreak = (next | 0x20) == 'b' || next == '/';
                std::size_t length = 0;
                if (mayBreak && (length = BreakTagLength(p, end)) != 0) {
                    *out++ = '\r';
                    *out++ = '\n';
                    cursor = i + length;
                } else if (mayBreak && IsParagraphEnd(p, end)) {
                    *out++ = '\r';
                    *out++ = '\n';
                    cursor = i + 4;
                } else if (next == '>') {
                    // "<>" or a '<' that ends the text: no tag starts here.
                    *out++ = '<';
                    cursor = i + 1;
                } else {
                    inTag = true;
                    tagStart = i;
                    cursor = i + 1;
                }
            } else {
                const std::uint64_t gts = BitsFrom(masks.gt, base, cursor);
                if (gts == 0) {
                    cursor = base + 64;
                    break;
                }
                const std::size_t j = base + static_cast<std::size_t>(__builtin_ctzll(gts));
                cursor = j + 1;
                // Only a tag that ends in "r>", "/>" or "p>" can hold the
                // end of a "<br>", "<br/>" or "</p>".
                const char last = static_cast<char>(s[j - 1] | 0x20);
                if (last == 'r' || last == '/' || last == 'p') {
                    // A '>' of a "<br>" or "<br/>" inside the tag was taken
                    // by rule 3; the tag goes on.
                    if ((j >= tagStart + 4 && BreakTagLength(s + j - 3, end) == 4) ||
                        (j >= tagStart + 5 && BreakTagLength(s + j - 4, end) == 5)) {
                        continue;
                    }
                    if (j >= tagStart + 4 && IsParagraphEnd(s + j - 3, end)) {
                        *out++ = '\r';
                        *out++ = '\n';
                    }
                }
                inTag = false;
            }
        }
    }
    if (inTag) {
        // No '>' that survives rule 3 follows this '<', so rule 5 matches
        // nothing more. (A "</p>" cannot be left: its '>' would have ended
        // the tag.)
        return CopyWithBreaks<Isa>(s + tagStart, end, out);
    }
    if (cursor < n) out = CopyBytes(out, s + cursor, n - cursor, end);
    return out;
}

constexpr bool IsSpace(unsigned char c) {
    // The white-space class of the chain: space, tab, LF, VT, FF, CR. The
    // no-break space (0xA0) and the ideographic space (A1 A1) are not in it.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <std::size_t N>
bool StartsWith(const char* p, const char* end, const char (&literal)[N]) {
    return static_cast<std::size_t>(end - p) >= N - 1 && std::memcmp(p, literal, N - 1) == 0;
}

// "&nbsp;" or "&#160;" at p: rule 6 makes them a space before rule 7 runs.
inline bool IsNoBreakSpaceEntity(const char* p, const char* end) {
    return end - p >= 6 && p[0] == '&' &&
           (std::memcmp(p + 1, "nbsp;", 5) == 0 || std::memcmp(p + 1, "#160;", 5) == 0);
}

// Decodes the entity (if any) at the '&' at p into `out` and returns the
// position after what it consumed.
inline const char* DecodeEntity(const char* p, const char* end, char*& out) {
    if (IsNoBreakSpaceEntity(p, end)) {
        *out++ = ' ';
        return p + 6;
    }
    if (StartsWith(p, end, "&lt;")) {
        *out++ = '<';
        return p + 4;
    }
    if (StartsWith(p, end, "&#60;")) {
        *out++ = '<';
        return p + 5;
    }
    if (StartsWith(p, end, "&gt;")) {
        *out++ = '>';
        return p + 4;
    }
    if (StartsWith(p, end, "&#62;")) {
        *out++ = '>';
        return p + 5;
    }
    if (StartsWith(p, end, "&quot;")) {
        *out++ = '"';
        return p + 6;
    }
    if (StartsWith(p, end, "&#34;")) {
        *out++ = '"';
        return p + 5;
    }
    if (StartsWith(p, end, "&amp;") || StartsWith(p, end, "&#38;")) {
        p += 5;
        if (StartsWith(p, end, "laquo;") || StartsWith(p, end, "raquo;")) {
            *out++ = '?';
            return p + 6;
        }
        *out++ = '&';
        return p;
    }
    if (StartsWith(p, end, "&laquo;") || StartsWith(p, end, "&raquo;")) {
        *out++ = '?';
        return p + 7;
    }
    *out++ = '&';
    return p + 1;
}

// Rules 6 to 13 in one pass over the text after rule 5.
//
// Rule 7 turns every maximal whitespace run that holds a line feed into one
// empty line. Runs are handled at their line feeds: the whitespace already
// written before it is taken back, the whitespace after it (and any "&nbsp;"
// that rule 6 has turned into a space) is skipped.
//
// The entity rules can be decided at each '&' in one pass: every entity
// pattern holds a single '&', at its start, so their matches never overlap
// and rules 6 and 8 to 11 match exactly where their text stands. The one
// interaction is that rule 11 makes a new '&', which rules 12 and 13 (and no
// earlier rule) can then match: "&amp;laquo;" gives "?".
//
template <typename Isa>
char* DecodeEntitiesAndBreaksIn(const char* const s, const std::size_t n, char* const outStart) {
    const char* const end = s + n;
    char* out = outStart;
    std::size_t cursor = 0;  // first byte not yet copied or consumed
    for (std::size_t base = 0; base < n; base += 64) {
        BlockMasks masks;
        std::uint64_t spaces;
        bool masksKnown = false;
        if (cursor <= base && n - base >= 64) {
            // Most blocks hold no '&', and the white-space runs of their line
            // feeds end inside them: such blocks are settled here from
            // their masks, run by run.
            out = CopyBytes(out, s + cursor, base - cursor, end);
            for (; n - base >= 64; base += 64) {
                masks = Isa::TwoMasks(s + base, '&', '\n');
                spaces = Isa::SpaceMask(s + base);
                if (masks.first != 0) break;
                const char* const block = s + base;
                // From the first line feed of each run to the run's end: a
                // line feed's carry runs through the white space above it.
                const std::uint64_t lineFeeds = masks.second;
                std::uint64_t runs =
                    (((spaces + lineFeeds) ^ spaces ^ lineFeeds) | lineFeeds) & spaces;
                if ((runs >> 63) != 0) break;  // a run goes on in the next block
                std::size_t done = 0;          // bytes of the block copied or consumed
                while (runs != 0) {
                    const std::size_t firstLineFeed =
                        static_cast<std::size_t>(__builtin_ctzll(runs));
                    const std::uint64_t words = ~spaces & ((std::uint64_t{1} << firstLineFeed) - 1);
                    const std::size_t runStart =
                        words != 0 ? 64 - static_cast<std::size_t>(__builtin_clzll(words)) : 0;
                    const std::size_t runEnd =
                        firstLineFeed +
                        static_cast<std::size_t>(__builtin_ctzll(~spaces >> firstLineFeed));
                    out = CopyBytes(out, block + done, runStart - done, end);
                    if (runStart == 0) {
                        // The run began in the text before, already written.
                        while (out > outStart && IsSpace(static_cast<unsigned char>(out[-1])))
                            --out;
                    }
                    std::memcpy(out, "\r\n\r\n", 4);
                    out += 4;
                    done = runEnd;
                    runs &= ~std::uint64_t{0} << runEnd;
                }
                out = CopyBytes(out, block + done, 64 - done, end);
            }
            cursor = base;
            if (base >= n) break;
            masksKnown = n - base >= 64;
        }
        // White space of the block, for the line-feed runs: zero bytes pad
        // the last block, so a run found by it stops at the end of the text.
        if (masksKnown) {
            // Masks of the block that the loop above stopped at.
        } else if (n - base >= 64) {
            masks = Isa::TwoMasks(s + base, '&', '\n');
            spaces = Isa::SpaceMask(s + base);
        } else {
            char padded[64] = {};
            std::memcpy(padded, s + base, n - base);
            masks = Isa::TwoMasks(padded, '&', '\n');
            spaces = Isa::SpaceMask(padded);
        }
        const std::uint64_t special = masks.first | masks.second;
        for (;;) {
            if (cursor >= base + 64) break;
            const std::uint64_t bits = BitsFrom(special, base, cursor);
            if (bits == 0) break;
            const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(bits));
            const char* p = s + i;
            if (*p == '\n') {
                // The white space before the line feed is not copied. It is
                // looked for in the input: reading back what was just
                // written with vector stores would stall. Only when all of
                // the text since the last event is white space can the run
                // reach back into the output.
                // Within the block, the run starts after the last byte
                // before i that is not white space.
                const std::uint64_t words = ~spaces & ((std::uint64_t{1} << (i - base)) - 1);
                std::size_t runStart =
                    base + 64 - static_cast<std::size_t>(__builtin_clzll(words | 1));
                if (words == 0) {
                    // The run reaches back into the block before.
                    runStart = base;
                    while (runStart > cursor &&
                           IsSpace(static_cast<unsigned char>(s[runStart - 1])))
                        --runStart;
                }
                if (runStart < cursor) runStart = cursor;
                out = CopyBytes(out, s + cursor, runStart - cursor, end);
                if (runStart == cursor) {
                    while (out > outStart && IsSpace(static_cast<unsigned char>(out[-1])))
                        --out;
                }
                ++p;
                // The run goes on over white space (found by the block's
                // mask, then 64 bytes at a time) and over "&nbsp;" and
                // "&#160;".
                for (;;) {
                    const std::size_t at = static_cast<std::size_t>(p - s);
                    if (at < base + 64) {
                        const std::uint64_t rest = ~spaces >> (at - base);
                        if (rest != 0) {
                            p += __builtin_ctzll(rest);
                            if (!IsNoBreakSpaceEntity(p, end)) break;
                            p += 6;
                            continue;
                        }
                        p = s + base + 64;
                    }
                    if (end - p >= 64) {
                        const std::uint64_t spaces = Isa::SpaceMask(p);
                        if (spaces == ~std::uint64_t{0}) {
                            p += 64;
                            continue;
                        }
                        p += __builtin_ctzll(~spaces);
                    } else {
                        while (p < end && IsSpace(static_cast<unsigned char>(*p)))
                            ++p;
                    }
                    if (!IsNoBreakSpaceEntity(p, end)) break;
                    p += 6;
                }
                std::memcpy(out, "\r\n\r\n", 4);
                out += 4;
            } else {
                out = CopyBytes(out, s + cursor, i - cursor, end);
                p = DecodeEntity(p, end, out);
            }
            cursor = static_cast<std::size_t>(p - s);
        }
    }
    if (cursor < n) out = CopyBytes(out, s + cursor, n - cursor, end);
    return out;
}

template <typename Isa>
Kernels KernelsFor() {
    return {FindTagIn<Isa, true>, FindTagOrOtherIn<Isa>, StripTagsIn<Isa>,
            DecodeEntitiesAndBreaksIn<Isa>};
}

}  // namespace
}  // namespace qoril::convert::detail
