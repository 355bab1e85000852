// A text kept aside until it is known to be whole: the first bytes in
// memory, the rest in an unnamed temporary file, so that a text of any
// length costs a bounded amount of memory and a short one no file at all.
// Nothing is left on disk whatever happens: the file has no name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
    std::uint64_t Size() const { return memory_.size() + fileBytes_; }

    // Adds the text of `other`.
    WriteFault Append(const Spool& other);

    // Writes the text to the file descriptor `fd`, at its position.
    WriteFault CopyTo(int fd) const;
    // Appends bytes `offset` to `offset + size` of the text to `file`.
    WriteFault CopyRangeTo(AtomicFile& file, std::uint64_t offset, std::uint64_t size) const;

  private:
    WriteFault OpenFile();

    std::string folder_;
    int folderFd_;
    std::size_t memoryBytes_;
    std::string memory_;
    int fd_ = -1;
    std::uint64_t fileBytes_ = 0;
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
