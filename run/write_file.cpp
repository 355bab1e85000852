#include "write_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// The temporary files that have a name, for RemoveUnfinishedFiles: the
// named files of file systems without unnamed ones, and every file in the
// moment between getting its hidden name and its final one. A slot is
// free (0), being filled (1), holds the name of a file being created (2),
// or of a file that exists (3); a signal handler reads only slots that hold
// a name. A write that finds no free slot goes on without one: it is then
// only left behind if the process is killed during it.
enum SlotState { kFree = 0, kFilling = 1, kCreating = 2, kCreated = 3 };
constexpr int kSlots = 512;
constexpr std::size_t kSlotNameBytes = 64;
struct Slot {
    std::atomic<int> state{0};
    int folderFd = -1;
    char name[kSlotNameBytes]{};
};
// Zero bytes from the program's image, never touched before a file is
// written: a program that writes nothing pays nothing for the table.
constinit Slot gSlots[kSlots];
// Set once the files are being removed: no new temporary file is kept.
std::atomic<bool> gRemoving{false};

int TakeSlot(int folderFd, const std::string& name) {
    if (name.size() >= kSlotNameBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling)) {
            gSlots[i].folderFd = folderFd;
            std::memcpy(gSlots[i].name, name.c_str(), name.size() + 1);
            gSlots[i].state.store(kCreating);
            return i;
        }
    }
    return -1;
}

void FreeSlot(int slot) {
    if (slot >= 0) gSlots[slot].state.store(kFree);
}

WriteFault SystemFault(int error) {
    return {WriteFault::kSystem, error};
}

// A hidden name no other file of this process has: the prefix, the
// process and a counter.
std::string TemporaryName() {
    static std::atomic<unsigned long> counter{0};
    return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// The process a temporary name was made by; 0 when the name is not one.
pid_t OwnerOf(std::string_view name) {
    const std::string_view prefix = kTemporaryPrefix;
    if (name.substr(0, prefix.size()) != prefix) return 0;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9 || dash + 1 == name.size()) {
        return 0;
    }
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return 0;
    pid_t pid = 0;
    for (const char c : name.substr(0, dash))
        pid = pid * 10 + (c - '0');
    return pid;
}

// Locks the whole file open as `fd` for as long as that open file
// description lives: another process's RemoveStaleTemporaryFiles then
// leaves it alone. A file system without locks refuses, and the file goes
// on unlocked (its age still guards it).
void LockWhileWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether the hidden file `name` in the folder open as `folderFd` was left
// by a process that no longer writes it.
bool IsStale(int folderFd, const char* name, pid_t owner) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool stale = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                 info.st_mtime < std::time(nullptr) - kStaleTemporaryAgeSeconds;
    if (stale) {
        // A read lock conflicts with the writer's write lock, which every
        // process and machine that shares the file system sees.
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
            // Held: a live writer. No locks here at all: only a process
            // gone from this PID namespace (kill with no signal fails with
            // ESRCH) is known to be done with it.
            stale = errno != EAGAIN && errno != EACCES && (::kill(owner, 0) != 0 && errno == ESRCH);
        }
    }
    ::close(fd);
    return stale;
}

}  // namespace

OutputFolder::~OutputFolder() {
    if (fd_ >= 0) ::close(fd_);
}

WriteFault OutputFolder::Open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return SystemFault(errno);
    path_ = path;
    return {};
}

std::string OutputFolder::PathOf(const std::string& name) const {
    if (path_.empty()) return name;
    return path_.back() == '/' ? path_ + name : path_ + "/" + name;
}

void OutputFolder::RemoveStaleTemporaryFiles() const {
    if (fd_ < 0) return;
    const int listFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        // The PID in the name says nothing of a process in another PID
        // namespace or on another machine: the lock and the age decide.
        const pid_t owner = OwnerOf(entry->d_name);
        if (owner > 0 && IsStale(fd_, entry->d_name, owner)) ::unlinkat(fd_, entry->d_name, 0);
    }
    ::closedir(listing);
}

AtomicFile::~AtomicFile() {
    Abandon();
}

WriteFault AtomicFile::Open(const std::string& path) {
    Abandon();
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (WriteFault fault = ownFolder_.Open(folder)) return fault;
    return Open(ownFolder_, std::string(FileNameOf(path)));
}

WriteFault AtomicFile::Aim(int folderFd, const std::string& name) {
    const NameFault nameFault = CheckFileName(name);
    if (nameFault != NameFault::kNone) return {WriteFault::kBadName, 0, nameFault};
    // What stands under the final name now decides whether it may be
    // replaced, and the mode the new file keeps. The name is never opened.
    struct stat info {};
    bool replaces = false;
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode)) return {WriteFault::kLink};
        if (S_ISDIR(info.st_mode)) return {WriteFault::kFolder};
        if (!S_ISREG(info.st_mode)) return {WriteFault::kNotRegular};
        replaces = true;
    } else if (errno != ENOENT) {
        return SystemFault(errno);
    }
    name_ = name;
    replaces_ = replaces;
    mode_ = info.st_mode & 07777;
    return {};
}

WriteFault AtomicFile::Open(const OutputFolder& folder, const std::string& name) {
    Abandon();
    if (!folder.IsOpen()) return SystemFault(EBADF);
    if (const WriteFault fault = Aim(folder.Descriptor(), name)) return fault;
    return Create(folder);
}

WriteFault AtomicFile::OpenUnnamed(const OutputFolder& folder) {
    Abandon();
    if (!folder.IsOpen()) return SystemFault(EBADF);
    name_.clear();
    replaces_ = false;
    return Create(folder);
}

