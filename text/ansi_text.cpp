#include "ansi_text.h"

#include <cstring>

namespace qoril::text {

namespace {

const char* FindByte(const char* first, const char* last, char byte) {
    if (first >= last) return nullptr;
    return static_cast<const char*>(
        std::memchr(first, byte, static_cast<std::size_t>(last - first)));
}

// Finds the next position at or after `from` whose byte is `a` or `b`.
// Both memchr cursors only move forward, so a scan over the whole text costs
// at most two passes whatever the mix of the two bytes.
class TwoByteFinder {
  public:
    TwoByteFinder(std::string_view text, char a, char b) : text_(text), a_(a), b_(b) {}

    std::size_t Next(std::size_t from) {
        if (from >= text_.size()) return npos;
        nextA_ = Advance(nextA_, from, a_);
        if (a_ == b_) return nextA_;
        nextB_ = Advance(nextB_, from, b_);
        return nextA_ < nextB_ ? nextA_ : nextB_;
    }

  private:
    std::size_t Advance(std::size_t cached, std::size_t from, char byte) const {
        if (cached != kUnknown && (cached == npos || cached >= from)) return cached;
        const char* hit = FindByte(text_.data() + from, text_.data() + text_.size(), byte);
        return hit ? static_cast<std::size_t>(hit - text_.data()) : npos;
    }

    static constexpr std::size_t kUnknown = npos - 1;
    std::string_view text_;
    char a_;
    char b_;
    std::size_t nextA_ = kUnknown;
    std::size_t nextB_ = kUnknown;
};

template <bool kIgnoreCase>
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view needle) {
    if (pos + needle.size() > text.size()) return false;
    if constexpr (kIgnoreCase) {
        return EqualsIgnoreAsciiCase(text.substr(pos, needle.size()), needle);
    } else {
        return std::memcmp(text.data() + pos, needle.data(), needle.size()) == 0;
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
    // An ASCII first byte: jump between candidates with memchr and settle the
    // character boundary from the run of lead-range bytes just before each.
    // Those runs end at the candidates, so they never overlap and the whole
    // search stays linear. `from` is a character start by contract, so the
    // run is counted no further back than `from`.
    TwoByteFinder finder(text, kIgnoreCase ? AsciiLower(first) : first,
                         kIgnoreCase ? AsciiUpper(first) : first);
    for (std::size_t pos = finder.Next(from); pos != npos && pos + needle.size() <= text.size();
         pos = finder.Next(pos + 1)) {
        if (!MatchesAt<kIgnoreCase>(text, pos, needle)) continue;
        std::size_t run = 0;
        while (pos - run > from && IsLeadByte(static_cast<unsigned char>(text[pos - run - 1]))) {
            ++run;
        }
        if (run % 2 == 0) return pos;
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
