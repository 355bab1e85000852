// A page's title, found as its decoded text streams past: the text of the
// first <title> element, read as browsers read it. Comments and the
// contents of scripts, styles and the other raw-text elements are skipped,
// so a "<title>" written inside them is not taken; character references
// are decoded, a NUL is U+FFFD (the title goes on after it) and white space
// is collapsed. Only the first
// kTitleScanBytes of a page are looked at, and at most kMaxTitleBytes of
// the title are kept, so a page without one costs little.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "decode/decode.h"

namespace qoril::sources {

inline constexpr std::size_t kTitleScanBytes = std::size_t{1} << 20;
inline constexpr std::size_t kMaxTitleBytes = 4096;

class TitleFinder {
  public:
    // The page comes in `form`: code page 936 or UTF-8.
    explicit TitleFinder(decode::TextForm form) : form_(form) {}

    void Feed(std::string_view piece);
    // Nothing more is looked at: the title ended, or the scan went past
    // its limit.
    bool Done() const { return state_ == State::kDone; }
    // The title as UTF-8, white space collapsed and trimmed; empty when the
    // page had none. A title the page cut off is taken as far as it went.
    std::string Title() const;

  private:
    enum class State {
        kData,
        kTagOpen,      // after "<"
        kTagName,      // a start tag's name
        kTagRest,      // a tag's attributes, up to ">"
        kTagQuoted,    // inside a quoted attribute value
        kBogus,        // "<!x", "<?", "</": up to ">"
        kCommentOpen,  // after "<!"
        kComment,
        kRawText,  // inside script, style, textarea, ... up to its end tag
        kTitle,
        kDone,
    };

    void Step(char c);
    void StartTagEnded();
    // Whether `c` completes the end tag "</" + endName_ looked for in a raw
    // text or in the title.
    bool EndTagStep(char c);

    decode::TextForm form_;
    State state_ = State::kData;
    std::size_t scanned_ = 0;
    std::string name_;  // the tag's name so far, lower case (a few bytes)
    bool selfClosing_ = false;
    char quote_ = 0;
    int dashes_ = 0;              // the run of "-" in a comment
    bool bang_ = false;           // "--!" seen in a comment
    std::string endName_;         // the end tag a raw text or the title waits for
    std::size_t endMatched_ = 0;  // bytes of "</" + endName_ matched
    bool sawTitle_ = false;
    std::string title_;  // raw, in form_
};

// A title's raw text (UTF-8) made plain: character references decoded,
// control characters and runs of white space made one space, trimmed.
std::string PlainTitle(std::string_view raw);

}  // namespace qoril::sources