WriteFault AtomicFile::Create(const OutputFolder& folder) {
    const int folderFd = folder.Descriptor();

    // A file without a name first: a process killed before Commit leaves
    // nothing at all.
    int fd = -1;
    if (folder.UsesUnnamedFiles()) {
        fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // Only a file system without unnamed files (or an old kernel) gets
        // a hidden named file instead, this one and every later one; any
        // other error is the folder's.
        if (fd < 0) {
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
                return SystemFault(errno);
            }
            folder.unnamedFiles_.store(false);
        }
    }
    std::string temp;
    int slot = -1;
    if (fd < 0) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = TemporaryName();
            // Registered before it exists, so that no moment passes in
            // which a signal would leave it behind.
            slot = TakeSlot(folderFd, temp);
            fd = ::openat(folderFd, temp.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                const int error = errno;
                FreeSlot(slot);
                slot = -1;
                if (error != EEXIST) return SystemFault(error);
            }
        }
        if (fd < 0) return SystemFault(EEXIST);
        // A file created while a signal handler removes the others would
        // outlive the process: it goes at once.
        if (gRemoving.load()) {
            ::close(fd);
            ::unlinkat(folderFd, temp.c_str(), 0);
            FreeSlot(slot);
            return SystemFault(EINTR);
        }
        if (slot >= 0) gSlots[slot].state.store(kCreated);
    }
    // Locked before it can have a name, until it has its final one.
    LockWhileWriting(fd);
    folderFd_ = folderFd;
    tempName_ = std::move(temp);
    unnamed_ = tempName_.empty();
    fd_ = fd;
    slot_ = slot;
    if (replaces_ && ::fchmod(fd_, mode_) != 0) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    return {};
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

WriteFault AtomicFile::Append(int fd, std::uint64_t offset, std::uint64_t size) {
    if (fd_ < 0) return SystemFault(EBADF);
    if (!CopyFileBytes(fd, offset, size, fd_)) {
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

WriteFault AtomicFile::Commit(const std::string& name) {
    if (fd_ < 0) return SystemFault(EBADF);
    WriteFault fault = Aim(folderFd_, name);
    if (!fault && replaces_ && ::fchmod(fd_, mode_) != 0) fault = SystemFault(errno);
    if (fault) {
        Abandon();
        return fault;
    }
    return Commit();
}

WriteFault AtomicFile::Commit() {
    if (fd_ < 0) return SystemFault(EBADF);
    if (name_.empty()) {
        // Opened unnamed, and committed without a name.
        Abandon();
        return SystemFault(EINVAL);
    }
    // A replacement is flushed before the rename, so that after a system
    // crash the name holds either the earlier text or the whole new one. A
    // new name has no earlier text to lose, and flushing each of thousands
    // of small new files would cost several times the conversion itself.
    if (replaces_ && ::fsync(fd_) != 0) {
        const int error = errno;
        Abandon();
        return SystemFault(error);
    }
    if (unnamed_) {
        // The whole text gets a hidden name, then the final one: a rename
        // is what replaces an earlier file in one step.
        for (int attempt = 0; attempt < 100 && tempName_.empty(); ++attempt) {
            std::string temp = TemporaryName();
            slot_ = TakeSlot(folderFd_, temp);
            if (slot_ >= 0) gSlots[slot_].state.store(kCreated);
            // Linking a descriptor by itself needs a privilege; its name in
            // /proc does not.
            int linked = ::linkat(fd_, "", folderFd_, temp.c_str(), AT_EMPTY_PATH);
            if (linked != 0 && errno != EEXIST) {
                const std::string self = "/proc/self/fd/" + std::to_string(fd_);
                linked =
                    ::linkat(AT_FDCWD, self.c_str(), folderFd_, temp.c_str(), AT_SYMLINK_FOLLOW);
            }
            if (linked == 0) {
                tempName_ = std::move(temp);
            } else {
                const int error = errno;
                FreeSlot(slot_);
                slot_ = -1;
                if (error != EEXIST) {
                    Abandon();
                    return SystemFault(error);
                }
            }
        }
        if (tempName_.empty()) {
            Abandon();
            return SystemFault(EEXIST);
        }
        unnamed_ = false;
    }
    // The file is closed before the rename, so that an error only the
    // close reports (a network file system's) leaves the earlier file as
    // it was; a second descriptor holds the lock through the rename.
    const int fd = fd_;
    fd_ = -1;
    const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto release = [held] {
        if (held >= 0) ::close(held);
    };
    if (::close(fd) != 0) {
        const int error = errno;
        Abandon();
        release();
        return SystemFault(error);
    }
    if (::renameat(folderFd_, tempName_.c_str(), folderFd_, name_.c_str()) != 0) {
        const int error = errno;
        Abandon();
        release();
        // A folder that appeared under the name since Open.
        if (error == EISDIR) return {WriteFault::kFolder};
        return SystemFault(error);
    }
    release();
    FreeSlot(slot_);
    slot_ = -1;
    tempName_.clear();
    return {};
}

void AtomicFile::RemoveTemporaryName() {
    if (!tempName_.empty() && folderFd_ >= 0) ::unlinkat(folderFd_, tempName_.c_str(), 0);
    tempName_.clear();
}

void AtomicFile::Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    RemoveTemporaryName();
    unnamed_ = false;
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
    if (std::strncmp(slot.name, kTemporaryPrefix, sizeof kTemporaryPrefix - 1) == 0) {
        ::unlinkat(slot.folderFd, slot.name, 0);
    }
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
