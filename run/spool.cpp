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

namespace {

// The memory's blocks: the first this small, then each as large as the
// text so far (the memory doubles without a copy), up to the largest.
constexpr std::size_t kFirstMemoryBlockBytes = std::size_t{4} << 10;
constexpr std::size_t kLargestMemoryBlockBytes = std::size_t{1} << 20;

}  // namespace

void Spool::Keep(std::string_view bytes) {
    while (!bytes.empty()) {
        if (memory_.empty() || memory_.back().size() == memory_.back().capacity()) {
            const std::size_t block =
                std::clamp(memoryUsed_, kFirstMemoryBlockBytes, kLargestMemoryBlockBytes);
            memory_.emplace_back();
            memory_.back().reserve(std::min(block, memoryBytes_ - memoryUsed_));
        }
        std::string& last = memory_.back();
        const std::size_t taken = std::min(bytes.size(), last.capacity() - last.size());
        last.append(bytes.substr(0, taken));
        memoryUsed_ += taken;
        bytes.remove_prefix(taken);
    }
}

WriteFault Spool::WriteToFile(std::string_view bytes) {
    if (bytes.empty()) return {};
    if (fd_ < 0) {
        if (WriteFault fault = OpenFile()) return fault;
    }
    if (!WriteAll(fd_, bytes)) return {WriteFault::kSystem, errno};
    fileBytes_ += bytes.size();
    return {};
}

WriteFault Spool::WritePending() {
    const WriteFault fault = WriteToFile(pending_);
    pending_.clear();
    return fault;
}

WriteFault Spool::Spill(std::string_view bytes) {
    if (pending_.capacity() < kFileBlockBytes) pending_.reserve(kFileBlockBytes);
    const std::size_t room = kFileBlockBytes - pending_.size();
    if (bytes.size() < room) {
        pending_.append(bytes);
        return {};
    }
    // A full block goes out; whole blocks of a long piece go straight on.
    pending_.append(bytes.substr(0, room));
    bytes.remove_prefix(room);
    if (WriteFault fault = WritePending()) return fault;
    const std::size_t whole = bytes.size() - bytes.size() % kFileBlockBytes;
    if (WriteFault fault = WriteToFile(bytes.substr(0, whole))) return fault;
    pending_.append(bytes.substr(whole));
    return {};
}

WriteFault Spool::Write(std::string_view bytes) {
    // The memory takes the text's first bytes; once a piece does not fit,
    // that piece and all that follows go to the file.
    if (fd_ < 0 && pending_.empty() && memoryUsed_ + bytes.size() <= memoryBytes_) {
        Keep(bytes);
        return {};
    }
    return Spill(bytes);
}

void Spool::Clear() {
    memory_.clear();
    memoryUsed_ = 0;
    pending_.clear();
    // The file goes whole, with whatever a failed write left in it past
    // fileBytes_: its space is free at once, and the next text that needs
    // a file gets a new one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    fileBytes_ = 0;
}

WriteFault Spool::Append(const Spool& other) {
    for (const std::string& block : other.memory_) {
        if (WriteFault fault = Write(block)) return fault;
    }
    if (other.fileBytes_ > 0) {
        if (fd_ < 0 && pending_.empty() && memoryUsed_ + other.fileBytes_ <= memoryBytes_) {
            // Small enough for the memory: read back.
            std::string block(std::min<std::uint64_t>(other.fileBytes_, kFileBlockBytes), '\0');
            std::uint64_t done = 0;
            while (done < other.fileBytes_) {
                const ssize_t got =
                    ::pread(other.fd_, block.data(),
                            std::min<std::uint64_t>(block.size(), other.fileBytes_ - done),
                            static_cast<off_t>(done));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return {WriteFault::kSystem, got == 0 ? EIO : errno};
                Keep(std::string_view(block.data(), static_cast<std::size_t>(got)));
                done += static_cast<std::uint64_t>(got);
            }
        } else {
            // The file's bytes follow what this spool has gathered.
            if (WriteFault fault = WritePending()) return fault;
            if (fd_ < 0) {
                if (WriteFault fault = OpenFile()) return fault;
            }
            if (!CopyFileBytes(other.fd_, 0, other.fileBytes_, fd_)) {
                return {WriteFault::kSystem, errno};
            }
            fileBytes_ += other.fileBytes_;
        }
    }
    return Write(other.pending_);
}

WriteFault Spool::CopyTo(int fd) const {
    for (const std::string& block : memory_) {
        if (!WriteAll(fd, block)) return {WriteFault::kSystem, errno};
    }
    if (fileBytes_ > 0 && !CopyFileBytes(fd_, 0, fileBytes_, fd)) {
        return {WriteFault::kSystem, errno};
    }
    if (!WriteAll(fd, pending_)) return {WriteFault::kSystem, errno};
    return {};
}

WriteFault Spool::CopyRangeTo(AtomicFile& file, std::uint64_t offset, std::uint64_t size) const {
    // The text is the memory's blocks, then the file, then the pending
    // bytes: each part gives what of the range lies in it.
    const auto fromBytes = [&](std::string_view part) -> WriteFault {
        if (size == 0) return {};
        if (offset >= part.size()) {
            offset -= part.size();
            return {};
        }
        const std::uint64_t length = std::min<std::uint64_t>(size, part.size() - offset);
        const WriteFault fault = file.Write(
            part.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
        offset = 0;
        size -= length;
        return fault;
    };
    for (const std::string& block : memory_) {
        if (WriteFault fault = fromBytes(block)) return fault;
    }
    if (size > 0 && offset < fileBytes_) {
        const std::uint64_t length = std::min(size, fileBytes_ - offset);
        if (WriteFault fault = file.Append(fd_, offset, length)) return fault;
        offset = 0;
        size -= length;
    } else if (size > 0) {
        offset -= fileBytes_;
    }
    return fromBytes(pending_);
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace qoril::sources
