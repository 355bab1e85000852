// Reading a local source as a stream of blocks: a regular file, a FIFO, a
// device or standard input ("-").
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "fetch_settings.h"

namespace qoril::sources {

// What a reader of blocks wants after one.
enum class TakeNext {
    kMore,   // the next block
    kEnded,  // nothing more counts: a regular file is read no further, a
             // stream is read to its end (within its limit) and dropped
    kStop,   // nothing more: reading stops here
};
using BlockTaker = std::function<TakeNext(std::string_view block)>;

// Reads `path` in blocks of at most 1 MiB (a smaller regular file in one
// block of its size) and hands them to `take` until the end, or until
// `take` wants no more (see TakeNext). A FIFO without a writer is waited for within the
// settings' time-out (kNoWriter when none comes; the settings' pause, when
// given, is asked whether to go on). A source that is not a regular file
// could be endless: it fails at `settings.maxStreamBytes` (kTooLarge). A
// folder or a missing name fails with kCannotRead.
SourceFault ReadLocalSource(const std::string& path, const FetchSettings& settings,
                            const BlockTaker& take);

}  // namespace qoril::sources
