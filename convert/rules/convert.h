// HTML-to-text conversion: a fixed chain of thirteen substitutions, applied
// to an ANSI (code page 936) text in slices of at most 100000 bytes.
//
// The chain, in order, with `\s` meaning exactly space, tab, LF, VT, FF, CR:
//   1  <head>[\s\S]*?</head>            (any case)  -> removed
//   2  <script[^>]*?>[\s\S]*?</script>  (any case)  -> removed
//   3  <br/?>                           (any case)  -> CR LF
//   4  (</p>)                           (any case)  -> $1 CR LF
//   5  <[^>]+>                                      -> removed
//   6  &(nbsp|#160);                                -> space
//   7  \s*\r?\n\s*                                  -> CR LF CR LF
//   8  &(lt|#60);  -> <     9  &(gt|#62);  -> >     10 &(quot|#34); -> "
//   11 &(amp|#38); -> &     12 &laquo;     -> ?     13 &raquo;      -> ?
// Each rule replaces every non-overlapping match, left to right, in the
// output of the rule before it. The rules work on bytes: every pattern byte
// is ASCII, and in code page 936 no pattern can begin or end inside a
// double-byte character.
//
// Each slice is converted on its own and the results are appended: a tag,
// a whitespace run, or a head or script block that straddles a cut is not
// handled as a whole, and the halves of a double-byte character cut by a
// boundary pass through unchanged. The passes are fused and every one of
// them runs in time linear in the slice, whatever the input.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::convert {

inline constexpr std::size_t kSliceBytes = 100000;

// Converts `html` (taken up to its first zero byte, as an ANSI text ends
// there). Line breaks in the result are CR LF. Empty input gives empty
// output.
std::string ConvertHtmlToText(std::string_view html);

// The same conversion, handing each converted slice to `sink` in order
// instead of collecting them, so a caller can write a large page out without
// holding the whole text twice.
void ConvertHtmlToText(std::string_view html, const text::TextSink& sink);

// The same conversion for a text that arrives in pieces of any size (from a
// streaming decoder, say): the pieces are regrouped into slices, so the
// result equals ConvertHtmlToText of the pieces joined. Input after a zero
// byte is ignored.
class StreamConverter {
  public:
    explicit StreamConverter(text::TextSink sink);
    ~StreamConverter();
    StreamConverter(const StreamConverter&) = delete;
    StreamConverter& operator=(const StreamConverter&) = delete;

    void Feed(std::string_view piece);
    // Converts the last, shorter slice. Call once, after the last Feed.
    void Finish();

  private:
    class SliceConverter;
    void ConvertOne(std::string_view slice);

    text::TextSink sink_;
    std::unique_ptr<SliceConverter> converter_;
    std::string pending_;  // the start of a slice still being filled
    bool ended_ = false;   // a zero byte has been seen
};

}  // namespace qoril::convert
