#include "chain.h"

#include <memory>
#include <new>

#include "convert/convert.h"
#include "decode/page_decoder.h"
#include "local_reading.h"
#include "retry.h"

namespace qoril::sources {

namespace {

// One attempt at a source's text: decoder, converter and encoder joined,
// each handing its pieces to the next, and the text counted on its way out.
class TextChain {
  public:
    TextChain(const ChainOptions& options, std::string_view contentType, std::uint64_t maxTextBytes,
              TextOutput& out)
        : out_(out),
          page_(options.page),
          maxTextBytes_(maxTextBytes),
          encoder_(options.encoding, [this](std::string_view bytes) { Put(bytes); }),
          converter_([this](std::string_view slice) { encoder_.Feed(slice); }),
          decoder_(decode::DecodeOptions{FormOf(options.encoding), contentType},
                   [this, convert = options.convert](std::string_view piece) {
                       if (page_ != nullptr) page_->Write(piece);
                       if (convert) {
                           converter_.Feed(piece);
                       } else {
                           encoder_.Feed(piece);
                       }
                   }) {}

    // False once nothing more is wanted: the output refused, or the text
    // went past its limit.
    bool Feed(std::string_view bytes) {
        if (!stopped_) decoder_.Feed(bytes);
        return !stopped_;
    }
    void Finish() {
        if (stopped_) return;
        decoder_.Finish();
        converter_.Finish();
        encoder_.Finish();
    }
    // The text has ended at a zero byte: later bytes change nothing.
    bool Ended() const { return decoder_.Ended(); }
    bool TooLarge() const { return tooLarge_; }
    bool Stopped() const { return stopped_; }

  private:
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
    TextEncoder encoder_;
    convert::StreamConverter converter_;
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
