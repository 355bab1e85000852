// A page's title, found as its decoded text streams past: the text of the
// first <title> element, read with the readable style's tokenizer. Comments
// and the contents of scripts, styles and the other raw-text elements are
// skipped, so a "<title>" written inside them is not taken; character
// references are decoded, a NUL is U+FFFD (the title goes on after it) and
// white space is collapsed. Asked for, it also finds the page's main
// heading: the text of its first <h1> element (of the elements inside it
// too), read and collapsed the same way. Only the first kTitleScanBytes of
// a page are looked at, and at most kMaxTitleBytes of the title and of the
// heading are kept, so a page without them costs little.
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
    // is tokenized) or UTF-8. With `findHeading`, the reading goes on past
    // the title until the first <h1> has ended.
    explicit TitleFinder(decode::TextForm form, bool findHeading = false);
    ~TitleFinder();
    TitleFinder(const TitleFinder&) = delete;
    TitleFinder& operator=(const TitleFinder&) = delete;

    void Feed(std::string_view piece);
    // Nothing more is looked at: the title ended (and the heading, when it
    // is looked for), or the scan went past its limit.
    bool Done() const;
    // The title as UTF-8, white space collapsed and trimmed; empty when the
    // page had none. Asked once the page is over: a title the page cut off
    // is taken as far as it went (a reference at its end decoded, a part
    // of its end tag left out).
    std::string Title();
    // The text of the first <h1> as Title gives the title's: up to its end
    // tag, or the start or end tag of another heading (h1 to h6), or the
    // end of body or html; empty when none came within the scan or it was
    // not looked for.
    std::string Heading();

  private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};

}  // namespace qoril::sources
