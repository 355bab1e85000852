// The encoding a text is written in, and the last step of the chain that
// turns the chain's text into the bytes of that encoding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "decode/decode.h"
#include "text/ansi_text.h"

namespace qoril::sources {

// What a text is written in. GBK texts are worked on in code page 936, as
// they are written; UTF-8 and GB18030 texts in UTF-8, so that no character
// a page holds is lost on the way.
enum class TextEncoding { kGbk, kUtf8, kGb18030 };

// The form of the texts the chain makes for `encoding`.
decode::TextForm FormOf(TextEncoding encoding);

// The bytes a file holds for `text`, a text in FormOf(encoding): code page
// 936 and UTF-8 as they are, GB18030 encoded from UTF-8. No byte-order
// mark.
std::string EncodeText(std::string_view text, TextEncoding encoding);

// The same for a text that comes in pieces (a UTF-8 character may be cut
// between two), handing the bytes to `sink`. The text is in `form`:
// FormOf(encoding), or UTF-8 for any encoding (a GBK file then gets "?"
// for what code page 936 lacks).
class TextEncoder {
  public:
    TextEncoder(TextEncoding encoding, text::TextSink sink);
    TextEncoder(TextEncoding encoding, decode::TextForm form, text::TextSink sink);
    void Feed(std::string_view piece);
    // Writes out what a cut character left; call once, after the last Feed.
    void Finish();
    // How many characters of a UTF-8 text the GBK file could not hold and
    // has as "?" (decode::Utf8ToGbk::Unwritable); 0 for UTF-8 and GB18030,
    // which hold every character, and for a text already in code page 936.
    std::uint64_t Unwritable() const { return unwritable_; }

  private:
    void FeedUtf8ToGbk(std::string_view piece);

    text::TextSink sink_;
    // Made only for GB18030: it opens two ICU converters.
    std::unique_ptr<decode::Gb18030Encoder> gb18030_;
    bool utf8ToGbk_ = false;
    std::string held_;  // the start of a UTF-8 character cut at a piece's end
    std::uint64_t unwritable_ = 0;
};

}  // namespace qoril::sources
