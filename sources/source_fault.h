// Why a source gave no text, or not all of it, and the limits past which
// it fails. Needs no network code: every reader of a source, and every
// front that words a fault, takes it from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "web/failure.h"

namespace qoril::sources {

// Why a source gave no text, or not all of it. The fronts word it.
struct SourceFault {
    enum Kind {
        kNone,
        kCannotRead,    // a local file could not be opened or read: `error` is errno
        kTooLarge,      // a local stream went past its limit
        kTextTooLarge,  // the source's text went past its limit
        kNotFetched,    // a web page failed: `web` says how
        kOutOfMemory,   // the source's bytes or text did not fit in memory
        kNoWriter,      // a FIFO got no writer within the time-out
    };
    Kind kind = kNone;
    int error = 0;
    web::Failure web = web::Failure::kNone;
    // kNotFetched: the final response's status (0: none came) and its
    // reason phrase ("Not Found"), so that an error status can be named.
    int status = 0;
    std::string reason = {};

    explicit operator bool() const { return kind != kNone; }
};

// A file that is not a regular file (a FIFO, a device) is read up to this
// many bytes, as a web body is (web::kMaxBodyBytes; web_fetch.cpp checks
// that the two agree).
inline constexpr std::size_t kMaxSourceBytes = std::size_t{512} << 20;
// The most text one source may give, in the bytes of its encoding: a
// source past it fails (kTextTooLarge). A regular file is read to its end
// whatever its size, as the text is made as it is read.
inline constexpr std::uint64_t kMaxTextBytes = kMaxSourceBytes;

// The quiet spell a source may keep before it fails: a web request's, and
// a FIFO's wait for its writer (web::kDefaultTimeoutSeconds, checked in
// web_fetch.cpp).
inline constexpr int kDefaultTimeoutSeconds = 90;

}  // namespace qoril::sources
