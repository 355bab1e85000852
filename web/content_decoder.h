// Undoing the content codings of a body (gzip, x-gzip, deflate) as its
// bytes arrive, layer by layer, without ever holding the body.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qoril::web {

class ContentDecoder {
  public:
    using Sink = std::function<bool(std::string_view bytes)>;

    // `codings` in the order they were applied (as ContentCodings lists
    // them), each "gzip", "x-gzip" or "deflate"; the last is undone first.
    // No codings: the bytes pass through. Gzip data may hold several
    // members one after another (joined, as gunzip does); bytes after the
    // last member that do not start one are ignored. Deflate data is taken
    // with its zlib wrapper when it starts with one, bare otherwise.
    // At most `maxBytes` decoded bytes go to `sink`.
    ContentDecoder(const std::vector<std::string>& codings, std::size_t maxBytes, Sink sink);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // The next bytes of the body. False once decoding has stopped: a fault
    // in the data (Bad), the limit reached (Cut), or the sink said no.
    bool Feed(std::string_view bytes);
    // The body has ended: Bad when a layer was cut short.
    void Finish();

    bool Bad() const { return bad_; }
    bool Cut() const { return cut_; }
    std::size_t Produced() const { return produced_; }

    class Layer;

  private:
    bool FeedLayer(std::size_t index, std::string_view bytes);
    bool Deliver(std::string_view bytes);

    std::vector<std::unique_ptr<Layer>> layers_;  // the last coding first
    std::size_t maxBytes_;
    Sink sink_;
    std::size_t produced_ = 0;
    bool bad_ = false;
    bool cut_ = false;
    bool stopped_ = false;
};

}  // namespace qoril::web
