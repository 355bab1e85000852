// The cookie file on disk: reading it whole when it is a small regular
// file, locking it against other processes that save at the same time, and
// replacing it atomically, so that a reader never sees half a file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qoril::web {

// A cookie file larger than this, or one that is not a regular file, is
// ignored with a warning.
inline constexpr std::size_t kMaxCookieFileBytes = std::size_t{4} << 20;

}  // namespace qoril::web

namespace qoril::web::detail {

// The text of the cookie file at `path`, read without a lock; nothing when
// it is missing, or (with a warning) not a regular file or larger than
// kMaxCookieFileBytes. A FIFO in its place does not stall the read.
std::optional<std::string> ReadCookieFile(const std::string& path);

// The cookie file at `path`, opened (created, mode 0600, with its folder
// and the folder's parent, if missing) and locked exclusively against other
// processes; the lock lasts until the file is closed. A lock held elsewhere
// for more than about 5 s, or a path that is not a regular file, gives -1.
int OpenLockedCookieFile(const std::string& path);

// The text of the open cookie file `fd` (named `path` in warnings); nothing
// when it is not a regular file or larger than kMaxCookieFileBytes.
std::optional<std::string> ReadOpenCookieFile(int fd, const std::string& path);

// Writes `contents` to a new file of a unique name beside `path` and renames
// it over `path`; created 0600, as cookies may be credentials. On failure
// the file at `path` stays as it was and no temporary file is left.
void ReplaceFile(const std::string& path, std::string_view contents);

}  // namespace qoril::web::detail
