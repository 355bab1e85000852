// Finding the next byte that matters in a run of text, 16 bytes at a time.
// The readable converter spends most of its time skipping text and
// attribute values to the next "<", "&", quote or white space; SSE2 is
// always there on x86-64, and other processors take the plain loops, which
// give the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qoril::convert {

namespace scan_detail {

template <typename Match>
inline const char* FindScalar(const char* p, const char* end, Match match) {
    while (p < end && !match(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

#if defined(__SSE2__)
inline const char* FirstSetBit(const char* base, unsigned mask) {
    return base + __builtin_ctz(mask);
}

// The last block, shorter than 16 bytes: read as 16 bytes when they lie in
// one page (the bytes past `end` are there to read, and the callers mask
// them off), copied otherwise. Text runs between tags are mostly that
// short. The over-read is not instrumented (the bytes past `end` may belong
// to another block, freed or written by another thread); sanitizer builds
// keep this function out of line.
__attribute__((no_sanitize("address", "thread"))) inline __m128i LoadTail(const char* p,
                                                                          const char* end) {
    if ((reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    alignas(16) char copy[16] = {};
    for (long i = 0; i < end - p; ++i)
        copy[i] = p[i];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
}

// Bits for the `n` bytes of a tail block (n < 16).
inline unsigned TailBits(long n) {
    return (1u << n) - 1u;
}

inline unsigned Bits(__m128i m) {
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// Where the UTF-8 in block `v` (bytes `valid`, those of 0x80 and more in
// `high`, followed by bytes `after1` and `after2`, zero when not there)
// stops being of the common kinds: characters of two bytes with leads
// C2-DF but not U+00A0, of three bytes with leads E1-EC, EE or EF. A bit
// for each lead whose character is broken or cut, each stray continuation
// byte and each other byte of 0x80 or more. `carried` is set to the
// number of continuation bytes of the block's last character that lie past
// it (0 to 2).
inline unsigned Utf8Stops(__m128i v, unsigned valid, unsigned high, unsigned after1,
                          unsigned after2, unsigned& carried) {
    const auto isContinuation = [](unsigned b) { return (b & 0xC0u) == 0x80u ? 1u : 0u; };
    // As signed bytes: 80-BF are -128..-65, C2-DF -62..-33, E0-EF -32..-17.
    const unsigned continuation = Bits(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))) & valid;
    const unsigned lead2 = Bits(_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)),
                                              _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))) &
                           valid;
    const unsigned lead3 =
        Bits(_mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xED))),
                              _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-32)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8(-16))))) &
        valid;
    const unsigned next = (continuation >> 1) | (isContinuation(after1) << 15);
    const unsigned second =
        (continuation >> 2) | (isContinuation(after1) << 14) | (isContinuation(after2) << 15);
    const unsigned nbsp = Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)))) & valid &
                          ((Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xA0)))) >> 1) |
                           (after1 == 0xA0 ? 1u << 15 : 0u));
    const unsigned brokenLead = (lead2 & ~next) | nbsp | (lead3 & ~(next & second));
    const unsigned expected = ((lead2 | lead3) << 1) | (lead3 << 2);
    carried = ((lead2 | lead3) >> 15) + ((lead3 >> 14) & 1u) + (lead3 >> 15);
    return brokenLead | (continuation & ~expected) | (high & ~(continuation | lead2 | lead3));
}
#endif

}  // namespace scan_detail

// The first of `a`, `b`, `c` in [p, end), or `end`.
inline const char* FindAnyOf3(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                         _mm_cmpeq_epi8(v, vc));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return scan_detail::FirstSetBit(p, mask);
        p += 16;
    }
    if (p == end) return end;
    const __m128i v = scan_detail::LoadTail(p, end);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                                     _mm_cmpeq_epi8(v, vc));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(hit)) & scan_detail::TailBits(end - p);
    return mask != 0 ? scan_detail::FirstSetBit(p, mask) : end;
