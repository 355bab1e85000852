#include "spool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qoril::sources {

Spool::Spool(std::string folder, std::size_t memoryBytes)
    : folder_(std::move(folder)), memoryBytes_(memoryBytes) {}

Spool::~Spool() {
    if (fd_ >= 0) ::close(fd_);
}

WriteFault Spool::OpenFile() {
    // A file without a name where the system has them, else one whose name
    // goes at once.
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return {};
    std::string pattern = folder_;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += ".qoril-spool-XXXXXX";
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return {WriteFault::kSystem, errno};
    ::unlink(pattern.c_str());
    return {};
}

WriteFault Spool::Write(std::string_view bytes) {
    if (fd_ < 0 && memory_.size() + bytes.size() <= memoryBytes_) {
        // Room for all it may hold at once: never copied as it grows, and
        // pages never written cost nothing.
        if (memory_.capacity() < memoryBytes_) memory_.reserve(memoryBytes_);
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
    if (fd_ >= 0 && fileBytes_ > 0) {
        // A file that cannot be emptied is dropped; the next one is new.
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    fileBytes_ = 0;
}

WriteFault Spool::CopyTo(int fd) const {
    if (!WriteAll(fd, memory_)) return {WriteFault::kSystem, errno};
    if (fileBytes_ > 0 && !CopyFileBytes(fd_, fileBytes_, fd)) {
        return {WriteFault::kSystem, errno};
    }
    return {};
}

WriteFault Spool::CopyTo(AtomicFile& file) const {
    if (WriteFault fault = file.Write(memory_)) return fault;
    if (fileBytes_ > 0) return file.Append(fd_, fileBytes_);
    return {};
}

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace qoril::sources
