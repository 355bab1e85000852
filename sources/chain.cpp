#include "chain.h"

#include <memory>
#include <new>

#include "convert/main/main_text.h"
#include "convert/readable/readable.h"
#include "convert/rules/convert.h"
#include "decode/page_decoder.h"
#include "local_reading.h"
#include "page_title.h"
#include "retry.h"
#include "web/fetch.h"

namespace qoril::sources {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// `piece` handed to `sink` with each zero byte replaced by `replacement`.
template <typename Sink>
void ReplaceZeros(std::string_view piece, std::string_view replacement, Sink sink) {
    for (std::size_t zero; (zero = piece.find('\0')) != std::string_view::npos;) {
        if (zero > 0) sink(piece.substr(0, zero));
        sink(replacement);
        piece.remove_prefix(zero + 1);
    }
    if (!piece.empty()) sink(piece);
}

// One attempt at a source's text: decoder, converter and encoder joined,
// each handing its pieces to the next, and the text counted on its way out.
class TextChain {
  public:
    TextChain(const ChainOptions& options, std::string_view contentType, std::uint64_t maxTextBytes,
              TextOutput& out)
        : out_(out),
          page_(options.page),
          maxTextBytes_(maxTextBytes),
          rulesText_(options.convert && options.style == TextStyle::kRules),
          style_(options.style),
          wantsTitle_(options.convert && out.WantsTitle()),
          wantsHeading_(options.convert && !rulesText_ && out.WantsHeading()),
          form_(FormOf(options)),
          encoder_(options.encoding, form_, [this](std::string_view bytes) { Put(bytes); }),
          decoder_(decode::DecodeOptions{form_, contentType, options.inputEncoding},
                   [this, convert = options.convert](std::string_view piece) {
                       if (page_ != nullptr) ShowPage(piece);
                       if (title_ && !titleDecoder_ && !title_->Done()) FeedTitle(piece);
                       if (!convert) {
                           encoder_.Feed(piece);
                       } else if (rules_) {
                           rules_->Feed(piece);
                       } else if (readable_) {
                           readable_->Feed(piece);
                       } else {
                           main_->Feed(piece);
                       }
                   }) {
        // The readable style's heading is its first <h1>, else its title;
        // the main-text converter finds its own.
        const bool findHeading = wantsHeading_ && style_ == TextStyle::kReadable;
        if (wantsTitle_ || findHeading) {
            // The title names a file, and file names hold every character:
            // where the text is made in code page 936, the title is read
            // from a UTF-8 decoding of the page's first bytes of its own.
            title_ = std::make_unique<TitleFinder>(decode::TextForm::kUtf8, findHeading);
            if (form_ != decode::TextForm::kUtf8) {
                titleDecoder_ = std::make_unique<decode::PageDecoder>(
                    decode::DecodeOptions{decode::TextForm::kUtf8, contentType,
                                          options.inputEncoding},
                    [this](std::string_view piece) { FeedTitle(piece); });
            }
        }
        const auto toEncoder = [this](std::string_view text) { encoder_.Feed(text); };
        if (options.style == TextStyle::kReadable) {
            readable_ = std::make_unique<convert::ReadableConverter>(toEncoder);
        } else if (options.style == TextStyle::kMain) {
            main_ = std::make_unique<convert::MainTextConverter>(toEncoder);
        } else {
            rules_ = std::make_unique<convert::StreamConverter>(toEncoder);
        }
        // The page is shown in the form of the output encoding, whatever
        // the chain works in.
        if (page_ != nullptr && form_ != sources::FormOf(options.encoding)) {
            pageEncoder_ = std::make_unique<TextEncoder>(
                options.encoding, form_, [this](std::string_view bytes) { page_->Write(bytes); });
        }
    }

