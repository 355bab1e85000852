// UTF-8 text to GB18030, whole or in pieces, fast: the UTF-8 is checked as
// Utf8TextWriter checks it, then each BMP character is looked up in a
// table that ICU's GB18030 encoder fills once, and each character beyond
// the BMP is counted into its four bytes as GB18030 lays them out. The
// bytes are exactly ICU's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::decode {

// Encodes UTF-8 text handed over in pieces; a piece may end in the middle
// of a character, which is then finished by the next one. GB18030 holds
// every character, the euro sign as A2 E3; a malformed UTF-8 sequence
// becomes U+FFFD (84 31 A4 37). The output goes to the sink in pieces of
// up to 64 KiB.
class Gb18030Encoder {
  public:
    Gb18030Encoder();
    ~Gb18030Encoder();
    Gb18030Encoder(const Gb18030Encoder&) = delete;
    Gb18030Encoder& operator=(const Gb18030Encoder&) = delete;

    void Feed(std::string_view utf8, const text::TextSink& sink);
    // Ends the text: an unfinished last character becomes U+FFFD. The
    // encoder can then start on a new text.
    void Finish(const text::TextSink& sink);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

std::string Utf8ToGb18030(std::string_view utf8);

}  // namespace qoril::decode
