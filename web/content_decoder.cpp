#include "content_decoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace qoril::web {

namespace {

// A zlib header: method 8 (deflate), and a check that makes the first two
// bytes a multiple of 31.
bool IsZlibHeader(std::string_view head) {
    const auto first = static_cast<unsigned char>(head[0]);
    const auto second = static_cast<unsigned char>(head[1]);
    return (first & 0x0F) == 8 && (first * 256u + second) % 31u == 0;
}

}  // namespace

// One coding being undone: zlib's inflate, its state kept between pieces.
class ContentDecoder::Layer {
  public:
    explicit Layer(bool gzip) : gzip_(gzip) {}
    ~Layer() {
        if (started_) inflateEnd(&stream_);
    }
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Decodes `in`, handing what comes out to `out`; false on a fault in
    // the data (bad()) or when `out` said no.
    template <typename Out>
    bool Feed(std::string_view in, Out& out) {
        while (!in.empty() && !ignoring_) {
            if (started_ && !ended_) {
                if (!Inflate(in, out)) return false;
                continue;
            }
            // The first two bytes of the data, or of what follows a gzip
            // member, decide how it goes on.
            const std::size_t take = std::min(in.size(), 2 - head_.size());
            head_.append(in.substr(0, take));
            in.remove_prefix(take);
            if (head_.size() < 2) return true;
            std::string head;
            head.swap(head_);
            if (!started_) {
                // Deflate comes with a zlib wrapper or bare, as some servers
                // send it and browsers accept it.
                Begin(gzip_ ? 16 + MAX_WBITS : IsZlibHeader(head) ? MAX_WBITS : -MAX_WBITS);
                if (bad_) return false;
            } else if (gzip_ && head == "\x1F\x8B" && inflateReset(&stream_) == Z_OK) {
                // Another member, as in a file of joined gzip data.
                ended_ = false;
                complete_ = false;
            } else {
                // Bytes after the last member that do not start one are
                // ignored, as gunzip does.
                ignoring_ = true;
                return true;
            }
            std::string_view rest = head;
            if (!Inflate(rest, out)) return false;
            if (!rest.empty()) ignoring_ = true;  // the stream ended inside its first bytes
        }
        return true;
    }

    // The data has ended; false when the last stream was cut short.
    template <typename Out>
    bool Finish(Out& out) {
        if (!started_ && !head_.empty()) {
            // A single byte: too short for a header, decoded as it is.
            Begin(gzip_ ? 16 + MAX_WBITS : -MAX_WBITS);
            std::string head;
            head.swap(head_);
            std::string_view rest = head;
            if (bad_ || !Inflate(rest, out)) return false;
        }
        return !bad_ && (complete_ || !started_);
    }

    bool bad() const { return bad_; }

  private:
    void Begin(int windowBits) {
        started_ = inflateInit2(&stream_, windowBits) == Z_OK;
        bad_ = !started_;
    }

    // Inflates from `in` until it is used up or the stream ends; `in` keeps
    // what the stream did not take.
    template <typename Out>
    bool Inflate(std::string_view& in, Out& out) {
        const std::size_t given = std::min<std::size_t>(in.size(), UINT_MAX);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream_.avail_in = static_cast<uInt>(given);
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(buffer_);
            stream_.avail_out = sizeof buffer_;
            const int status = inflate(&stream_, Z_NO_FLUSH);
            const std::size_t made = sizeof buffer_ - stream_.avail_out;
            if (made > 0 && !out(std::string_view(buffer_, made))) return false;
            if (status == Z_STREAM_END) {
                ended_ = true;
                complete_ = true;
                break;
            }
            const bool progress = made > 0 || stream_.avail_in < given;
            if (status == Z_BUF_ERROR && stream_.avail_in == 0) break;  // wants more input
            if ((status != Z_OK && status != Z_BUF_ERROR) || (status == Z_BUF_ERROR && !progress)) {
                bad_ = true;
                return false;
            }
            if (stream_.avail_in == 0 && stream_.avail_out != 0) break;
        }
        in.remove_prefix(given - stream_.avail_in);
        return true;
    }

    bool gzip_;
    z_stream stream_{};
    bool started_ = false;
    bool ended_ = false;     // the current stream has reached its end
    bool complete_ = false;  // the last stream ended with its trailer
    bool ignoring_ = false;  // what follows the last member is ignored
    bool bad_ = false;
    std::string head_;  // first bytes held until they decide what follows
    char buffer_[1 << 16];
};

ContentDecoder::ContentDecoder(const std::vector<std::string>& codings, std::size_t maxBytes,
                               Sink sink)
    : maxBytes_(maxBytes), sink_(std::move(sink)) {
    for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding)
        layers_.push_back(std::make_unique<Layer>(*coding != "deflate"));
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::Deliver(std::string_view bytes) {
    const std::size_t room = maxBytes_ - std::min(maxBytes_, produced_);
    if (bytes.size() > room) {
        bytes = bytes.substr(0, room);
        cut_ = true;
    }
    produced_ += bytes.size();
    if (!bytes.empty() && !sink_(bytes)) stopped_ = true;
    return !cut_ && !stopped_;
}

bool ContentDecoder::FeedLayer(std::size_t index, std::string_view bytes) {
    if (index == layers_.size()) return Deliver(bytes);
    auto next = [this, index](std::string_view out) { return FeedLayer(index + 1, out); };
    if (layers_[index]->Feed(bytes, next)) return true;
    bad_ = bad_ || layers_[index]->bad();
    return false;
}

bool ContentDecoder::Feed(std::string_view bytes) {
    if (bad_ || cut_ || stopped_) return false;
    return FeedLayer(0, bytes);
}

void ContentDecoder::Finish() {
    if (bad_ || cut_ || stopped_) return;
    // Each layer's last bytes go through the layers after it first.
    for (std::size_t index = 0; index < layers_.size(); ++index) {
        auto next = [this, index](std::string_view out) { return FeedLayer(index + 1, out); };
        if (!layers_[index]->Finish(next)) {
            bad_ = bad_ || layers_[index]->bad() || !(cut_ || stopped_);
            return;
        }
    }
}

}  // namespace qoril::web
