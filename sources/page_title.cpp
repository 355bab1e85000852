#include "page_title.h"

#include <algorithm>

#include "convert/readable/html_tokenizer.h"
#include "decode/icu_convert.h"
#include "decode/utf8_text.h"
#include "text/ansi_text.h"

namespace qoril::sources {

namespace {

using convert::Tag;
using convert::TokenizerState;

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// A page is tokenized this many bytes at a time, so that the reading stops
// soon after the title's end tag whatever the size of the pieces.
constexpr std::size_t kStepBytes = 4096;

// The elements whose content is text up to their own end tag, with no tags
// inside: what a "<title>" inside them says is not a title. With scripting
// on, as in a browser, noscript is one of them. All are read as RAWTEXT,
// up to the first end tag of their name.
bool IsRawTextElement(std::string_view name) {
    static constexpr std::string_view kNames[] = {"script", "style",   "textarea", "xmp",
                                                  "iframe", "noembed", "noframes", "noscript"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// h1 to h6: a start or end tag of any of them ends an open heading, as the
// tree builder closes one heading at the next.
bool IsHeadingElement(std::string_view name) {
    return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
}

// Appends `text` to `kept` up to kMaxTitleBytes in all.
void KeepBounded(std::string& kept, std::string_view text) {
    if (kept.size() < kMaxTitleBytes) kept.append(text.substr(0, kMaxTitleBytes - kept.size()));
}

// A title's decoded text made plain: malformed UTF-8 replaced, control
// characters and runs of white space made one space, trimmed.
std::string PlainTitle(std::string_view text) {
    std::string utf8;
    decode::WriteUtf8Text(text, 0, [&utf8](std::string_view piece) { utf8.append(piece); });
    // Control characters are never wanted in a name; every run of them and
    // of white space is one space.
    std::string plain;
    plain.reserve(utf8.size());
    bool space = false;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            space = !plain.empty();
            continue;
        }
        if (space) plain += ' ';
        space = false;
        plain += c;
    }
    return plain;
}

}  // namespace

// The tokens of the page's first bytes, and the text of its first title
// and, when asked, of its first h1.
class TitleFinder::Reader final : public convert::TokenHandler {
  public:
    Reader(decode::TextForm form, bool findHeading) : tokenizer_(*this), findHeading_(findHeading) {
        if (form == decode::TextForm::kGbk) {
            toUtf8_ = std::make_unique<decode::StreamTranscoder>(
                decode::OpenDecoder(decode::kAnsiCodePage), decode::OpenEncoder("UTF-8"), true,
                toTokenizer_);
        }
    }

    void Feed(std::string_view piece) {
        while (!piece.empty() && !Done()) {
            const std::string_view step =
                piece.substr(0, std::min({piece.size(), kStepBytes, kTitleScanBytes - scanned_}));
            piece.remove_prefix(step.size());
            scanned_ += step.size();
            if (toUtf8_) {
                FeedCodePage936(step);
            } else {
                tokenizer_.Feed(step);
            }
        }
    }

    bool Done() const {
        if (noTitle_ || scanned_ >= kTitleScanBytes) return true;
        return titleEnded_ && (!findHeading_ || headingEnded_);
    }

    std::string Title() {
        EndOnce();
        if (!inTitle_) return {};
        return PlainTitle(title_);
    }

    std::string Heading() {
        EndOnce();
        return PlainTitle(heading_);
    }

