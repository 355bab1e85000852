// UTF-8 into code page 936 (GBK with the euro sign at 0x80), fast: the
// UTF-8 is checked as Utf8TextWriter checks it (one U+FFFD for each
// malformed sequence), then each character is looked up in a table that
// ICU's own encoder fills once, "?" for each character the code page
// lacks (none for those meant to be invisible, as ICU drops them). The text is exactly what ICU's
// UTF-8 decoder and code page 936 encoder give, without ICU's call for every malformed or missing
// character, which on a page of broken bytes cost tens of times the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "decode/icu_convert.h"
#include "decode/utf8_text.h"
#include "text/ansi_text.h"

namespace qoril::decode {

class Utf8ToGbk {
  public:
    explicit Utf8ToGbk(const text::TextSink& sink);
    ~Utf8ToGbk();
    Utf8ToGbk(const Utf8ToGbk&) = delete;
    Utf8ToGbk& operator=(const Utf8ToGbk&) = delete;

    // The next bytes of the text, cut anywhere (even inside a character).
    void Feed(std::string_view bytes);
    // The end of the text: a character cut short becomes "?".
    void Finish();
    // How many characters of the text so far the code page lacks and
    // wrote as "?". Those left out as meant to be invisible (a soft hyphen,
    // a zero-width space) show no less than they did and are not counted,
    // nor is a malformed sequence (or U+FFFD itself): it is "?" because no
    // character was there to keep.
    std::uint64_t Unwritable() const { return unwritable_; }

  private:
    // Encodes well-formed UTF-8 that ends where a character ends.
    void Encode(std::string_view utf8);
    // Encodes one four-byte character.
    void EncodeBeyondBmp(std::string_view character);
    void Flush();

    const text::TextSink& sink_;
    const std::uint16_t* table_;   // code page 936 bytes by BMP code point
    ConverterPtr beyondBmp_;       // opened for the first four-byte character
    std::unique_ptr<char[]> out_;  // GBK collected for the sink
    std::size_t used_ = 0;
    std::uint64_t unwritable_ = 0;
    text::TextSink encode_;  // Encode, as the checker's sink
    Utf8TextWriter checker_;
};

}  // namespace qoril::decode
