/*
 * SourceBytes holds one source's bytes in one of two places: a read-only mmap of a regular,
 * non-empty file where the POSIX headers exist, or buffer_, filled from standard input or through
 * stdio for anything else. Bytes views the mapping when one is held, otherwise buffer_. Release,
 * run by each Open and by the destructor, unmaps and empties both, so a view from Bytes lasts only
 * until the next Open or the object's end.
 */
#include "source_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
// Defined only when both headers exist; without it Open reads every file through stdio.
#define QORIL_HAVE_MMAP 1
#endif

namespace qoril::cli {

namespace {

// Reads a stream to its end. False (with `reason`) on a read error.
bool ReadStream(std::FILE* file, std::string& out, std::string& reason) {
    char chunk[1 << 16];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        out.append(chunk, got);
        // A short read means end of file or an error; ferror below tells which.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(file)) {
        reason = std::strerror(errno);
        // Cleared so that a failed read leaves the bytes empty, as Open promises.
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

SourceBytes::~SourceBytes() {
    Release();
}

void SourceBytes::Release() {
#ifdef QORIL_HAVE_MMAP
    if (mapping_) munmap(mapping_, mappingSize_);
#endif
    mapping_ = nullptr;
    mappingSize_ = 0;
    buffer_.clear();
}

std::string_view SourceBytes::Bytes() const {
    if (mapping_) return {static_cast<const char*>(mapping_), mappingSize_};
    return buffer_;
}

bool SourceBytes::Open(const std::string& path, std::string& reason) {
    Release();
    if (path == "-") return ReadStream(stdin, buffer_, reason);
#ifdef QORIL_HAVE_MMAP
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        ::close(fd);
        return false;
    }
    // A zero-length file is not mapped, as mmap of length zero fails; it falls through to the read
    // below.
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* mapping =
            mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping != MAP_FAILED) {
            ::close(fd);
            mapping_ = mapping;
            mappingSize_ = static_cast<std::size_t>(info.st_size);
            return true;
        }
    }
    ::close(fd);
#endif
    // Not mappable (empty, a pipe, a device, or no mmap here): read it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    const bool ok = ReadStream(file, buffer_, reason);
    std::fclose(file);
    return ok;
}

}  // namespace qoril::cli