#else
    return scan_detail::FindScalar(p, end, [=](unsigned char x) {
        return x == static_cast<unsigned char>(a) || x == static_cast<unsigned char>(b) ||
               x == static_cast<unsigned char>(c);
    });
#endif
}

// The first of `a`, `b`, `c`, `d` in [p, end), or `end`.
inline const char* FindAnyOf4(const char* p, const char* end, char a, char b, char c, char d) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    const __m128i vd = _mm_set1_epi8(d);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, vc), _mm_cmpeq_epi8(v, vd)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return scan_detail::FirstSetBit(p, mask);
        p += 16;
    }
#endif
    return scan_detail::FindScalar(p, end, [=](unsigned char x) {
        return x == static_cast<unsigned char>(a) || x == static_cast<unsigned char>(b) ||
               x == static_cast<unsigned char>(c) || x == static_cast<unsigned char>(d);
    });
}

// The first byte in [p, end) that is not printable ASCII other than the
// space: a control character, the space, or a byte of a non-ASCII
// character. Runs between such bytes are words the layout copies as they
// are.
inline const char* FindSpaceOrNonAscii(const char* p, const char* end) {
#if defined(__SSE2__)
    // As signed bytes, everything from 0x80 up is negative, so one compare
    // catches both the controls with the space and the non-ASCII bytes.
    const __m128i limit = _mm_set1_epi8(0x21);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, limit)));
        if (mask != 0) return scan_detail::FirstSetBit(p, mask);
        p += 16;
    }
#endif
    return scan_detail::FindScalar(p, end, [](unsigned char x) { return x <= 0x20 || x >= 0x80; });
}

// The end of a run of text that the layout can copy as it is, found 16
// bytes at a time: printable ASCII, the common UTF-8 characters of two and
// three bytes (leads C2-DF, E1-EC, EE and EF with their continuation
// bytes; U+00A0 left out), and then
// - in flowing text, single spaces between two bytes that are not white
//   space or control characters;
// - in preformatted text, every ASCII byte but LF and CR.
// Stops at anything else: other white space and control characters, a
// leading E0, ED or F0-F4 (whose second byte needs a closer look), a broken
// or cut character. The caller looks at the byte it stopped at and may go
// on. `afterWord` says whether the byte before `p` belongs to the run.
template <bool kPreformatted>
inline const char* FindTextRunEnd(const char* p, const char* end, bool afterWord) {
#if defined(__SSE2__)
    while (p < end) {
        const long n = end - p;
        const __m128i v = n >= 16 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                                  : scan_detail::LoadTail(p, end);
        const unsigned valid = n >= 16 ? 0xFFFFu : scan_detail::TailBits(n);
        const unsigned after1 = n > 16 ? static_cast<unsigned char>(p[16]) : 0u;
        unsigned stop = 0;
        unsigned carried = 0;  // continuation bytes of the last character past the block
        const unsigned high = scan_detail::Bits(v) & valid;
        if (high != 0) {
            const unsigned after2 = n > 17 ? static_cast<unsigned char>(p[17]) : 0u;
            stop = scan_detail::Utf8Stops(v, valid, high, after1, after2, carried);
        }
        if constexpr (kPreformatted) {
            stop |= scan_detail::Bits(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')))) &
                    valid;
        } else {
            // Bytes 00-20: white space and control characters.
            const unsigned low =
                scan_detail::Bits(_mm_andnot_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x20)),
                                                   _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)))) &
                valid;
            if (low != 0) {
                const unsigned spaces = scan_detail::Bits(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
                const unsigned word = ~low & valid;
                // A space before C2 (which may start U+00A0) is left to the
                // layout, which folds a space before U+00A0 into it.
                const unsigned c2 = high == 0 ? 0u
                                              : scan_detail::Bits(_mm_cmpeq_epi8(
                                                    v, _mm_set1_epi8(static_cast<char>(0xC2))));
                const unsigned wordBefore = (word << 1) | (afterWord ? 1u : 0u);
                const unsigned wordAfter =
                    ((word & ~c2) >> 1) | (after1 > 0x20 && after1 != 0xC2 ? 1u << 15 : 0u);
                stop |= low & ~(spaces & wordBefore & wordAfter);
            }
        }
        if (stop != 0) return scan_detail::FirstSetBit(p, stop);
        if (n <= 16) return end;
        p += 16 + carried;
        afterWord = true;
    }
    return p;
