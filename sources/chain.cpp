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

namespace qoril::sources {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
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

text::ByteBlock ReadLocalFile(const std::string& path, SourceFault* fault) {
    SetFault(fault, {});
    text::ByteBlock bytes;
    if (path.empty()) {
        SetFault(fault, {SourceFault::kCannotRead, ENOENT});
        return bytes;
    }
    const bool standardInput = path == "-";
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is
    // cleared before reading.
    FileDescriptor file(standardInput ? ::dup(STDIN_FILENO)
                                      : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        SetFault(fault, {SourceFault::kCannotRead, errno});
        return bytes;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        SetFault(fault, {SourceFault::kCannotRead, errno});
        return bytes;
    }
    if (S_ISDIR(info.st_mode)) {
        SetFault(fault, {SourceFault::kCannotRead, EISDIR});
        return bytes;
    }
    if (!standardInput) {
        const int flags = ::fcntl(file.Get(), F_GETFL);
        if (flags >= 0) ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    const bool regular = S_ISREG(info.st_mode);
    // A regular file is read whole, whatever its size; anything else (a
    // device, a FIFO) could be endless and stops at the cap.
    const std::size_t limit = regular ? static_cast<std::size_t>(-1) / 2 : kMaxSourceBytes;
    bool tooLarge = false;
    const std::size_t hint = regular ? static_cast<std::size_t>(info.st_size) : 0;
    try {
        if (!ReadAll(file.Get(), hint, limit, bytes, tooLarge)) {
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
        web::BlockingWait ownWait;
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

text::AnsiText BytesToText(std::string_view bytes, const decode::DecodeOptions& options) {
    text::AnsiText result;
    convert::StreamConverter converter([&](std::string_view slice) { result.append(slice); });
    decode::DecodeHtmlBytes(bytes, options, [&](std::string_view piece) { converter.Feed(piece); });
    converter.Finish();
    return result;
}

text::AnsiText SourceText(const Source& source, const FetchSettings& settings, SourceFault* fault,
                          decode::TextForm form) {
    try {
        std::string contentType;
        const text::ByteBlock bytes = SourceBytes(source, settings, fault, &contentType);
        decode::DecodeOptions options;
        options.form = form;
        options.contentType = contentType;
        return BytesToText(bytes, options);
    } catch (const std::bad_alloc&) {
        SetFault(fault, {SourceFault::kOutOfMemory});
        return {};
    }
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
