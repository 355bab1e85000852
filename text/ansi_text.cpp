#include "ansi_text.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qoril::text {

namespace {

template <bool kIgnoreCase>
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view needle) {
    if (pos + needle.size() > text.size()) return false;
    if constexpr (kIgnoreCase) {
        return EqualsIgnoreAsciiCase(text.substr(pos, needle.size()), needle);
    } else {
        return std::memcmp(text.data() + pos, needle.data(), needle.size()) == 0;
    }
}

// Bit i set where byte i of the 64 bytes at p is `c` (when `fold`, also
// where it is `c` with bit 0x20 set or cleared; `c` is then a small letter).
inline std::uint64_t ByteMask(const char* p, char c, bool fold) {
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi8(c);
    const __m128i bit = _mm_set1_epi8(fold ? 0x20 : 0);
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, bit), want))))
                << (16 * k);
    }
    return mask;
#else
    const unsigned char bit = fold ? 0x20 : 0;
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) {
        mask |= static_cast<std::uint64_t>((static_cast<unsigned char>(p[i]) | bit) ==
                                           static_cast<unsigned char>(c))
                << i;
    }
    return mask;
#endif
}

// Bit i set where byte i of the 64 bytes at p is in the lead range.
inline std::uint64_t LeadMask(const char* p) {
#if defined(__SSE2__)
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(v)))
                << (16 * k);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        mask |= static_cast<std::uint64_t>(IsLeadByte(static_cast<unsigned char>(p[i]))) << i;
    return mask;
#endif
}

// The second bytes of double-byte characters in a 64-byte block, given its
// lead-range bytes and whether its first byte is a second byte
// (`secondCarried`, updated for the next block). A lead-range byte that
// starts a character takes the byte after it, so a run of them pairs up
// from its first byte, and a run of odd length takes the byte after it too.
// The runs are sorted by the parity of where they start, with one addition
// that carries each run's start along it.
inline std::uint64_t SecondBytes(std::uint64_t lead, std::uint64_t& secondCarried) {
    constexpr std::uint64_t kEven = 0x5555555555555555ULL;
    lead &= ~secondCarried;  // a second byte starts no character
    const std::uint64_t followsStart = (lead << 1) | secondCarried;
    const std::uint64_t oddStarts = lead & ~kEven & ~followsStart;
    std::uint64_t evenRunsEnd;
    secondCarried = __builtin_add_overflow(oddStarts, lead, &evenRunsEnd) ? 1 : 0;
    return (kEven ^ (evenRunsEnd << 1)) & followsStart;
}

// Equality of text byte `t` with needle byte `n` as MatchesAt compares them.
template <bool kIgnoreCase>
bool SameByte(char t, char n) {
    if constexpr (kIgnoreCase) {
        return AsciiLower(t) == AsciiLower(n);
    } else {
        return t == n;
    }
}

template <bool kIgnoreCase>
std::size_t FindImpl(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size()) return npos;
    if (needle.empty()) return from;
    if (needle.size() > text.size() - from) return npos;
    const char first = needle[0];
    if (IsLeadByte(static_cast<unsigned char>(first))) {
        // Candidates may sit inside long runs of lead-range bytes, so walk
        // forward character by character instead of testing parity backwards.
        for (std::size_t pos = from; pos + needle.size() <= text.size();
             pos += CharLengthAt(text, pos)) {
            if (MatchesAt<kIgnoreCase>(text, pos, needle)) return pos;
        }
        return npos;
    }
    // An ASCII first byte: 64 positions at a time, the candidates being
    // those whose first, second and last bytes match the needle's and that
    // start a character. Character starts are tracked block by block from
    // `from`, which is one by contract.
    const char* const s = text.data();
    const std::size_t m = needle.size();
    const std::size_t lastPos = text.size() - m;  // last position the needle fits at
    const std::size_t second = m >= 2 ? 1 : 0;
    auto folded = [](char c) {
        const char lower = kIgnoreCase ? AsciiLower(c) : c;
        return kIgnoreCase && lower >= 'a' && lower <= 'z';
    };
    const char c0 = kIgnoreCase ? AsciiLower(first) : first;
    const char c1 = kIgnoreCase ? AsciiLower(needle[second]) : needle[second];
    const char c2 = kIgnoreCase ? AsciiLower(needle[m - 1]) : needle[m - 1];
    const bool fold0 = folded(first), fold1 = folded(needle[second]), fold2 = folded(needle[m - 1]);
    std::uint64_t secondCarried = 0;
    std::size_t pos = from;
    // Every byte the masks read lies in the text: the block's last position
    // plus the needle.
    for (; pos <= lastPos && lastPos - pos >= 63; pos += 64) {
        const char* p = s + pos;
        const std::uint64_t seconds = SecondBytes(LeadMask(p), secondCarried);
        std::uint64_t candidates = ByteMask(p, c0, fold0) & ByteMask(p + second, c1, fold1) &
                                   ByteMask(p + m - 1, c2, fold2) & ~seconds;
        while (candidates != 0) {
            const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctzll(candidates));
            if (MatchesAt<kIgnoreCase>(text, at, needle)) return at;
            candidates &= candidates - 1;
        }
    }
    // The rest, byte by byte, carrying on whether each byte is a second byte.
    bool isSecond = secondCarried != 0;
    for (; pos <= lastPos; ++pos) {
        const char c = s[pos];
        if (!isSecond && SameByte<kIgnoreCase>(c, first) &&
            MatchesAt<kIgnoreCase>(text, pos, needle))
            return pos;
        isSecond = !isSecond && IsLeadByte(static_cast<unsigned char>(c));
    }
    return npos;
}

