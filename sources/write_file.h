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

#include <cstdint>
#include <string>
#include <string_view>

#include "source.h"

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

// A file being written: Open creates the hidden temporary file, Write adds
// bytes, Commit flushes it and renames it onto the final name. Anything
// short of a successful Commit (a failure, the object's end) removes the
// temporary file and leaves the earlier file as it was.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Checks the final name and creates the temporary file beside it, with
    // mode 0666 less the umask, or the earlier file's mode when it replaces
    // one.
    WriteFault Open(const std::string& path);
    WriteFault Write(std::string_view bytes);
    // Appends the first `size` bytes of the file open as `fd`.
    WriteFault Append(int fd, std::uint64_t size);
    // Forgets what was written so far (a new attempt at the text begins).
    WriteFault Restart();
    WriteFault Commit();
    // Removes the temporary file; the final name is untouched.
    void Abandon();

  private:
    std::string path_;
    std::string tempPath_;
    bool replaces_ = false;  // an earlier file stands under the final name
    int fd_ = -1;
    int slot_ = -1;  // in the table of files to remove on a signal
};

// Writes the first `size` bytes of the file open as `from` to `to` at its
// position, in large steps: copied inside the kernel where it can
// (copy_file_range, sendfile), read and written otherwise. errno on
// failure.
bool CopyFileBytes(int from, std::uint64_t size, int to);

// Writes all of `bytes` to `fd`; errno on failure.
bool WriteAll(int fd, std::string_view bytes);

// Writes `bytes` as the whole content of `path` through an AtomicFile.
WriteFault WriteFileBytes(const std::string& path, std::string_view bytes);

// Removes every temporary file still being written. Async-signal-safe: the
// command line calls it from its SIGINT and SIGTERM handlers, so an
// interrupted run leaves no temporary file behind.
void RemoveUnfinishedFiles() noexcept;

}  // namespace qoril::sources
