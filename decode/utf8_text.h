// UTF-8 checked and passed on without a round trip through UTF-16.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::decode {

// Largest piece handed to a sink.
inline constexpr std::size_t kPieceBytes = 1 << 16;

// Length of the longest prefix of `bytes` that is well-formed UTF-8 (zero
// bytes count as characters here); `sawNonAscii` tells whether that prefix
// holds a byte of 0x80 or more.
std::size_t ValidUtf8Prefix(std::string_view bytes, bool* sawNonAscii);

// Hands `bytes` to `sink` as UTF-8 (a zero byte is a character), each
// malformed sequence (a maximal subpart, as browsers count them) replaced by
// U+FFFD. The first `knownValid` bytes are already known to be well-formed.
// Pieces hold up to kPieceBytes and end where a character ends; long
// well-formed runs are handed on as views of `bytes`.
void WriteUtf8Text(std::string_view bytes, std::size_t knownValid, const text::TextSink& sink);

}  // namespace qoril::decode

namespace qoril::decode {

// WriteUtf8Text for a text that comes in pieces cut anywhere, even inside a
// character: the result equals WriteUtf8Text of the pieces joined.
class Utf8TextWriter {
  public:
    // The first `knownValid` bytes of the text are known to be well-formed.
    Utf8TextWriter(std::size_t knownValid, const text::TextSink& sink)
        : knownValid_(knownValid), sink_(sink) {}

    void Feed(std::string_view bytes);
    // Writes out a character the text's end cut short; call once.
    void Finish();

  private:
    std::size_t knownValid_;
    const text::TextSink& sink_;
    char carry_[4] = {};  // the start of a character cut by a piece's end
    std::size_t carried_ = 0;
};

}  // namespace qoril::decode
