#include "cookie_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace qoril::web::detail {

namespace {

void Warn(const std::string& path, const char* what) {
    std::fprintf(stderr, "qoril: cookie file %s ignored: %s\n", path.c_str(), what);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::optional<std::string> ReadOpenCookieFile(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        Warn(path, "not a regular file");
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxCookieFileBytes) {
        Warn(path, "larger than its limit");
        return std::nullopt;
    }
    // Room for the size the file has, and one byte more to see it grow; it
    // may grow up to one byte beyond the limit, which shows it too large.
    std::string contents(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == contents.size()) {
            if (contents.size() > kMaxCookieFileBytes) break;
            contents.resize(std::min(contents.size() * 2, kMaxCookieFileBytes + 1));
        }
        const ssize_t n =
            ::pread(fd, contents.data() + got, contents.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kMaxCookieFileBytes) {
        Warn(path, "larger than its limit");
        return std::nullopt;
    }
    contents.resize(got);
    return contents;
}

std::optional<std::string> ReadCookieFile(const std::string& path) {
    // Non-blocking, so that a FIFO in its place cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> contents = ReadOpenCookieFile(fd, path);
    ::close(fd);
    return contents;
}

// The lock is taken on the file itself; as a save renames a new file into
// place, a lock won on a file that is no longer the one at `path` is given
// up and taken again on the new one.
int OpenLockedCookieFile(const std::string& path) {
    // Every missing folder on the way is made, private to the user as the
    // XDG base directories ask: a home without ~/.local, or a data home
    // named in XDG_DATA_HOME that does not exist yet, must not keep the
    // cookies from being saved.
    const std::string folder = path.substr(0, path.rfind('/'));
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            Warn(path, "not a regular file");
            ::close(fd);
            return -1;
        }
        // Another process holds the lock only while it writes; one that
        // holds it for longer is not waited for past a few seconds, so a
        // request never hangs on it.
        int locked = -1;
        for (int wait = 0; wait < 500; ++wait) {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
            if (locked == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (locked != 0) {
            ::close(fd);
            return -1;
        }
        struct stat current {};
        if (::stat(path.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
            current.st_ino == opened.st_ino) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

void ReplaceFile(const std::string& path, std::string_view contents) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    const bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace qoril::web::detail
