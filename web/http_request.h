// One HTTP exchange on a worker thread of its own, so that the calling
// thread can go on handling window events while it waits.
//
// The caller hands the worker the request (the address and the limits) and
// gets back the reply: the final response's header block, its body and why
// the exchange failed, if it did.
//
// The caller waits through the WorkerWait its options name: the window
// waits in a nested event loop, the command line simply blocks. The
// time-out is a quiet spell: it expires only after timeoutSeconds in which
// the worker did not end and (for the window) no input event arrived. A
// worker left behind at the time-out is cancelled, not killed: it stops at
// its next progress report, hands back nothing that anyone reads, and
// releases all it holds.
//
// The HTTP work is libcurl's: HTTP/1.1 GET, redirects followed (at most 20,
// to http and https only), cookies kept in one store shared by every
// request of the process and saved in the user's data folder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "failure.h"
#include "text/ansi_text.h"
#include "wait/worker_wait.h"

namespace qoril::web {

inline constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr char kDefaultAccept[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
    "application/x-shockwave-flash, application/vnd.ms-excel, application/vnd.ms-powerpoint, "
    "application/msword, */*\r\n";
inline constexpr int kDefaultTimeoutSeconds = 90;
inline constexpr int kMaxRedirects = 20;
// A body (received, or after gzip decoding) stops growing here and is cut,
// unless a request names its own limit.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{512} << 20;

// Takes the body of the final response as it arrives
// (HttpRequestOptions::stream), on the exchange's worker thread, and never
// after HttpRequest has returned.
class BodyStream {
  public:
    enum class Start {
        kStream,   // hand the body's bytes to Take
        kCollect,  // collect the body as usual, to be returned
        kStop,     // the body is not wanted: the exchange stops
    };
    virtual ~BodyStream() = default;
    // A response's body begins; `headers` is its header block.
    virtual Start Begin(std::string_view headers) = 0;
    // The body's next bytes, as they came; false stops the exchange.
    virtual bool Take(std::string_view bytes) = 0;
};

struct HttpRequestOptions {
    wait::WorkerWait& wait;  // how the caller waits; must outlive the call
    int timeoutSeconds = 0;  // 0 means kDefaultTimeoutSeconds
    // The body stops growing here and is cut (Failure::kBodyCut).
    std::size_t maxBodyBytes = kMaxBodyBytes;
    // A CA bundle file the certificate check trusts in place of the
    // system's store (tests trust their own authority); empty: the system's.
    std::string certificateAuthorityFile = {};
    // "host:port" of an HTTP proxy for http addresses; blank is none. Tests
    // and benchmarks reach named hosts on a loopback server through it.
    std::string proxy = {};
    // Set: a body goes here as it comes (within maxBodyBytes) instead of
    // being collected, and HttpRequest returns what was collected only.
    BodyStream* stream = nullptr;
};

// Performs one exchange and returns the body of the final response, empty
// whenever the exchange did not complete (an error status's body is a body
// like any other). `responseHeaders`, when given, receives the status line
// and header lines of the final response, each ending in CR LF, however
// long; empty when no reply came. `failure`, when given, says why the body
// is empty or cut. `finalUrl`, when given, receives the address of the
// final response when redirects led to it, and is empty otherwise.
text::ByteBlock HttpRequest(std::string_view url, const HttpRequestOptions& options,
                            std::string* responseHeaders = nullptr, Failure* failure = nullptr,
                            std::string* finalUrl = nullptr);

}  // namespace qoril::web
