// A page kept for a second reading: in memory up to kSpoolInMemory bytes,
// then in an unnamed temporary file the system removes when it is closed,
// so that a page of any size costs a bounded amount of memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qoril::convert::main_text {

inline constexpr std::size_t kSpoolInMemory = std::size_t{8} << 20;

class PageSpool {
  public:
    PageSpool() = default;
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    // False when the page could not be kept (no temporary file, a full
    // disk): the second reading then sees only what was kept.
    bool Append(std::string_view bytes);
    // Hands the page over in pieces, from its start; may be called again.
    void Read(const std::function<void(std::string_view)>& piece);
    bool Failed() const { return failed_; }

  private:
    // Blocks of kBlock bytes: no copy as the page grows, and blocks small
    // enough for the allocator to reuse from page to page.
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t size_ = 0;
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace qoril::convert::main_text
