// One HTTP exchange on a worker thread of its own, so that the calling
// thread can go on handling window events while it waits.
//
// The request goes to the worker, and the reply comes back, through an
// ExchangeRecord: the request record ("PipeTag", url, method, proxy,
// userName, password, extraHeaders, postData, all texts) and the reply
// record ("PipeTag_OK", the headers text, the body as a byte block).
//
// The caller waits through a WorkerWait, which the front supplies: the
// window waits in a nested event loop, the command line simply blocks. The
// time-out is a quiet spell: it expires only after timeoutSeconds in which
// the worker did not end and (for the window) no input event arrived. A
// worker left behind at the time-out is cancelled, not killed: it stops at
// its next progress report, writes nothing more that anyone reads, and
// releases all it holds.
//
// The HTTP work is libcurl's: HTTP/1.1, redirects followed (at most 20, to
// http and https only), cookies kept in one store shared by every request of
// the process and saved in the user's data folder.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "exchange_record.h"
#include "text/ansi_text.h"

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

// Why an exchange gave no body, or a shortened one.
enum class Failure {
    kNone,
    kBadAddress,        // the address holds a control character
    kBadMethod,         // a method other than GET and POST
    kCannotConnect,     // host not found, connection refused, ...
    kTimedOut,          // the quiet spell passed
    kTooManyRedirects,  // more than kMaxRedirects redirects
    kBadRedirect,       // a redirect to a protocol other than http or https
    kTls,               // TLS handshake or certificate failure
    kConnectionBroken,  // the connection ended before the whole body came
    kBodyCut,           // the body reached its size limit and was cut
    kNoThread,          // the worker thread could not be started
    kOther,
    kHttpError,          // the final response's status was 400 or more
    kBadGzip,            // a gzip or deflate body that could not be decoded, or cut short
    kOutOfMemory,        // memory ran out while the body was received or decoded
    kUnsupportedCoding,  // a content coding other than gzip and deflate, or too many
    kNotWebAddress,      // a scheme other than http and https (mailto:, ftp:, ...)
    kUnparsableAddress,  // no host, a blank in the host, a port that is no port
    kNotHttp,            // the server's reply did not start with an HTTP status line
};

// A short English text naming the failure, for messages.
const char* DescribeFailure(Failure failure);

// What a worker signals when it ends. The waiting side either blocks on it
// or asks to be called back; the callback runs on the worker's thread.
class WorkerDone {
  public:
    WorkerDone();
    ~WorkerDone();
    WorkerDone(const WorkerDone&) = delete;
    WorkerDone& operator=(const WorkerDone&) = delete;

    // Marks the worker as ended and wakes the waiter.
    void Signal();
    bool IsSignalled() const;
    // Notes that bytes came from the server just now: a sign of life that
    // starts the waiter's quiet spell afresh. Cheap; callable from any
    // thread.
    void NoteActivity();
    // When NoteActivity was last called; the time of construction before.
    std::chrono::steady_clock::time_point LastActivity() const;
    // Blocks until signalled or `limit` has passed; true when signalled.
    bool WaitFor(std::chrono::milliseconds limit);
    // Calls `callback` once, when signalled (at once if already signalled).
    // The callback runs on the signalling thread and must be cheap.
    void OnSignal(std::function<void()> callback);
    // Drops the callback; after this returns it is not running and will not
    // run.
    void ClearCallback();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// How the caller waits for the worker.
class WorkerWait {
  public:
    virtual ~WorkerWait() = default;
    // Returns true when the worker ended, false when a quiet spell of
    // `quietSpell` passed first: a spell in which the worker neither ended
    // nor received a byte (done.LastActivity()), nor, where the wait handles
    // events, any input event arrived.
    virtual bool Wait(WorkerDone& done, std::chrono::seconds quietSpell) = 0;
};

// Blocks the calling thread; no events are handled meanwhile. Bytes from
// the server start the quiet spell afresh.
class BlockingWait : public WorkerWait {
  public:
    bool Wait(WorkerDone& done, std::chrono::seconds quietSpell) override;
};

// The wait used when a call passes none. Initially a BlockingWait; the
// window installs its own at start. Not owned; must outlive every request.
void SetDefaultWait(WorkerWait* wait);
WorkerWait& DefaultWait();

struct HttpRequestOptions {
    std::string method;          // "GET" or "POST" in any case; empty is GET
    std::string proxy;           // "host:port" of an HTTP proxy; blank is none
    std::string userName;        // blank is none
    std::string password;        // blank is none
    std::string extraHeaders;    // extra request lines, each ending in CR LF
    std::string postData;        // the body of a POST (a text: ends at a zero)
    int timeoutSeconds = 0;      // 0 means kDefaultTimeoutSeconds
    WorkerWait* wait = nullptr;  // null means DefaultWait()
    // The body stops growing here and is cut (Failure::kBodyCut).
    std::size_t maxBodyBytes = kMaxBodyBytes;
};

// Performs one exchange and returns the body of the final response, empty
// whenever the exchange did not complete (an error status's body is a body
// like any other). `responseHeaders`, when given, receives the status line
// and header lines of the final response, each ending in CR LF, however
// long; empty when no reply came. `failure`, when given, says why the body
// is empty or cut.
text::ByteBlock HttpRequest(std::string_view url, const HttpRequestOptions& options = {},
                            std::string* responseHeaders = nullptr, Failure* failure = nullptr);

// The worker's side: reads the request record from `record`, performs the
// exchange, writes the reply record. Exposed for tests; HttpRequest runs it
// on a thread of its own.
void HttpWorker(ExchangeRecord& record);

// Points the certificate check at a CA bundle file in place of the system's
// store. For tests, which trust their own certificate authority; empty
// restores the system store.
void SetCertificateAuthorityFile(std::string path);

}  // namespace qoril::web
