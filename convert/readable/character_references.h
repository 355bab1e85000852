// Character references as the HTML standard reads them: the table of named
// references (generated from the standard's list, see
// generate_named_references.py) and the numeric ones with their replacement
// rules. The tokenizer decides when a reference is read; these functions say
// what it stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qoril::convert {

// The longest name a named reference can have, its ";" included.
inline constexpr std::size_t kLongestReferenceName = 32;

struct NamedReference {
    std::size_t length = 0;  // bytes of the name matched, 0 when none
    std::string_view utf8;   // what it stands for
    bool endsWithSemicolon = false;
};

// The longest prefix of `text` (the characters after "&") that is a named
// reference. Names without ";" are the legacy ones the standard lets match
// without it, so "notit;" matches "not".
NamedReference LongestNamedReference(std::string_view text);

// What `name` (the text between "&" and ";") stands for when it is one of
// the five names that escape markup, amp, lt, gt, quot and apos, as the
// table has them; empty for any other name. For readers that decode only
// these, such as the link import's hrefs.
std::string_view MarkupEscapeReference(std::string_view name);

// The character a numeric reference stands for: U+FFFD for 0, for the
// surrogates and for values beyond U+10FFFF (pass any larger value as
// 0x110000); the standard's table for 0x80-0x9F (0x80 gives the euro sign).
char32_t NumericReferenceCharacter(std::uint32_t value);

// Writes `c` in UTF-8 to `out` (room for 4 bytes); the number of bytes.
std::size_t EncodeUtf8(char32_t c, char* out);

}  // namespace qoril::convert
