// Matching words in the short texts and names of a page: ASCII lower
// case, trimming, and a set of patterns found in one pass. Shared by the
// name signals (page_names.cpp) and the short texts (page_words.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qoril::convert::main_text::words {

inline constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// `text` in ASCII lower case, its first bytes.
struct Lowered {
    explicit Lowered(std::string_view text) {
        size = text.size() < bytes.size() ? text.size() : bytes.size();
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = Lower(text[i]);
    }
    std::string_view View() const { return {bytes.data(), size}; }
    std::array<char, 256> bytes;
    std::size_t size;
};

inline bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (text.find(part) != std::string_view::npos) return true;
    return false;
}

// Whether one of the words of `names` (split at anything but a letter or a
// digit) is one of `words`.
inline bool HasWord(std::string_view names, std::initializer_list<std::string_view> words) {
    std::size_t i = 0;
    while (i < names.size()) {
        while (i < names.size() &&
               !((names[i] >= 'a' && names[i] <= 'z') || (names[i] >= '0' && names[i] <= '9')))
            ++i;
        std::size_t end = i;
        while (end < names.size() && ((names[end] >= 'a' && names[end] <= 'z') ||
                                      (names[end] >= '0' && names[end] <= '9')))
            ++end;
        const std::string_view word = names.substr(i, end - i);
        for (std::string_view w : words)
            if (word == w) return true;
        i = end;
    }
    return false;
}

inline std::string_view TrimSpace(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    // U+3000 and U+00A0, which sites indent with.
    for (bool again = true; again;) {
        again = false;
        for (std::string_view s :
             {std::string_view("\xE3\x80\x80"), std::string_view("\xC2\xA0")}) {
            if (text.substr(0, s.size()) == s) {
                text.remove_prefix(s.size());
                again = true;
            }
        }
        while (!text.empty() && space(text.front())) {
            text.remove_prefix(1);
            again = true;
        }
    }
    return text;
}

inline bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> starts) {
    for (std::string_view s : starts)
        if (text.substr(0, s.size()) == s) return true;
    return false;
}

struct NamePattern {
    std::string_view text;
    unsigned group;
    bool word;  // matches a whole word (between characters not letters or digits) only
};

// Whether `names` holds `pattern` at `at` (room checked): short patterns
// compared byte by byte cost less than a call.
inline bool SameBytes(std::string_view names, std::size_t at, std::string_view pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (names[at + k] != pattern[k]) return false;
    return true;
}

inline constexpr bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Every name pattern, found in one pass over the names: at each place only
// the patterns that begin with its letter are compared.
class NamePatterns {
  public:
    // Every pattern has two bytes at least; they pick its bucket.
    void Add(const NamePattern& p) { byStart_[Bucket(p.text[0], p.text[1])].push_back(p); }
    unsigned Match(std::string_view names) const {
        unsigned found = 0;
        const std::size_t n = names.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (const NamePattern& p : byStart_[Bucket(names[i], names[i + 1])]) {
                if ((found & p.group) || p.text.size() > n - i || !SameBytes(names, i, p.text))
                    continue;
                if (p.word && ((i > 0 && IsWordByte(names[i - 1])) ||
                               (i + p.text.size() < n && IsWordByte(names[i + p.text.size()]))))
                    continue;
                found |= p.group;
            }
        }
        return found;
    }

  private:
    static std::size_t Bucket(char a, char b) {
        return (static_cast<unsigned char>(a) * 31u + static_cast<unsigned char>(b)) % 1021u;
    }
    std::vector<NamePattern> byStart_[1021];
};

}  // namespace qoril::convert::main_text::words
