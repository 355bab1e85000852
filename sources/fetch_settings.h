// How a source's bytes are got: the settings of a fetch (the fetcher, the
// wait, the retries, the limits). Every way a source is read takes these;
// the faults and the limits themselves are in source_fault.h. The network
// code's own headers are left to the files that call it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "source_fault.h"
#include "text/ansi_text.h"
#include "web/failure.h"

namespace qoril::wait {
class WorkerWait;
}  // namespace qoril::wait

namespace qoril::web {
struct FetchInfo;
class BodyReceiver;
}  // namespace qoril::web

namespace qoril::sources {

struct FetchSettings;

// How one attempt at a web page is fetched. `settings.wait` is never null
// when it is called. A front passes its own to load the network code its
// own way (the command line's web module). When `settings.body` is set the
// body goes there as it arrives and nothing is returned; otherwise the
// body is returned whole. `contentType`, when given, receives the
// response's Content-Type. A fetcher fills `settings.info`, when given,
// with the final status, Retry-After and address; one that does not leaves
// error statuses unretried.
using WebFetcher =
    std::function<text::ByteBlock(const std::string& url, const FetchSettings& settings,
                                  web::Failure* failure, std::string* contentType)>;

// The library's fetcher: web::FetchUrl (or FetchUrlInto) with the
// settings' time-out and wait. Alone in its object file (web_fetch.cpp); a
// program that passes its own fetcher everywhere links without it and
// without the network code (see CMakeLists.txt).
text::ByteBlock FetchWithWebLibrary(const std::string& url, const FetchSettings& settings,
                                    web::Failure* failure, std::string* contentType);

// Waits `delay` between two attempts at a page; false when the wait was
// cut short (the work was cancelled or stopped): no further attempt is made.
using RetryPause = std::function<bool(std::chrono::milliseconds delay)>;

// A wait before another attempt at a page is about to begin: retry number
// `retry` of `retries` (1 for the first), after `delay`, because the last
// attempt failed as `why` says.
struct RetryNotice {
    int retry = 0;
    int retries = 0;
    std::chrono::milliseconds delay{0};
    SourceFault why;
};

// Told of each wait before it begins, on the thread that fetches.
using RetryNotifier = std::function<void(const RetryNotice& notice)>;

// Attempts at one page after the first, when it failed in a way that may
// pass (see retry.h).
inline constexpr int kDefaultRetries = 3;
// The wait before the first retry; each later one waits twice as long.
inline constexpr std::chrono::milliseconds kDefaultRetryBase{1000};

struct FetchSettings {
    int timeoutSeconds = 0;                    // 0: kDefaultTimeoutSeconds
    wait::WorkerWait* wait = nullptr;          // null: a BlockingWait of the fetch's own
    WebFetcher fetcher = FetchWithWebLibrary;  // empty: web sources are not fetched (kOther)
    int retries = kDefaultRetries;             // 0: one attempt only
    std::chrono::milliseconds retryBase = kDefaultRetryBase;
    // Also asked, with no delay, whether a wait for a FIFO's writer goes
    // on: false calls it off.
    RetryPause pause = {};           // empty: the calling thread sleeps
    web::FetchInfo* info = nullptr;  // filled by the fetcher, when given
    RetryNotifier onRetry = {};      // empty: the waits are not told
    // Set: the fetcher hands the body here as it arrives (web::FetchUrlInto)
    // and returns nothing. A fetcher that cannot returns the body as usual.
    web::BodyReceiver* body = nullptr;
    // What one source may give: the bytes of a local stream, and the text
    // of any source.
    std::uint64_t maxStreamBytes = kMaxSourceBytes;
    std::uint64_t maxTextBytes = kMaxTextBytes;
};

}  // namespace qoril::sources
