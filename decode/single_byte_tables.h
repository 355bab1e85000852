// The upper halves of the single-byte encodings that ICU's data lacks, for
// the page decoder's own table decoder.
#pragma once

#include <unicode/umachine.h>

#include <array>

namespace qoril::decode {

// The characters of the bytes 0x80-0xFF, in order.
using HighHalf = std::array<UChar, 128>;

// ISO-8859-16: 0x80-0x9F are the C1 controls.
HighHalf Iso8859_16();

// x-user-defined puts the upper bytes in the private use area, U+F780 on.
HighHalf XUserDefined();

}  // namespace qoril::decode
