// A whole-block UTF-8 check, sixteen bytes at a time where the processor
// has SSSE3 (the lookup-table method of Keiser and Lemire, "Validating
// UTF-8 In Less Than One Instruction Per Byte", 2021); byte by byte
// elsewhere.
#pragma once

#include <cstddef>

namespace qoril::decode {

// Whether `data` is well-formed UTF-8 from its first byte to its last, with
// no character cut at either end (zero bytes count as characters).
// `nonAscii` is set when a byte of 0x80 or more was seen; it is only
// meaningful when the result is true.
bool IsWellFormedUtf8(const unsigned char* data, std::size_t size, bool* nonAscii);

}  // namespace qoril::decode