#else
    for (; p < end; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b >= 0x80) return p;  // the caller reads the character
        if (kPreformatted) {
            if (b == '\n' || b == '\r') return p;
            continue;
        }
        if (b > 0x20) {
            afterWord = true;
            continue;
        }
        if (b == ' ' && afterWord && p + 1 < end && static_cast<unsigned char>(p[1]) > 0x20 &&
            static_cast<unsigned char>(p[1]) != 0xC2) {
            afterWord = false;
            continue;
        }
        return p;
    }
    return p;
#endif
}

// Where the data state must stop in [p, end): "<", NUL, or an "&" that may
// start a reference (one followed by a letter, a digit or "#", or the last
// byte, whose follower is not known yet). Any other "&" is plain text.
// Blocks are searched for the three bytes alone; an "&", rare in text, has
// its follower looked at when it is found.
inline bool StartsReference(const char* ampersand, const char* end) {
    if (ampersand + 1 == end) return true;
    const char n = ampersand[1];
    return (n >= '0' && n <= '9') || ((n | 0x20) >= 'a' && (n | 0x20) <= 'z') || n == '#';
}

inline const char* FindDataStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, ampersand)),
                         _mm_cmpeq_epi8(v, zero))));
        for (; mask != 0; mask &= mask - 1) {
            const char* hit = scan_detail::FirstSetBit(p, mask);
            if (*hit != '&' || StartsReference(hit, end)) return hit;
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '<' || c == '\0' || (c == '&' && StartsReference(p, end))) return p;
    }
    return p;
}

// A tag or attribute name at `p`, read 16 bytes at once (all 16 must be
// there to read): returns how many bytes come before the first tab, LF,
// FF, CR, space, "/", ">" or `extra`, 16 when none does, and puts those
// bytes, ASCII capitals made small, into `words` in memory order with
// zeros after them. Names are mostly a few letters long, and one block
// reads them without a branch per letter.
inline unsigned ReadNameBlock(const char* p, char extra, std::uint64_t (&words)[2]) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto eq = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // Tab, LF, FF and CR are 09, 0A, 0C and 0D: 09-0D but not VT (0B).
    const __m128i control =
        _mm_andnot_si128(eq('\v'), _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('\t' - 1)),
                                                 _mm_cmplt_epi8(v, _mm_set1_epi8('\r' + 1))));
    const __m128i stops = _mm_or_si128(_mm_or_si128(control, eq(' ')),
                                       _mm_or_si128(_mm_or_si128(eq('/'), eq('>')), eq(extra)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    const unsigned length = mask != 0 ? static_cast<unsigned>(__builtin_ctz(mask)) : 16u;
    const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
    const __m128i lower = _mm_add_epi8(v, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
    const __m128i inName =
        _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)),
                       _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i name = _mm_and_si128(lower, inName);
    words[0] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(name));
    words[1] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(name, name)));
    return length;
#else
    unsigned length = 0;
    unsigned char bytes[16] = {};
    for (; length < 16; ++length) {
        const char c = p[length];
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>' ||
            c == extra)
            break;
        bytes[length] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    std::memcpy(words, bytes, sizeof bytes);
    return length;
#endif
}

// The first byte in [p, end) that is ASCII (below 0x80), or `end`.
inline const char* FindAscii(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(v)) ^ 0xFFFFu;
        if (mask != 0) return scan_detail::FirstSetBit(p, mask);
        p += 16;
    }
#endif
    return scan_detail::FindScalar(p, end, [](unsigned char x) { return x < 0x80; });
}

}  // namespace qoril::convert
