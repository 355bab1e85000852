// Finding the next byte that matters in a run of text, 16 bytes at a time.
// The readable converter spends most of its time skipping text and
// attribute values to the next "<", "&", quote or white space; SSE2 is
// always there on x86-64, and other processors take the plain loops, which
// give the same answers.
#pragma once

#include <cstddef>
#include <cstdint>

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
// short. The over-read is not instrumented; sanitizer builds keep this
// function out of line.
__attribute__((no_sanitize("address"))) inline __m128i LoadTail(const char* p, const char* end) {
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

// The end of a run of words that can be copied as they are: printable
// ASCII and single spaces between two bytes that are not white space or
// control characters. Stops at any other white space or control character,
// at a space that starts the run or has white space beside it, and at a
// byte of 0x80 or more (the caller checks the UTF-8 and may go on).
// `afterWord` says whether the byte before `p` belongs to the run.
inline const char* FindWordRunEnd(const char* p, const char* end, bool afterWord) {
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(0x21);
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bytes 0x00-0x20 (white space, controls).
        const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmplt_epi8(v, limit), _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)))));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, zero)));
        const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
        const unsigned nextLow = static_cast<unsigned char>(p[16]) <= 0x20 ? 1u : 0u;
        const unsigned word = ~low & 0xFFFFu;
        const unsigned wordBefore = ((word << 1) | (afterWord ? 1u : 0u)) & 0xFFFFu;
        const unsigned wordAfter = ((word >> 1) | ((nextLow ^ 1u) << 15)) & 0xFFFFu;
        const unsigned simpleSpaces = spaces & wordBefore & wordAfter;
        const unsigned stop = (low & ~simpleSpaces) | high;
        if (stop != 0) return scan_detail::FirstSetBit(p, stop);
        p += 16;
        afterWord = true;
    }
    if (p < end && end - p < 16) {
        // The byte after `end` is unknown: a space last in the block is not
        // taken as simple.
        const unsigned valid = scan_detail::TailBits(end - p);
        const __m128i v = scan_detail::LoadTail(p, end);
        const unsigned low = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmplt_epi8(v, limit), _mm_cmpgt_epi8(v, _mm_set1_epi8(-1)))));
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, zero)));
        const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space)));
        const unsigned word = ~low & valid;
        const unsigned wordBefore = ((word << 1) | (afterWord ? 1u : 0u)) & valid;
        const unsigned wordAfter = word >> 1;
        const unsigned stop = ((low & ~(spaces & wordBefore & wordAfter)) | high) & valid;
        return stop != 0 ? scan_detail::FirstSetBit(p, stop) : end;
    }
#endif
    for (; p < end; ++p) {
        const unsigned char b = static_cast<unsigned char>(*p);
        if (b > 0x20 && b < 0x80) {
            afterWord = true;
            continue;
        }
        if (b == ' ' && afterWord && p + 1 < end && static_cast<unsigned char>(p[1]) > 0x20) {
            afterWord = false;
            continue;
        }
        return p;
    }
    return p;
}

// The first LF, CR or byte of 0x80 or more in [p, end), or `end`.
inline const char* FindLineBreakOrNonAscii(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                         _mm_cmplt_epi8(v, zero));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return scan_detail::FirstSetBit(p, mask);
        p += 16;
    }
    if (p == end) return end;
    const __m128i v = scan_detail::LoadTail(p, end);
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                     _mm_cmplt_epi8(v, zero));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(hit)) & scan_detail::TailBits(end - p);
    return mask != 0 ? scan_detail::FirstSetBit(p, mask) : end;
#else
    return scan_detail::FindScalar(
        p, end, [](unsigned char x) { return x == '\n' || x == '\r' || x >= 0x80; });
#endif
}

// Where the data state must stop in [p, end): "<", NUL, or an "&" that may
// start a reference (one followed by a letter, a digit or "#", or the last
// byte, whose follower is not known yet). Any other "&" is plain text.
inline const char* FindDataStop(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i lower = _mm_or_si128(next, _mm_set1_epi8(0x20));
        const __m128i letter =
            _mm_cmplt_epi8(_mm_sub_epi8(lower, _mm_set1_epi8('a' - 128)), _mm_set1_epi8(-128 + 26));
        const __m128i digit =
            _mm_cmplt_epi8(_mm_sub_epi8(next, _mm_set1_epi8('0' - 128)), _mm_set1_epi8(-128 + 10));
        const __m128i startsReference =
            _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(next, _mm_set1_epi8('#')));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                      _mm_cmpeq_epi8(v, _mm_setzero_si128())),
                         _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), startsReference));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return scan_detail::FirstSetBit(p, mask);
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        const char c = *p;
        if (c == '<' || c == '\0') return p;
        if (c != '&') continue;
        if (p + 1 == end) return p;
        const char n = p[1];
        const bool reference =
            (n >= '0' && n <= '9') || ((n | 0x20) >= 'a' && (n | 0x20) <= 'z') || n == '#';
        if (reference) return p;
    }
    return p;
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
