// GBK and GB18030 pages into UTF-8, fast: ASCII is copied, and each
// two-byte character is looked up in a table that ICU's own GB18030
// decoder fills once. Everything else (four-byte sequences, the euro byte
// 0x80, malformed bytes) goes through that decoder, from where it starts to
// the next byte that no sequence can hold, so that the text is exactly
// ICU's.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "decode/icu_convert.h"
#include "text/ansi_text.h"

namespace qoril::decode {

class GbkToUtf8 {
  public:
    explicit GbkToUtf8(const text::TextSink& sink);
    ~GbkToUtf8();
    GbkToUtf8(const GbkToUtf8&) = delete;
    GbkToUtf8& operator=(const GbkToUtf8&) = delete;

    // The next bytes of the page (a zero byte is a character).
    void Feed(std::string_view bytes);
    // The end of the text.
    void Finish();

  private:
    void Flush();
    // Hands bytes to ICU; with `flush`, they end where no sequence goes on.
    void ThroughIcu(std::string_view bytes, bool flush);

    const text::TextSink& sink_;
    StreamTranscoder icu_;
    bool inIcu_ = false;  // ICU holds a stretch that has not ended yet
    char lead_ = 0;       // a lead byte at the end of the last piece
    bool hasLead_ = false;
    const void* table_;            // the table of two-byte characters
    std::unique_ptr<char[]> out_;  // UTF-8 collected for the sink
    std::size_t used_ = 0;
};

}  // namespace qoril::decode