    // False once nothing more is wanted: the output refused, or the text
    // went past its limit.
    bool Feed(std::string_view bytes) {
        if (stopped_) return false;
        if (titleDecoder_ && !title_->Done()) titleDecoder_->Feed(bytes);
        decoder_.Feed(bytes);
        return !stopped_;
    }
    void Finish() {
        if (stopped_) return;
        decoder_.Finish();
        if (rules_) rules_->Finish();
        if (readable_) readable_->Finish();
        if (main_) main_->Finish();
        encoder_.Finish();
        if (pageEncoder_) pageEncoder_->Finish();
        if (titleDecoder_ && !title_->Done()) titleDecoder_->Finish();
        if (wantsTitle_) out_.Titled(NameTitle());
        if (wantsHeading_) out_.Headed(Heading());
        if (const std::optional<decode::Encoding> encoding = decoder_.FoundEncoding()) {
            out_.Decoded(*encoding);
        }
        if (rulesText_ && decoder_.FirstZero()) out_.EndedAtZero(*decoder_.FirstZero() + 1);
        // Lost either where the page became code page 936 or where the
        // text did; never both, as a text is encoded once. The rules' text
        // holds nothing from past its first zero byte.
        const std::uint64_t decoded =
            rulesText_ ? decoder_.UnwritableBeforeZero() : decoder_.Unwritable();
        const std::uint64_t unwritable = decoded + encoder_.Unwritable();
        if (unwritable > 0) out_.Unwritable(unwritable);
    }
    // The rules' text has ended at a zero byte and nothing else wants the
    // page: later bytes change nothing.
    bool Ended() const {
        return rulesText_ && page_ == nullptr && decoder_.FirstZero().has_value();
    }
    bool TooLarge() const { return tooLarge_; }
    bool Stopped() const { return stopped_; }

  private:
    // The readable and the main-text style read UTF-8 whatever they write.
    static decode::TextForm FormOf(const ChainOptions& options) {
        if (options.convert && options.style != TextStyle::kRules) return decode::TextForm::kUtf8;
        return sources::FormOf(options.encoding);
    }

    // The page's heading (TextOutput::Headed), once the page is over.
    std::string Heading() {
        if (main_) return main_->Title();
        std::string heading = title_->Heading();
        if (heading.empty()) heading = convert::CutSiteName(title_->Title());
        return heading;
    }

    // The title a page's file is named after (TextOutput::Titled), once
    // the page is over: the main-text style's own where it makes the text,
    // else the <title> without the site's name, so that every style and
    // both fronts name a chapter "第1章 初入江湖", not "第1章 初入江湖 -
    // 江湖小说网".
    std::string NameTitle() {
        if (main_) return main_->Title();
        return convert::CutSiteName(title_->Title());
    }

    void ShowPage(std::string_view piece) {
        const std::string_view replacement =
            form_ == decode::TextForm::kUtf8 ? kReplacementUtf8 : "?";
        ReplaceZeros(piece, replacement, [this](std::string_view part) {
            if (pageEncoder_) {
                pageEncoder_->Feed(part);
            } else {
                page_->Write(part);
            }
        });
    }

    // The title (UTF-8) as the text holds it: for the rules, up to the
    // text's end at its first zero byte; for the readable style from the
    // whole page, a zero read as U+FFFD, as browsers read one there. No
    // name ever holds a zero.
    void FeedTitle(std::string_view piece) {
        if (titleEnded_) return;
        if (rulesText_) {
            const std::size_t zero = piece.find('\0');
            titleEnded_ = zero != std::string_view::npos;
            title_->Feed(piece.substr(0, zero));
            return;
        }
        ReplaceZeros(piece, kReplacementUtf8,
                     [this](std::string_view part) { title_->Feed(part); });
    }

    void Put(std::string_view bytes) {
        if (stopped_ || bytes.empty()) return;
        written_ += bytes.size();
        if (written_ > maxTextBytes_) {
            tooLarge_ = true;
            stopped_ = true;
            return;
        }
        if (!out_.Write(bytes)) stopped_ = true;
    }

