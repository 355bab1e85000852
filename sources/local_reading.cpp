#include "local_reading.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>

namespace qoril::sources {

namespace {

// Local files are read in blocks of this size into one buffer.
constexpr std::size_t kReadBlockBytes = std::size_t{1} << 20;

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

// Waits for a FIFO opened without blocking to get a writer, as a blocking
// open would, but within the quiet time-out and only while the work is
// wanted: a FIFO whose writer never comes fails (kNoWriter) instead of
// reading as an empty page. A writer that opens and closes at once gives
// an empty page, as it does to cat.
SourceFault WaitForWriter(int fd, const FetchSettings& settings) {
    const int seconds =
        settings.timeoutSeconds > 0 ? settings.timeoutSeconds : kDefaultTimeoutSeconds;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        pollfd watch{fd, POLLIN, 0};
        // Linux reports no hang-up on a FIFO that never had a writer: the
        // poll wakes when one writes, or opens and closes.
        const int ready = ::poll(&watch, 1, 100);
        if (ready > 0) return {};
        if (ready < 0 && errno != EINTR) return {SourceFault::kCannotRead, errno};
        if (settings.pause && !settings.pause(std::chrono::milliseconds(0))) {
            return {SourceFault::kNoWriter};  // the work was called off meanwhile
        }
        if (std::chrono::steady_clock::now() >= deadline) return {SourceFault::kNoWriter};
    }
}

}  // namespace

SourceFault ReadLocalSource(const std::string& path, const FetchSettings& settings,
                            const BlockTaker& take) {
    if (path.empty()) return {SourceFault::kCannotRead, ENOENT};
    const bool standardInput = path == "-";
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; it is
    // cleared before reading.
    const FileDescriptor file(standardInput
                                  ? ::dup(STDIN_FILENO)
                                  : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    const int fd = file.Get();
    if (fd < 0) return {SourceFault::kCannotRead, errno};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return {SourceFault::kCannotRead, errno};
    if (S_ISDIR(info.st_mode)) return {SourceFault::kCannotRead, EISDIR};
    if (!standardInput && S_ISFIFO(info.st_mode)) {
        if (const SourceFault waited = WaitForWriter(fd, settings)) return waited;
    }
    if (!standardInput) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    const bool regular = S_ISREG(info.st_mode);
    const std::size_t size = regular ? static_cast<std::size_t>(info.st_size) : 0;
    if (regular) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // A small file needs no more room than its size.
    const std::size_t blockBytes =
        regular ? std::min(kReadBlockBytes, std::max<std::size_t>(size + 1, 4096))
                : kReadBlockBytes;
    const std::unique_ptr<char[]> block(new char[blockBytes]);
    std::uint64_t total = 0;
    bool ended = false;
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), blockBytes);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {SourceFault::kCannotRead, errno};
        }
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // A stream could be endless: it stops at the cap, read or not.
        if (!regular && total > settings.maxStreamBytes) return {SourceFault::kTooLarge};
        if (ended) continue;
        switch (take(std::string_view(block.get(), static_cast<std::size_t>(got)))) {
            case TakeNext::kMore:
                break;
            case TakeNext::kEnded:
                if (regular) return {};
                ended = true;
                break;
            case TakeNext::kStop:
                return {};
        }
    }
    return {};
}

}  // namespace qoril::sources
