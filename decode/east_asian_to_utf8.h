// Big5, EUC-KR, Shift_JIS and EUC-JP pages into UTF-8 (or code page 936),
// fast, whatever their bytes: each sequence is one step of a small machine
// (a byte, a lead and its trail byte, or EUC-JP's three bytes after 0x8F)
// looked up in a table made once per encoding by asking ICU's decoder for
// that encoding (the one the page decoder used before) what each possible
// sequence gives and how many bytes it takes. A malformed sequence costs
// what a character costs: its U+FFFD is in the table, and a trail byte
// that ICU reads again (ASCII after a lead, and some high bytes: ICU's
// Shift_JIS and EUC-KR read 0xFF after a lead again) is read again here.
// The text is exactly ICU's, which the tests check byte for byte, quirks
// included: ICU's Shift_JIS swaps the controls 0x1A, 0x1C and 0x7F and
// takes 0x80 as malformed, its EUC-JP reads lone bytes 0x80-0x8D and
// 0x90-0x9F as C1 controls, its EUC-KR reads 0x80 as U+0080 and 0xFF and
// some pairs as private use characters.
//
// A zero byte is always a zero character in these encodings: no sequence
// takes 0x00 as a trail byte (the table is not used if one did).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "decode/encoding_label.h"
#include "text/ansi_text.h"

namespace qoril::decode {

struct EastAsianTable;

// The table of `encoding`, made on first use; null for an encoding that has
// none (then ICU's decoder does the work). With `intoGbk` its steps give
// code page 936 instead of UTF-8 ("?" for a character the code page lacks,
// as Utf8ToGbk gives it), so a page in the GBK text form needs no second
// pass.
const EastAsianTable* EastAsianTableFor(Encoding encoding, bool intoGbk = false);

// Decodes with `table`: into UTF-8, or into code page 936 with a table of
// that form.
class EastAsianToUtf8 {
  public:
    // `table` from EastAsianTableFor, not null.
    EastAsianToUtf8(const EastAsianTable& table, const text::TextSink& sink);
    ~EastAsianToUtf8();
    EastAsianToUtf8(const EastAsianToUtf8&) = delete;
    EastAsianToUtf8& operator=(const EastAsianToUtf8&) = delete;

    // The next bytes of the page, cut anywhere (even inside a sequence).
    void Feed(std::string_view bytes);
    // The end of the page: a sequence cut short becomes what ICU makes of
    // it at the end of a text (U+FFFD).
    void Finish();
    // With a table into code page 936: how many characters so far the code
    // page lacks, as Utf8ToGbk::Unwritable counts them. 0 into UTF-8.
    std::uint64_t Unwritable() const { return unwritable_; }

  private:
    // Decodes the sequences of `data[0, size)` that begin before `limit`;
    // returns where decoding stopped: at `limit` or past it, or at the
    // start of a sequence that goes on past `size`. `view`, when not empty,
    // is `data` as a view that long ASCII runs may be handed on as.
    std::size_t Run(const unsigned char* data, std::size_t size, std::size_t limit,
                    std::string_view view);
    void Flush();

    const EastAsianTable& table_;
    const text::TextSink& sink_;
    unsigned char held_[2];  // a sequence begun at the end of the last piece
    std::size_t heldBytes_ = 0;
    std::unique_ptr<char[]> out_;  // UTF-8 collected for the sink
    std::size_t used_ = 0;
    std::uint64_t unwritable_ = 0;
};

}  // namespace qoril::decode
