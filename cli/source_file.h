// The bytes of one source for the command line: a read-only mapping of a
// regular file where the platform offers one (no copy of a large page is
// made), otherwise the file or standard input read into memory.
#pragma once

#include <string>
#include <string_view>

namespace qoril::cli {

class SourceBytes {
  public:
    SourceBytes() = default;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    ~SourceBytes();

    // Opens `path` ("-" for standard input). On failure returns false, sets
    // `reason` and leaves the bytes empty.
    bool Open(const std::string& path, std::string& reason);

    std::string_view Bytes() const;

  private:
    void Release();

    std::string buffer_;
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};

}  // namespace qoril::cli
