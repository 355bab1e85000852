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

// The tokens of the page's first bytes, and the text of its first title.
class TitleFinder::Reader final : public convert::TokenHandler {
  public:
    explicit Reader(decode::TextForm form) : tokenizer_(*this) {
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

    bool Done() const { return titleEnded_ || noTitle_ || scanned_ >= kTitleScanBytes; }

    std::string Title() {
        if (!ended_) EndOfPage();
        ended_ = true;
        if (!inTitle_) return {};
        return PlainTitle(title_);
    }

    // The tokenizer's tokens.
    void Text(std::string_view text) override {
        if (!inTitle_ || titleEnded_ || title_.size() >= kMaxTitleBytes) return;
        title_.append(text.substr(0, kMaxTitleBytes - title_.size()));
    }
    TokenizerState StartTag(const Tag& tag) override {
        if (tag.nameTooLong || titleEnded_) return TokenizerState::kData;
        const std::string_view name = tag.Name();
        if (name == "title" && !inTitle_) {
            inTitle_ = true;
            return TokenizerState::kRcdata;
        }
        if (name == "plaintext") {
            // Everything after it is text: no title can follow.
            noTitle_ = true;
            return TokenizerState::kPlaintext;
        }
        if (!tag.selfClosing && IsRawTextElement(name)) return TokenizerState::kRawtext;
        return TokenizerState::kData;
    }
    // Inside the title only its own end tag is a tag.
    void EndTag(const Tag& /*tag*/) override {
        if (inTitle_) titleEnded_ = true;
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

    // The page ended, perhaps inside its title: the text the tokenizer held back is
    // the title's too ("&" and a reference, "</" and a name), but for a
    // start of the title's own end tag.
    void EndOfPage() {
        // The last bytes of a code page 936 page wait in the decoder.
        if (toUtf8_) toUtf8_->Write({}, true);
        if (!inTitle_ || titleEnded_) return;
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
};

TitleFinder::TitleFinder(decode::TextForm form) : reader_(std::make_unique<Reader>(form)) {}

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

}  // namespace qoril::sources
