#include "convert/readable/character_references.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace qoril::convert {

namespace {

struct Row {
    std::string_view name;
    std::string_view utf8;
};

constexpr Row kNamedReferences[] = {
#include "convert/readable/named_references.inc"
};

// Rows are sorted bytewise by the generator; a wrong order would make the
// search miss names silently.
constexpr bool IsSorted() {
    for (std::size_t i = 1; i < std::size(kNamedReferences); ++i) {
        if (!(kNamedReferences[i - 1].name < kNamedReferences[i].name)) return false;
    }
    return true;
}
static_assert(IsSorted());
static_assert(std::size(kNamedReferences) == 2231);

// Names are found through an open hash table of 8192 slots (the table is
// about a quarter full, so a miss ends after a slot or two): a page full of
// "&amp" pays one probe per reference, not a search by halves.
class NameIndex {
  public:
    NameIndex() {
        slots_.fill(kEmpty);
        for (std::size_t i = 0; i < std::size(kNamedReferences); ++i) {
            std::size_t slot = Hash(kNamedReferences[i].name) & kMask;
            while (slots_[slot] != kEmpty)
                slot = (slot + 1) & kMask;
            slots_[slot] = static_cast<std::uint16_t>(i);
        }
    }
    const Row* Find(std::string_view name) const {
        for (std::size_t slot = Hash(name) & kMask;; slot = (slot + 1) & kMask) {
            const std::uint16_t i = slots_[slot];
            if (i == kEmpty) return nullptr;
            if (kNamedReferences[i].name == name) return &kNamedReferences[i];
        }
    }

  private:
    static constexpr std::size_t kMask = 8191;
    static constexpr std::uint16_t kEmpty = 0xFFFF;
    static std::uint32_t Hash(std::string_view name) {
        std::uint32_t hash = 2166136261u;  // FNV-1a
        for (char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return hash ^ (hash >> 13);
    }
    std::array<std::uint16_t, kMask + 1> slots_;
};

const Row* Find(std::string_view name) {
    static const NameIndex index;
    return index.Find(name);
}

// The characters the standard puts in place of 0x80-0x9F, which pages
// written in windows-1252 used for quotes, dashes and the euro sign; 0 keeps
// the value as it is.
constexpr char16_t kC1Replacements[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       //
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

NamedReference LongestNamedReference(std::string_view text) {
    if (text.size() > kLongestReferenceName) text = text.substr(0, kLongestReferenceName);
    // Most references are whole names; try the whole text before its
    // shorter prefixes.
    for (std::size_t length = text.size(); length > 0; --length) {
        if (const Row* row = Find(text.substr(0, length))) {
            return {length, row->utf8, row->name.back() == ';'};
        }
    }
    return {};
}

char32_t NumericReferenceCharacter(std::uint32_t value) {
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F && kC1Replacements[value - 0x80] != 0)
        return kC1Replacements[value - 0x80];
    return value;
}

std::size_t EncodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

std::string_view MarkupEscapeReference(std::string_view name) {
    static constexpr std::string_view kNames[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    for (const std::string_view withSemicolon : kNames) {
        if (name.size() + 1 == withSemicolon.size() && withSemicolon.starts_with(name)) {
            return LongestNamedReference(withSemicolon).utf8;
        }
    }
    return {};
}

}  // namespace qoril::convert
