#include "write_file.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>

namespace qoril::sources {

namespace {

// The temporary files being written, for RemoveUnfinishedFiles. A slot is
// free (0), being filled (1), holds the path of a file being created (2),
// or of a file that exists (3); a signal handler reads only slots that hold
// a path. A write that finds no free slot goes on without one: it is then
// only left behind if the process is killed during it.
enum SlotState { kFree = 0, kFilling = 1, kCreating = 2, kCreated = 3 };
constexpr int kSlots = 512;
#ifdef PATH_MAX
constexpr std::size_t kSlotPathBytes = PATH_MAX;
#else
constexpr std::size_t kSlotPathBytes = 4096;
#endif
struct Slot {
    std::atomic<int> state{0};
    char path[kSlotPathBytes]{};
};
// Zero bytes from the program's image, never touched before a file is
// written: a program that writes nothing pays nothing for the table.
constinit Slot gSlots[kSlots];
// Set once the files are being removed: no new temporary file is kept.
std::atomic<bool> gRemoving{false};

// Every temporary file's name starts so; it is hidden, and the signal
// handler removes nothing else.
constexpr char kTempPrefix[] = ".qoril-tmp-";

int TakeSlot(const std::string& path) {
    if (path.size() >= kSlotPathBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
            gSlots[i].state.store(kCreating);
            return i;
        }
    }
    return -1;
}

void FreeSlot(int slot) {
    if (slot >= 0) gSlots[slot].state.store(kFree);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

WriteFault SystemFault(int error) {
    return {WriteFault::kSystem, error};
}

}  // namespace

AtomicFile::~AtomicFile() {
    Abandon();
}

WriteFault AtomicFile::Open(const std::string& path) {
    Abandon();
    const NameFault nameFault = CheckFileName(FileNameOf(path));
    if (nameFault != NameFault::kNone) return {WriteFault::kBadName, 0, nameFault};

    // What stands under the final name now decides whether it may be
    // replaced, and the mode the new file keeps. The name is never opened.
    struct stat info {};
    bool replaces = false;
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return {WriteFault::kLink};
        if (S_ISDIR(info.st_mode)) return {WriteFault::kFolder};
        if (!S_ISREG(info.st_mode)) return {WriteFault::kNotRegular};
        replaces = true;
    } else if (errno != ENOENT) {
        return SystemFault(errno);
    }

    static std::atomic<unsigned long> counter{0};
    const std::string folder = FolderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = folder;
        if (temp.back() != '/') temp += '/';
        temp += kTempPrefix;
        temp += std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
        // Registered before it exists, so that no moment passes in which a
        // signal would leave it behind.
        const int slot = TakeSlot(temp);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int error = errno;
            FreeSlot(slot);
            if (error == EEXIST) continue;
            return SystemFault(error);
        }
        // A file created while a signal handler removes the others would
        // outlive the process: it goes at once.
        if (gRemoving.load()) {
            ::close(fd);
            ::unlink(temp.c_str());
            FreeSlot(slot);
            return SystemFault(EINTR);
        }
        if (slot >= 0) gSlots[slot].state.store(kCreated);
        path_ = path;
        replaces_ = replaces;
        tempPath_ = std::move(temp);
        fd_ = fd;
        slot_ = slot;
        if (replaces && ::fchmod(fd_, info.st_mode & 07777) != 0) {
            const int error = errno;
            Abandon();
            return SystemFault(error);
        }
        return {};
    }
    return SystemFault(EEXIST);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

bool CopyFileBytes(int from, std::uint64_t size, int to) {
    off_t offset = 0;
    const auto left = [&] {
        return static_cast<std::size_t>(size - static_cast<std::uint64_t>(offset));
    };
    // Inside the kernel between two files (on one file system, often
    // without copying at all)...
    while (static_cast<std::uint64_t>(offset) < size) {
        const ssize_t copied = ::copy_file_range(from, &offset, to, nullptr, left(), 0);
        if (copied > 0) continue;
        if (copied < 0 && errno == EINTR) continue;
        if (copied == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
            errno == EOPNOTSUPP || errno == EBADF) {
            break;
        }
        return false;
    }
    // ...from a file to anything (a pipe, a terminal)...
    while (static_cast<std::uint64_t>(offset) < size) {
        const ssize_t sent = ::sendfile(to, from, &offset, left());
        if (sent > 0) continue;
        if (sent < 0 && errno == EINTR) continue;
        if (sent == 0 || errno == EINVAL || errno == ENOSYS) break;
        return false;
    }
    // ...and by hand where neither can.
    char buffer[1 << 16];
    while (static_cast<std::uint64_t>(offset) < size) {
        const ssize_t got = ::pread(from, buffer, std::min(sizeof buffer, left()), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the file is shorter than it was
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(got)))) return false;
        offset += got;
    }
    return true;
}

WriteFault AtomicFile::Write(std::string_view bytes) {
    if (fd_ < 0) return SystemFault(EBADF);
    if (!WriteAll(fd_, bytes)) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    return {};
}

WriteFault AtomicFile::Append(int fd, std::uint64_t size) {
    if (fd_ < 0) return SystemFault(EBADF);
    if (!CopyFileBytes(fd, size, fd_)) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    return {};
}

WriteFault AtomicFile::Restart() {
    if (fd_ < 0) return SystemFault(EBADF);
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    return {};
}

WriteFault AtomicFile::Commit() {
    if (fd_ < 0) return SystemFault(EBADF);
    // A replacement is flushed before the rename, so that after a system
    // crash the name holds either the earlier text or the whole new one. A
    // new name has no earlier text to lose, and flushing each of thousands
    // of small new files would cost several times the conversion itself.
    if (replaces_ && ::fsync(fd_) != 0) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    if (::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        Abandon();
        // A folder that appeared under the name since Open.
        if (error == EISDIR) return {WriteFault::kFolder};
        return SystemFault(error);
    }
    FreeSlot(slot_);
    slot_ = -1;
    tempPath_.clear();
    return {};
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    FreeSlot(slot_);
    slot_ = -1;
}

WriteFault WriteFileBytes(const std::string& path, std::string_view bytes) {
    AtomicFile file;
    if (WriteFault fault = file.Open(path)) return fault;
    if (WriteFault fault = file.Write(bytes)) return fault;
    return file.Commit();
}

namespace {

// Removes the file of a slot: only ever a temporary file of this program,
// even if the slot is being reused while it is read.
void RemoveSlotFile(const Slot& slot) {
    const char* name = std::strrchr(slot.path, '/');
    name = name != nullptr ? name + 1 : slot.path;
    if (std::strncmp(name, kTempPrefix, sizeof kTempPrefix - 1) == 0) ::unlink(slot.path);
}

}  // namespace

void RemoveUnfinishedFiles() noexcept {
    gRemoving.store(true);
    // Other threads go on while this runs. A file still being created is
    // either removed by its own thread, which sees gRemoving, or created
    // before that and removed here: wait a little for those to settle.
    for (int round = 0; round < 200; ++round) {
        bool creating = false;
        for (Slot& slot : gSlots) {
            const int state = slot.state.load();
            if (state == kCreated) RemoveSlotFile(slot);
            if (state == kCreating) creating = true;
        }
        if (!creating) return;
        const timespec pause{0, 500000};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace qoril::sources