    TextOutput& out_;
    TextOutput* page_;
    std::uint64_t maxTextBytes_;
    bool stopped_ = false;
    bool tooLarge_ = false;
    std::uint64_t written_ = 0;
    bool rulesText_;  // the rules make the text
    TextStyle style_;
    bool wantsTitle_;    // the output names its text after the title
    bool wantsHeading_;  // the output opens its text with the heading
    decode::TextForm form_;
    TextEncoder encoder_;
    std::unique_ptr<TextEncoder> pageEncoder_;
    std::unique_ptr<TitleFinder> title_;
    bool titleEnded_ = false;  // the rules' text ended before the title did
    std::unique_ptr<decode::PageDecoder> titleDecoder_;
    std::unique_ptr<convert::StreamConverter> rules_;
    std::unique_ptr<convert::ReadableConverter> readable_;
    std::unique_ptr<convert::MainTextConverter> main_;
    decode::PageDecoder decoder_;
};

// A web page's body through the chain as it arrives, on the fetch's worker
// thread. Each response of an attempt that succeeded (another attempt after
// a failure) starts the text afresh, also one without a body.
class ChainReceiver : public web::BodyReceiver {
  public:
    ChainReceiver(const ChainOptions& options, std::uint64_t maxTextBytes, TextOutput& out)
        : options_(options), maxTextBytes_(maxTextBytes), out_(out) {}

    bool Begin(std::string_view contentType) override {
        if (chain_) {
            chain_.reset();
            out_.Restart();
            if (options_.page != nullptr) options_.page->Restart();
        }
        chain_ = std::make_unique<TextChain>(options_, contentType, maxTextBytes_, out_);
        return true;
    }
    bool Take(std::string_view bytes) override { return chain_->Feed(bytes); }
    bool TakesErrorPages() const override { return options_.keepFailedPages; }

    void Finish() {
        if (chain_) chain_->Finish();
    }
    bool Began() const { return chain_ != nullptr; }
    bool TooLarge() const { return chain_ && chain_->TooLarge(); }
    // The output refused bytes (rather than the text growing too large).
    bool Refused() const { return chain_ && chain_->Stopped() && !chain_->TooLarge(); }

  private:
    const ChainOptions& options_;
    std::uint64_t maxTextBytes_;
    TextOutput& out_;
    std::unique_ptr<TextChain> chain_;
};

SourceFault StreamLocalSource(const Source& source, const FetchSettings& settings, TextOutput& out,
                              const ChainOptions& options) {
    TextChain chain(options, {}, settings.maxTextBytes, out);
    SourceFault fault =
        ReadLocalSource(source.location, settings, [&chain](std::string_view block) {
            if (!chain.Feed(block)) return TakeNext::kStop;
            return chain.Ended() ? TakeNext::kEnded : TakeNext::kMore;
        });
    if (fault) return fault;
    chain.Finish();
    if (chain.TooLarge()) return {SourceFault::kTextTooLarge};
    return {};
}

SourceFault StreamWebPage(const Source& source, const FetchSettings& settings, TextOutput& out,
                          const ChainOptions& options) {
    ChainReceiver receiver(options, settings.maxTextBytes, out);
    FetchSettings streaming = settings;
    streaming.body = &receiver;
    std::string contentType;
    SourceFault fault;
    const text::ByteBlock bytes =
        FetchWithRetries(source.location, streaming, &fault, &contentType);
    if (receiver.Refused()) return {};  // the output's owner knows why
    if (fault && !options.keepFailedPages) return fault;
    if (!receiver.Began()) {
        // A fetcher that returns the body whole.
        receiver.Begin(contentType);
        receiver.Take(bytes);
    }
    receiver.Finish();
    if (fault) return fault;
    if (receiver.TooLarge()) return {SourceFault::kTextTooLarge};
    return {};
}

}  // namespace

SourceFault StreamSourceText(const Source& source, const FetchSettings& settings, TextOutput& out,
                             const ChainOptions& options) {
    try {
        return source.IsWeb() ? StreamWebPage(source, settings, out, options)
                              : StreamLocalSource(source, settings, out, options);
    } catch (const std::bad_alloc&) {
        if (source.IsWeb()) return {SourceFault::kNotFetched, 0, web::Failure::kOutOfMemory};
        return {SourceFault::kOutOfMemory};
    }
}

}  // namespace qoril::sources
