// A page's title, found as its decoded text streams past: the text of the
// first <title> element, read with the readable style's tokenizer. Comments
// and the contents of scripts, styles and the other raw-text elements are
// skipped, so a "<title>" written inside them is not taken; character
// references are decoded, a NUL is U+FFFD (the title goes on after it) and
// white space is collapsed. Only the first kTitleScanBytes of a page are
// looked at, and at most kMaxTitleBytes of the title are kept, so a page
// without one costs little.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "decode/decode.h"

namespace qoril::sources {

inline constexpr std::size_t kTitleScanBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxTitleBytes = 4096;

class TitleFinder {
  public:
    // The page comes in `form`: code page 936 (turned into UTF-8 before it
    // is tokenized) or UTF-8.
    explicit TitleFinder(decode::TextForm form);
    ~TitleFinder();
    TitleFinder(const TitleFinder&) = delete;
    TitleFinder& operator=(const TitleFinder&) = delete;

    void Feed(std::string_view piece);
    // Nothing more is looked at: the title ended, or the scan went past
    // its limit.
    bool Done() const;
    // The title as UTF-8, white space collapsed and trimmed; empty when the
    // page had none. Asked once the page is over: a title the page cut off
    // is taken as far as it went (a reference at its end decoded, a part
    // of its end tag left out).
    std::string Title();

  private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace qoril::sources
