// A text kept aside until it is known to be whole: the first bytes in
// memory, the rest in an unnamed temporary file, so that a text of any
// length costs a bounded amount of memory and a short one no file at all.
// Nothing is left on disk whatever happens: the file has no name.
//
// The memory is taken in blocks as the text grows (small ones first, so
// that a short text costs little), and a block once filled is never moved:
// a text at the limit costs the limit, not the limit and a copy of half
// of it. What goes to the file is gathered into writes of kFileBlockBytes,
// however small the pieces that come.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sources/text_output.h"
#include "write_file.h"

namespace qoril::sources {

class Spool {
  public:
    // Keeps up to `memoryBytes` in memory, taking it as the text grows; the
    // file, when one is needed, is made in `folder` (where the text will go,
    // so that copying it costs little).
    Spool(std::string folder, std::size_t memoryBytes);
    // The same in a folder held open (OutputFolder::Descriptor), which
    // must stay open as long as the spool.
    Spool(int folderFd, std::size_t memoryBytes);
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Adds bytes. After a fault the spool holds an unknown part of them:
    // Clear it before it is used again.
    WriteFault Write(std::string_view bytes);
    // Forgets everything written, and gives back the file: the next text
    // starts empty, whatever became of the last one.
    void Clear();
    std::uint64_t Size() const { return memoryUsed_ + fileBytes_ + pending_.size(); }

    // Adds the text of `other`.
    WriteFault Append(const Spool& other);

    // Writes the text to the file descriptor `fd`, at its position.
    WriteFault CopyTo(int fd) const;
    // Appends bytes `offset` to `offset + size` of the text to `file`.
    WriteFault CopyRangeTo(AtomicFile& file, std::uint64_t offset, std::uint64_t size) const;

    // The file is written in blocks of this size.
    static constexpr std::size_t kFileBlockBytes = std::size_t{64} << 10;

  private:
    WriteFault OpenFile();
    // Adds bytes to the memory, which has room for them.
    void Keep(std::string_view bytes);
    // Adds bytes past the memory: gathered, written to the file in blocks.
    WriteFault Spill(std::string_view bytes);
    // Writes the gathered bytes to the file.
    WriteFault WritePending();
    // Writes `bytes` at the file's end.
    WriteFault WriteToFile(std::string_view bytes);

    std::string folder_;
    int folderFd_;
    std::size_t memoryBytes_;
    // The text is: the memory's blocks, then the file, then the pending
    // bytes (not yet in the file).
    std::vector<std::string> memory_;
    std::size_t memoryUsed_ = 0;
    int fd_ = -1;
    std::uint64_t fileBytes_ = 0;
    std::string pending_;
};

// A source's text streamed into a spool; `fault` says why it refused bytes.
class SpoolOutput : public TextOutput {
  public:
    explicit SpoolOutput(Spool& spool) : spool_(spool) {}
    bool Write(std::string_view bytes) override {
        if (!fault) fault = spool_.Write(bytes);
        return !fault;
    }
    void Restart() override {
        spool_.Clear();
        fault = {};
    }

    WriteFault fault;

  private:
    Spool& spool_;
};

// The folder for temporary files: $TMPDIR, or /tmp.
std::string TemporaryFolder();

}  // namespace qoril::sources
