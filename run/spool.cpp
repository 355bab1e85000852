#include "spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace qoril::sources {

Spool::Spool(std::string folder, std::size_t memoryBytes)
    : folder_(std::move(folder)), folderFd_(AT_FDCWD), memoryBytes_(memoryBytes) {}

Spool::Spool(int folderFd, std::size_t memoryBytes)
    : folder_("."), folderFd_(folderFd), memoryBytes_(memoryBytes) {}

Spool::~Spool() {
    if (fd_ >= 0) ::close(fd_);
}

WriteFault Spool::OpenFile() {
    // A file without a name where the system has them, else one whose name
    // goes at once.
    fd_ = ::openat(folderFd_, folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return {};
    // mkostemp takes a path: a folder held open is reached through /proc.
    std::string pattern =
        folderFd_ == AT_FDCWD ? folder_ : "/proc/self/fd/" + std::to_string(folderFd_);
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += ".qoril-spool-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return {WriteFault::kSystem, errno};
    ::unlink(pattern.c_str());
    return {};
}

WriteFault Spool::Write(std::string_view bytes) {
    if (fd_ < 0 && memory_.size() + bytes.size() <= memoryBytes_) {
        // The memory grows with the text, doubling up to the limit: a short
        // text costs little, a long one is copied a few times at most.
        const std::size_t wanted = memory_.size() + bytes.size();
        if (wanted > memory_.capacity()) {
            memory_.reserve(std::min(memoryBytes_, std::max(wanted, memory_.capacity() * 2)));
        }
        memory_.append(bytes);
        return {};
    }
    if (fd_ < 0) {
        if (WriteFault fault = OpenFile()) return fault;
    }
    if (!WriteAll(fd_, bytes)) return {WriteFault::kSystem, errno};
    fileBytes_ += bytes.size();
    return {};
}

void Spool::Clear() {
    memory_.clear();
    // The file goes whole, with whatever a failed write left in it past
    // fileBytes_: its space is free at once, and the next text that needs
    // a file gets a new one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileBytes_ = 0;
}

WriteFault Spool::Append(const Spool& other) {
    if (WriteFault fault = Write(other.memory_)) return fault;
    if (other.fileBytes_ == 0) return {};
    if (fd_ < 0 && memory_.size() + other.fileBytes_ > memoryBytes_) {
        if (WriteFault fault = OpenFile()) return fault;
    }
    if (fd_ < 0) {
        // Small enough for the memory: read back.
        const std::size_t at = memory_.size();
        memory_.resize(at + other.fileBytes_);
        std::uint64_t done = 0;
        while (done < other.fileBytes_) {
            const ssize_t got = ::pread(other.fd_, memory_.data() + at + done,
                                        other.fileBytes_ - done, static_cast<off_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                const int error = got == 0 ? EIO : errno;
                memory_.resize(at);
                return {WriteFault::kSystem, error};
            }
            done += static_cast<std::uint64_t>(got);
        }
        return {};
    }
    if (!CopyFileBytes(other.fd_, 0, other.fileBytes_, fd_)) return {WriteFault::kSystem, errno};
    fileBytes_ += other.fileBytes_;
    return {};
}

WriteFault Spool::CopyTo(int fd) const {
    if (!WriteAll(fd, memory_)) return {WriteFault::kSystem, errno};
    if (fileBytes_ > 0 && !CopyFileBytes(fd_, 0, fileBytes_, fd)) {
        return {WriteFault::kSystem, errno};
    }
    return {};
}

WriteFault Spool::CopyRangeTo(AtomicFile& file, std::uint64_t offset, std::uint64_t size) const {
    // The text is the memory, then the file.
    const std::uint64_t inMemory = memory_.size();
    if (offset < inMemory) {
        const std::uint64_t length = std::min(size, inMemory - offset);
        if (WriteFault fault = file.Write(std::string_view(memory_).substr(
                static_cast<std::size_t>(offset), static_cast<std::size_t>(length)))) {
            return fault;
        }
        offset += length;
        size -= length;
    }
    if (size == 0) return {};
    return file.Append(fd_, offset - inMemory, size);
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace qoril::sources
