// The one way a text file is written, by the window's run and the command
// line alike: the bytes go into a new hidden file beside the final name and
// the file is then renamed onto the final name (flushed to disk first when
// it replaces an earlier file). A file is therefore either the whole new
// text or the earlier one, never a text cut short by a full disk, a failed
// write, a killed process or a system crash.
//
// Nothing is ever written through the final name: an existing symbolic
// link, FIFO, folder or device there is reported, not followed or opened,
// so a write can neither land elsewhere nor block.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "sources/source.h"

namespace qoril::sources {

// Why a text file was not written.
struct WriteFault {
    enum Kind {
        kNone,
        kBadName,     // `name` says how
        kOwnSource,   // the file is one of the run's sources
        kLink,        // the final name is a symbolic link
        kFolder,      // the final name is a folder
        kNotRegular,  // the final name is a FIFO, a device or a socket
        kSystem,      // `error` is errno
    };
    Kind kind = kNone;
    int error = 0;
    NameFault name = NameFault::kNone;

    explicit operator bool() const { return kind != kNone; }
};

// A folder held open for a whole run: every file of the run is created,
// renamed and removed relative to it, so that all of them land in the
// folder the run began with even if its path is re-pointed meanwhile (a
// symbolic link changed, a folder renamed).
class OutputFolder {
  public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Opens `path`, following a symbolic link once, here and only here.
    // errno-style fault when it is no folder or cannot be opened.
    WriteFault Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }
    // The path of `name` in the folder, for messages.
    std::string PathOf(const std::string& name) const;

    // Removes the hidden temporary files that killed processes left here
    // (where the file system could not give them unnamed files). A writer
    // holds a lock on its hidden file for as long as it writes, and the
    // lock is what tells a live file from a stale one, whatever machine or
    // PID namespace its process runs in: a file goes only when its lock
    // can be taken and it was last written kStaleTemporaryAge ago. Where
    // the file system has no locks, its process must also be gone from
    // this PID namespace.
    void RemoveStaleTemporaryFiles() const;

    // Whether files are first made unnamed (O_TMPFILE): true until the
    // file system refuses one, then hidden named files are made at once.
    // Tests turn it off to take the hidden-name path on any file system.
    void UseUnnamedFiles(bool use) { unnamedFiles_.store(use); }
    bool UsesUnnamedFiles() const { return unnamedFiles_.load(); }

  private:
    friend class AtomicFile;

    int fd_ = -1;
    std::string path_;
    mutable std::atomic<bool> unnamedFiles_{true};
};

// A hidden temporary file last written longer ago than this, and not
// locked, is stale. Long enough that a file just made, not yet locked, or
// whose lock a file system without locks cannot show, is never taken.
inline constexpr int kStaleTemporaryAgeSeconds = 10 * 60;

// A file being written: Open creates an unnamed file in the folder (a
// hidden named one where the file system has no unnamed files), Write adds
// bytes, Commit flushes it, gives it a hidden name and renames that onto
// the final name. The file is locked (an open file description lock) from
// its creation to the rename, so that no other run removes it as stale. Anything short of a
// successful Commit (a failure, the object's end, a killed process) leaves no file behind and the
// earlier file as it was.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the final name `name` in `folder` (which must stay open until
    // the file is committed or abandoned) and creates the file that will
    // become it, with mode 0666 less the umask, or the earlier file's mode
    // when it replaces one.
    WriteFault Open(const OutputFolder& folder, const std::string& name);
    // The same for a file whose final name is known only when it is
    // whole: Commit(name) gives it.
    WriteFault OpenUnnamed(const OutputFolder& folder);
    // The same for a path: its folder is opened for this file alone.
    WriteFault Open(const std::string& path);
    WriteFault Write(std::string_view bytes);
    // Appends `size` bytes of the file open as `fd`, from `offset` on.
    WriteFault Append(int fd, std::uint64_t offset, std::uint64_t size);
    // Forgets what was written so far (a new attempt at the text begins).
    WriteFault Restart();
    WriteFault Commit();
    // Commits under `name`, checked now as Open checks its name.
    WriteFault Commit(const std::string& name);
    // Removes the temporary file; the final name is untouched.
    void Abandon();

  private:
    // Removes the named temporary file, if there is one.
    void RemoveTemporaryName();
    // Checks `name` as the final name in the folder open as `folderFd` and
    // takes it, with whether it replaces a file and that file's mode.
    WriteFault Aim(int folderFd, const std::string& name);
    // Creates the file, unnamed or under a hidden name, in `folder`.
    WriteFault Create(const OutputFolder& folder);

    int folderFd_ = -1;
    OutputFolder ownFolder_;  // for Open(path)
    std::string name_;
    std::string tempName_;   // the hidden name, while the file has one
    bool unnamed_ = false;   // the file has no name until Commit
    bool replaces_ = false;  // an earlier file stands under the final name
    mode_t mode_ = 0;        // that file's mode, which the new one takes
    int fd_ = -1;
    int slot_ = -1;  // in the table of files to remove on a signal
};

// Writes `bytes` as the whole content of `path` through an AtomicFile.
WriteFault WriteFileBytes(const std::string& path, std::string_view bytes);

// The hidden names temporary files are given start so.
inline constexpr char kTemporaryPrefix[] = ".qoril-tmp-";

// Removes every temporary file still being written. Async-signal-safe: the
// command line calls it from its SIGINT and SIGTERM handlers, so an
// interrupted run leaves no temporary file behind.
void RemoveUnfinishedFiles() noexcept;

}  // namespace qoril::sources
