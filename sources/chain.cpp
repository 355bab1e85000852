#include "chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <thread>

#include "convert/convert.h"
#include "decode/decode.h"
#include "decode/page_decoder.h"

namespace qoril::sources {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }

  private:
    int fd_;
};

void SetFault(SourceFault* fault, SourceFault value) {
    if (fault != nullptr) *fault = value;
}

// Reads `fd` to its end, at most `limit` bytes; false with errno on a read
// error, false with `tooLarge` set when there was more.
bool ReadAll(int fd, std::size_t sizeHint, std::size_t limit, std::string& bytes, bool& tooLarge) {
    tooLarge = false;
    bytes.clear();
    // A regular file is read in one go into a buffer of its size; it may
    // grow or shrink meanwhile, so the size is only a hint.
    std::size_t capacity = sizeHint > 0 ? sizeHint + 1 : std::size_t{64} << 10;
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) capacity *= 2;
        if (capacity > limit + 1) capacity = limit + 1;
        bytes.resize(capacity);
        const ssize_t got = ::read(fd, bytes.data() + used, capacity - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return false;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (used > limit) {
            tooLarge = true;
            used = limit;
            break;
        }
    }
    bytes.resize(used);
    return !tooLarge;
}

}  // namespace

namespace {

// A local source opened for reading, or why it cannot be: a missing name, a
// folder. A FIFO without a writer does not block the open.
struct OpenedSource {
    FileDescriptor file{-1};
    bool regular = false;
    std::size_t size = 0;  // of a regular file, when opened
};

bool OpenLocalSource(const std::string& path, OpenedSource& opened, SourceFault* fault) {
    if (path.empty()) {
        SetFault(fault, {SourceFault::kCannotRead, ENOENT});
        return false;
    }
    const bool standardInput = path == "-";
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is
    // cleared before reading.
    opened.file =
        FileDescriptor(standardInput ? ::dup(STDIN_FILENO)
                                     : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (opened.file.Get() < 0) {
        SetFault(fault, {SourceFault::kCannotRead, errno});
        return false;
    }
    struct stat info {};
    if (::fstat(opened.file.Get(), &info) != 0) {
        SetFault(fault, {SourceFault::kCannotRead, errno});
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        SetFault(fault, {SourceFault::kCannotRead, EISDIR});
        return false;
    }
    if (!standardInput) {
        const int flags = ::fcntl(opened.file.Get(), F_GETFL);
        if (flags >= 0) ::fcntl(opened.file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    opened.regular = S_ISREG(info.st_mode);
    opened.size = opened.regular ? static_cast<std::size_t>(info.st_size) : 0;
    return true;
}

}  // namespace

text::ByteBlock ReadLocalFile(const std::string& path, SourceFault* fault) {
    SetFault(fault, {});
    text::ByteBlock bytes;
    OpenedSource opened;
    if (!OpenLocalSource(path, opened, fault)) return bytes;
    // A regular file is read whole, whatever its size; anything else (a
    // device, a FIFO) could be endless and stops at the cap.
    const std::size_t limit = opened.regular ? static_cast<std::size_t>(-1) / 2 : kMaxSourceBytes;
    bool tooLarge = false;
    try {
        if (!ReadAll(opened.file.Get(), opened.size, limit, bytes, tooLarge)) {
            SetFault(fault, tooLarge ? SourceFault{SourceFault::kTooLarge}
                                     : SourceFault{SourceFault::kCannotRead, errno});
        }
    } catch (const std::bad_alloc&) {
        bytes = text::ByteBlock();
        SetFault(fault, {SourceFault::kOutOfMemory});
    }
    return bytes;
}

bool IsTransientFailure(web::Failure failure, int status) {
    switch (failure) {
        case web::Failure::kCannotConnect:
        case web::Failure::kConnectionBroken:
        case web::Failure::kTimedOut:
            return true;
        case web::Failure::kHttpError:
            return status == 429 || status == 500 || status == 502 || status == 503 ||
                   status == 504;
        default:
            return false;
    }
}

std::chrono::milliseconds RetryDelay(int retry, std::chrono::milliseconds base,
                                     int retryAfterSeconds) {
    if (retryAfterSeconds >= 0 && retryAfterSeconds <= kMaxRetryAfterSeconds) {
        return std::chrono::seconds(retryAfterSeconds);
    }
    return base * (std::int64_t{1} << std::min(retry, 30));
}

text::ByteBlock SourceBytes(const Source& source, const FetchSettings& settings, SourceFault* fault,
                            std::string* contentType) {
    if (contentType != nullptr) contentType->clear();
    if (!source.IsWeb()) return ReadLocalFile(source.location, fault);
    web::Failure failure = web::Failure::kOther;
    text::ByteBlock bytes;
    if (settings.fetcher) {
        wait::BlockingWait ownWait;
        FetchSettings withWait = settings;
        if (withWait.wait == nullptr) withWait.wait = &ownWait;
        web::FetchInfo info;
        withWait.info = &info;
        for (int retry = 0;; ++retry) {
            failure = web::Failure::kNone;
            info = {};
            bytes = settings.fetcher(source.location, withWait, &failure, contentType);
            if (settings.info != nullptr) *settings.info = info;
            if (failure == web::Failure::kNone || retry >= settings.retries ||
                !IsTransientFailure(failure, info.status)) {
                break;
            }
            const std::chrono::milliseconds delay =
                RetryDelay(retry, settings.retryBase, info.retryAfterSeconds);
            if (settings.pause) {
                if (!settings.pause(delay)) break;
            } else {
                std::this_thread::sleep_for(delay);
            }
        }
    }
    SetFault(fault, failure == web::Failure::kNone
                        ? SourceFault{}
                        : SourceFault{SourceFault::kNotFetched, 0, failure});
    return bytes;
}

namespace {

// Local files are read in blocks of this size into one buffer.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;

// One attempt at a source's text: decoder, converter and encoder joined,
// each handing its pieces to the next, and the text counted on its way out.
class TextChain {
  public:
    TextChain(TextEncoding encoding, bool convert, std::string_view contentType,
              std::uint64_t maxTextBytes, TextOutput& out)
        : out_(out),
          maxTextBytes_(maxTextBytes),
          encoder_(encoding, [this](std::string_view bytes) { Put(bytes); }),
          converter_([this](std::string_view slice) { encoder_.Feed(slice); }),
          decoder_(decode::DecodeOptions{FormOf(encoding), contentType},
                   [this, convert](std::string_view piece) {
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
    std::uint64_t maxTextBytes_;
    bool stopped_ = false;
    bool tooLarge_ = false;
    std::uint64_t written_ = 0;
    TextEncoder encoder_;
    convert::StreamConverter converter_;
    decode::PageDecoder decoder_;
};

// A web page's body through the chain as it arrives, on the fetch's worker
// thread. Each response that brings a body (another attempt after a
// failure) starts the text afresh.
class ChainReceiver : public web::BodyReceiver {
  public:
    ChainReceiver(TextEncoding encoding, bool convert, std::uint64_t maxTextBytes, TextOutput& out)
        : encoding_(encoding), convert_(convert), maxTextBytes_(maxTextBytes), out_(out) {}

    bool Begin(std::string_view contentType) override {
        if (chain_) {
            chain_.reset();
            out_.Restart();
        }
        chain_ = std::make_unique<TextChain>(encoding_, convert_, contentType, maxTextBytes_, out_);
        return true;
    }
    bool Take(std::string_view bytes) override { return chain_->Feed(bytes); }

    void Finish() {
        if (chain_) chain_->Finish();
    }
    bool Began() const { return chain_ != nullptr; }
    bool TooLarge() const { return chain_ && chain_->TooLarge(); }
    // The output refused bytes (rather than the text growing too large).
    bool Refused() const { return chain_ && chain_->Stopped() && !chain_->TooLarge(); }

  private:
    TextEncoding encoding_;
    bool convert_;
    std::uint64_t maxTextBytes_;
    TextOutput& out_;
    std::unique_ptr<TextChain> chain_;
};

SourceFault StreamLocalFile(const std::string& path, std::uint64_t maxStreamBytes,
                            TextChain& chain) {
    SourceFault fault;
    OpenedSource opened;
    if (!OpenLocalSource(path, opened, &fault)) return fault;
    const int fd = opened.file.Get();
    if (opened.regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A small file needs no more room than its size.
    const std::size_t blockBytes =
        opened.regular ? std::min(kReadBlockBytes, std::max<std::size_t>(opened.size + 1, 4096))
                       : kReadBlockBytes;
    const std::unique_ptr<char[]> block(new char[blockBytes]);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), blockBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {SourceFault::kCannotRead, errno};
        }
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // A stream could be endless: it stops at the cap, read or not.
        if (!opened.regular && total > maxStreamBytes) return {SourceFault::kTooLarge};
        if (!chain.Ended()) {
            if (!chain.Feed(std::string_view(block.get(), static_cast<std::size_t>(got)))) break;
        } else if (opened.regular) {
            break;  // nothing after the end of the text counts
        }
    }
    chain.Finish();
    return {};
}

}  // namespace

SourceFault StreamSourceText(const Source& source, const FetchSettings& settings, TextOutput& out,
                             TextEncoding encoding, bool convert) {
    try {
        SourceFault fault;
        if (!source.IsWeb()) {
            TextChain chain(encoding, convert, {}, settings.maxTextBytes, out);
            fault = StreamLocalFile(source.location, settings.maxStreamBytes, chain);
            if (!fault && chain.TooLarge()) fault = {SourceFault::kTextTooLarge};
            return fault;
        }
        ChainReceiver receiver(encoding, convert, settings.maxTextBytes, out);
        FetchSettings streaming = settings;
        streaming.body = &receiver;
        std::string contentType;
        const text::ByteBlock bytes = SourceBytes(source, streaming, &fault, &contentType);
        if (receiver.Refused()) return {};  // the output's owner knows why
        if (fault) return fault;
        if (!receiver.Began()) {
            // A fetcher that returns the body whole.
            receiver.Begin(contentType);
            receiver.Take(bytes);
        }
        receiver.Finish();
        if (receiver.TooLarge()) fault = {SourceFault::kTextTooLarge};
        return fault;
    } catch (const std::bad_alloc&) {
        if (source.IsWeb()) return {SourceFault::kNotFetched, 0, web::Failure::kOutOfMemory};
        return {SourceFault::kOutOfMemory};
    }
}

text::AnsiText BytesToText(std::string_view bytes, const decode::DecodeOptions& options) {
    text::AnsiText result;
    convert::StreamConverter converter([&](std::string_view slice) { result.append(slice); });
    decode::DecodeHtmlBytes(bytes, options, [&](std::string_view piece) { converter.Feed(piece); });
    converter.Finish();
    return result;
}

namespace {

// A text collected whole, for the fronts that show or hold it.
class StringOutput : public TextOutput {
  public:
    explicit StringOutput(text::AnsiText& text) : text_(text) {}
    bool Write(std::string_view bytes) override {
        text_.append(bytes);
        return true;
    }
    void Restart() override { text_.clear(); }

  private:
    text::AnsiText& text_;
};

}  // namespace

text::AnsiText SourceText(const Source& source, const FetchSettings& settings, SourceFault* fault,
                          decode::TextForm form) {
    text::AnsiText text;
    StringOutput out(text);
    // The texts of both forms are their own encoding's bytes.
    const TextEncoding encoding =
        form == decode::TextForm::kGbk ? TextEncoding::kGbk : TextEncoding::kUtf8;
    const SourceFault got = StreamSourceText(source, settings, out, encoding);
    SetFault(fault, got);
    if (got) return {};
    return text;
}

text::AnsiText SourcePage(const Source& source, const FetchSettings& settings, SourceFault* fault,
                          decode::TextForm form) {
    std::string contentType;
    const text::ByteBlock bytes = SourceBytes(source, settings, fault, &contentType);
    return decode::DecodeHtmlBytes(bytes, decode::DecodeOptions{form, contentType});
}

decode::TextForm FormOf(TextEncoding encoding) {
    return encoding == TextEncoding::kGbk ? decode::TextForm::kGbk : decode::TextForm::kUtf8;
}

std::string EncodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::kGb18030) return decode::Utf8ToGb18030(text);
    return std::string(text);
}

TextEncoder::TextEncoder(TextEncoding encoding, text::TextSink sink) : sink_(std::move(sink)) {
    if (encoding == TextEncoding::kGb18030) gb18030_ = std::make_unique<decode::Gb18030Encoder>();
}

void TextEncoder::Feed(std::string_view piece) {
    if (gb18030_) {
        gb18030_->Feed(piece, sink_);
    } else if (!piece.empty()) {
        sink_(piece);
    }
}

void TextEncoder::Finish() {
    if (gb18030_) gb18030_->Finish(sink_);
}

}  // namespace qoril::sources