    // The tokenizer's tokens.
    void Text(std::string_view text) override {
        if (inTitle_ && !titleEnded_) {
            KeepBounded(title_, text);
        } else if (inHeading_ && !headingEnded_ && !inRawText_) {
            KeepBounded(heading_, text);
        }
    }
    TokenizerState StartTag(const Tag& tag) override {
        if (tag.nameTooLong) return TokenizerState::kData;
        const std::string_view name = tag.Name();
        if (name == "title") {
            // Only the first title is the page's; a later one is read as
            // browsers read it, and is no part of a heading either.
            if (inTitle_) {
                inRawText_ = true;
            } else {
                inTitle_ = true;
            }
            return TokenizerState::kRcdata;
        }
        if (name == "plaintext") {
            // Everything after it is text: no title can follow.
            noTitle_ = true;
            return TokenizerState::kPlaintext;
        }
        if (!tag.selfClosing && IsRawTextElement(name)) {
            inRawText_ = true;
            return TokenizerState::kRawtext;
        }
        if (findHeading_ && !headingEnded_ && IsHeadingElement(name)) {
            if (inHeading_) {
                headingEnded_ = true;
            } else if (name == "h1") {
                inHeading_ = true;
            }
        }
        return TokenizerState::kData;
    }
    // Inside the title, and inside a raw-text element, only its own end
    // tag is a tag.
    void EndTag(const Tag& tag) override {
        if (inTitle_ && !titleEnded_) {
            titleEnded_ = true;
        } else if (inRawText_) {
            inRawText_ = false;
        } else if (inHeading_ && !tag.nameTooLong) {
            const std::string_view name = tag.Name();
            if (IsHeadingElement(name) || name == "body" || name == "html") headingEnded_ = true;
        }
    }
    bool InForeignContent() const override { return false; }
    void EndOfFile() override {}

  private:
    // Code page 936 as UTF-8, each NUL as U+FFFD: the decoder takes text
    // without one, so a NUL ends a character the bytes before it began.
    void FeedCodePage936(std::string_view bytes) {
        for (;;) {
            const std::size_t nul = bytes.find('\0');
            toUtf8_->Write(bytes.substr(0, nul), nul != std::string_view::npos);
            if (nul == std::string_view::npos) return;
            tokenizer_.Feed(kReplacementUtf8);
            bytes.remove_prefix(nul + 1);
        }
    }

    void EndOnce() {
        if (!ended_) EndOfPage();
        ended_ = true;
    }

    // The page ended, perhaps inside its title or its heading: the text the
    // tokenizer held back is theirs too ("&" and a reference, "</" and a
    // name), but for a start of the title's own end tag.
    void EndOfPage() {
        // The last bytes of a code page 936 page wait in the decoder.
        if (toUtf8_) toUtf8_->Write({}, true);
        const bool inHeading = inHeading_ && !headingEnded_ && !inRawText_;
        if ((!inTitle_ || titleEnded_) && !inHeading) return;
        if (!inTitle_ || titleEnded_) {
            tokenizer_.Finish();
            return;
        }
        const TokenizerState state = tokenizer_.State();
        const bool tagHeld = state == TokenizerState::kRcdataLessThanSign ||
                             state == TokenizerState::kRcdataEndTagOpen ||
                             state == TokenizerState::kRcdataEndTagName;
        const std::size_t before = title_.size();
        tokenizer_.Finish();
        const std::string_view held = std::string_view(title_).substr(before);
        static constexpr std::string_view kEndTag = "</title";
        if (tagHeld && held.size() <= kEndTag.size() &&
            std::equal(held.begin(), held.end(), kEndTag.begin(),
                       [](char a, char b) { return text::AsciiLower(a) == b; })) {
            title_.resize(before);
        }
    }

    convert::HtmlTokenizer tokenizer_;
    const text::TextSink toTokenizer_ = [this](std::string_view utf8) { tokenizer_.Feed(utf8); };
    std::unique_ptr<decode::StreamTranscoder> toUtf8_;  // code page 936 pages only
    std::size_t scanned_ = 0;
    bool inTitle_ = false;     // the title's start tag came
    bool titleEnded_ = false;  // and its end tag
    bool noTitle_ = false;     // <plaintext>: the rest is text
    bool ended_ = false;
    std::string title_;  // UTF-8, references decoded, up to kMaxTitleBytes
    const bool findHeading_;
    bool inRawText_ = false;     // inside script, style, a later title...
    bool inHeading_ = false;     // the first h1's start tag came
    bool headingEnded_ = false;  // and what ends it
    std::string heading_;        // as title_
};

TitleFinder::TitleFinder(decode::TextForm form, bool findHeading)
    : reader_(std::make_unique<Reader>(form, findHeading)) {}

TitleFinder::~TitleFinder() = default;

void TitleFinder::Feed(std::string_view piece) {
    reader_->Feed(piece);
}

bool TitleFinder::Done() const {
    return reader_->Done();
}

std::string TitleFinder::Title() {
    return reader_->Title();
}

std::string TitleFinder::Heading() {
    return reader_->Heading();
}

}  // namespace qoril::sources
