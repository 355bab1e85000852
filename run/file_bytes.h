// Bytes written to and copied between descriptors whole, through short
// writes and interrupted calls.
#pragma once

#include <cstdint>
#include <string_view>

namespace qoril::sources {

// Writes `size` bytes of the file open as `from`, from `offset` on, to
// `to` at its position, in large steps: copied inside the kernel where it
// can (copy_file_range, sendfile), read and written otherwise. errno on
// failure.
bool CopyFileBytes(int from, std::uint64_t offset, std::uint64_t size, int to);

// Writes all of `bytes` to `fd`; errno on failure.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace qoril::sources
