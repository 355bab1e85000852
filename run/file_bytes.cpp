/*
 * Copies and writes byte ranges whole, retrying interrupted calls and short writes. CopyFileBytes
 * tries three ways in turn, copy_file_range, then sendfile, then pread and write. All three share
 * `offset`, so each way starts where the one before it stopped.
 */
#include "file_bytes.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qoril::sources {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write leaves the rest of the bytes for the next turn of the loop.
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

bool CopyFileBytes(int from, std::uint64_t start, std::uint64_t size, int to) {
    off_t offset = static_cast<off_t>(start);
    const std::uint64_t end = start + size;
    const auto left = [&] {
        return static_cast<std::size_t>(end - static_cast<std::uint64_t>(offset));
    };
    // Inside the kernel between two files (on one file system, often
    // without copying at all)...
    while (static_cast<std::uint64_t>(offset) < end) {
        // The kernel moves `offset` on by what it copied; with a null output offset, `to` advances
        // at its own position.
        const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, left(), 0);
        if (copied > 0) continue;
        if (copied < 0 && errno == EINTR) continue;
        // These results mean this call cannot serve these descriptors, so the next way takes over
        // from the same offset without losing anything.
        if (copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
            errno == EOPNOTSUPP || errno == EBADF) {
            break;
        }
        return false;
    }
    // ...from a file to anything (a pipe, a terminal)...
    while (static_cast<std::uint64_t>(offset) < end) {
        const ssize_t sent = ::sendfile(to, from, &offset, left());
        if (sent > 0) continue;
        if (sent < 0 && errno == EINTR) continue;
        // A zero from sendfile hands over to the pread loop, which reports EIO if the file really
        // did end early.
        if (sent == 0 || errno == EINVAL || errno == ENOSYS) break;
        return false;
    }
    // ...and by hand where neither can.
    char buffer[1 << 16];
    while (static_cast<std::uint64_t>(offset) < end) {
        const ssize_t got = ::pread(from, buffer, std::min(sizeof buffer, left()), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the file is shorter than it was
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
        // pread leaves the file position alone, so the offset is moved on here by hand.
        offset += got;
    }
    return true;
}

}  // namespace qoril::sources