bool IsBlankAt(std::string_view text, std::size_t pos, std::size_t* length) {
    if (text[pos] == ' ') {
        *length = 1;
        return true;
    }
    if (static_cast<unsigned char>(text[pos]) == 0xA1 && pos + 1 < text.size() &&
        static_cast<unsigned char>(text[pos + 1]) == 0xA1) {
        *length = 2;
        return true;
    }
    return false;
}

}  // namespace

std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
    return (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

bool IsCharStart(std::string_view text, std::size_t pos) {
    // Any byte below 0x80 ends a character (either as a single-byte one or
    // as a second byte), so the byte after it starts one. From there the
    // lead-range bytes pair up, and `pos` starts a character exactly when an
    // even number of them stands before it.
    std::size_t run = 0;
    while (run < pos && IsLeadByte(static_cast<unsigned char>(text[pos - run - 1])))
        ++run;
    return run % 2 == 0;
}

std::string_view UpToFirstZero(std::string_view bytes) {
    const void* zero = std::memchr(bytes.data(), 0, bytes.size());
    if (!zero) return bytes;
    return bytes.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data()));
}

AnsiText ToLowerAscii(std::string_view text) {
    AnsiText out(text);
    for (std::size_t i = 0; i < out.size(); i += CharLengthAt(out, i))
        out[i] = AsciiLower(out[i]);
    return out;
}

AnsiText ToUpperAscii(std::string_view text) {
    AnsiText out(text);
    for (std::size_t i = 0; i < out.size(); i += CharLengthAt(out, i))
        out[i] = AsciiUpper(out[i]);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from) {
    return FindImpl<false>(text, needle, from);
}

std::size_t FindIgnoreCase(std::string_view text, std::string_view needle, std::size_t from) {
    return FindImpl<true>(text, needle, from);
}

std::vector<AnsiText> Split(std::string_view text, std::string_view separator) {
    std::vector<AnsiText> pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t hit = Find(text, separator, 0); hit != npos;
         hit = Find(text, separator, start)) {
        pieces.emplace_back(text.substr(start, hit - start));
        start = hit + separator.size();
    }
    pieces.emplace_back(text.substr(start));
    return pieces;
}

AnsiText ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return AnsiText(text);
    AnsiText out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t hit = Find(text, from, 0); hit != npos; hit = Find(text, from, start)) {
        out.append(text.substr(start, hit - start));
        out.append(to);
        start = hit + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string_view TrimLeftBlanks(std::string_view text) {
    std::size_t pos = 0;
    std::size_t length = 0;
    while (pos < text.size() && IsBlankAt(text, pos, &length))
        pos += length;
    return text.substr(pos);
}

std::string_view TrimRightBlanks(std::string_view text) {
    // Character boundaries are only known walking forward, so remember where
    // the last non-blank character ended.
    std::size_t end = 0;
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (IsBlankAt(text, pos, &length)) {
            pos += length;
        } else {
            pos += CharLengthAt(text, pos);
            end = pos;
        }
    }
    return text.substr(0, end);
}

std::string_view TrimBlanks(std::string_view text) {
    return TrimRightBlanks(TrimLeftBlanks(text));
}

bool IsBlankText(std::string_view text) {
    return TrimLeftBlanks(text).empty();
}

AnsiText RemoveBlanks(std::string_view text) {
    AnsiText out;
    out.reserve(text.size());
    std::size_t length = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (IsBlankAt(text, pos, &length)) {
            pos += length;
        } else {
            length = CharLengthAt(text, pos);
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

}  // namespace qoril::text
