// The one chain that serves every entry, in the preview, the run and the
// command line alike: the bytes (a local file read whole, or a web page
// from the settings' fetcher), then DecodeHtmlBytes, then ConvertHtmlToText, and the
// text's bytes in the output encoding.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "decode/decode.h"
#include "source.h"
#include "text/ansi_text.h"
#include "web/fetch.h"
#include "web/http_request.h"

namespace qoril::sources {

// Why a source gave no bytes, or not all of them. The fronts word it.
struct SourceFault {
    enum Kind {
        kNone,
        kCannotRead,    // a local file could not be opened or read: `error` is errno
        kTooLarge,      // a local stream went past kMaxSourceBytes
        kTextTooLarge,  // the source's text went past kMaxTextBytes
        kNotFetched,    // a web page failed: `web` says how
        kOutOfMemory,   // the source's bytes or text did not fit in memory
    };
    Kind kind = kNone;
    int error = 0;
    web::Failure web = web::Failure::kNone;

    explicit operator bool() const { return kind != kNone; }
};

// A file that is not a regular file (a FIFO, a device) is read up to this
// many bytes, as a web body is.
inline constexpr std::size_t kMaxSourceBytes = web::kMaxBodyBytes;
// The most text one source may give, in the bytes of its encoding: a
// source past it fails (kTextTooLarge). A regular file is read to its end
// whatever its size, as the text is made as it is read.
inline constexpr std::uint64_t kMaxTextBytes = kMaxSourceBytes;

// Reads a whole local file ("-" is standard input). On failure the bytes
// are empty, or what was read before a stream went past kMaxSourceBytes.
text::ByteBlock ReadLocalFile(const std::string& path, SourceFault* fault = nullptr);

struct FetchSettings;

// How the body of a web source is fetched. `settings.wait` is never null
// when SourceBytes calls it. A front passes its own to load the network
// code its own way (the command line's web module).
// `contentType`, when given, receives the response's Content-Type value,
// whose charset decides how the page is decoded. A fetcher fills
// `settings.info`, when given, with the final status and Retry-After; one
// that does not leaves error statuses unretried.
using WebFetcher =
    std::function<text::ByteBlock(const std::string& url, const FetchSettings& settings,
                                  web::Failure* failure, std::string* contentType)>;

// The library's fetcher: web::FetchUrl with the settings' time-out and wait.
// Alone in its object file (web_fetch.cpp); a program that passes its own
// fetcher everywhere links without it and without the network code (see
// CMakeLists.txt).
text::ByteBlock FetchWithWebLibrary(const std::string& url, const FetchSettings& settings,
                                    web::Failure* failure, std::string* contentType);

// Waits `delay` between two attempts at a page; false when the wait was
// cut short (the work was cancelled or stopped): no further attempt is made.
using RetryPause = std::function<bool(std::chrono::milliseconds delay)>;

// Attempts at one page after the first, when it failed in a way that may
// pass: web::Failure kCannotConnect, kConnectionBroken, kTimedOut, or a
// final status of 429, 500, 502, 503 or 504.
inline constexpr int kDefaultRetries = 3;
// The wait before the first retry; each later one waits twice as long.
inline constexpr std::chrono::milliseconds kDefaultRetryBase{1000};
// A Retry-After of up to this many seconds replaces the wait.
inline constexpr int kMaxRetryAfterSeconds = 60;

struct FetchSettings {
    int timeoutSeconds = 0;                    // 0: web::kDefaultTimeoutSeconds
    wait::WorkerWait* wait = nullptr;          // null: a BlockingWait of the fetch's own
    WebFetcher fetcher = FetchWithWebLibrary;  // empty: web sources are not fetched (kOther)
    int retries = kDefaultRetries;             // 0: one attempt only
    std::chrono::milliseconds retryBase = kDefaultRetryBase;
    RetryPause pause = {};           // empty: the calling thread sleeps
    web::FetchInfo* info = nullptr;  // filled by the fetcher, when given
    // Set: the fetcher hands the body here as it arrives (web::FetchUrlInto)
    // and returns nothing. A fetcher that cannot returns the body as usual.
    web::BodyReceiver* body = nullptr;
    // What one source may give (StreamSourceText): the bytes of a local
    // stream, and the text of any source.
    std::uint64_t maxStreamBytes = kMaxSourceBytes;
    std::uint64_t maxTextBytes = kMaxTextBytes;
};

// Whether a failed attempt may succeed when tried again.
bool IsTransientFailure(web::Failure failure, int status);

// The wait before retry number `retry` (0 for the first): the Retry-After
// of the failed attempt when it asks for 0 to kMaxRetryAfterSeconds
// seconds, else base, 2 base, 4 base...
std::chrono::milliseconds RetryDelay(int retry, std::chrono::milliseconds base,
                                     int retryAfterSeconds);

// The bytes of one source. Never fails: a fault gives an empty block (or
// the part of a web body that came before a cut). A web page whose fetch
// failed in a way that may pass is fetched again, up to `settings.retries`
// more times, after RetryDelay. `contentType`, when
// given, receives a web page's Content-Type (empty for a local file).
text::ByteBlock SourceBytes(const Source& source, const FetchSettings& settings,
                            SourceFault* fault = nullptr, std::string* contentType = nullptr);

// Decode then convert, streaming: the decoded page is never held whole.
text::AnsiText BytesToText(std::string_view bytes, const decode::DecodeOptions& options = {});

enum class TextEncoding;

// Where the text of a source goes as it is made: bytes in the text's
// encoding, in pieces.
class TextOutput {
  public:
    virtual ~TextOutput() = default;
    // False when the bytes could not be kept: the source is read no further.
    virtual bool Write(std::string_view bytes) = 0;
    // Another attempt at the source begins: what was written is forgotten.
    virtual void Restart() = 0;
};

// The text of one source, made as its bytes come and written to `out` in
// `encoding`: a local file read in blocks, a web page's body as the fetcher
// gives it, each decoded, converted (unless `convert` is false: the decoded
// page) and encoded on the way. The memory it takes does not grow with the
// source. Returns the source's fault; kNone also when `out` refused bytes,
// which its owner knows. After a fault, `out` holds a part of the text or
// none: the owner drops it.
SourceFault StreamSourceText(const Source& source, const FetchSettings& settings, TextOutput& out,
                             TextEncoding encoding, bool convert = true);

// The text of one source, in `form`, as a run writes it. Memory running out
// on the way is that source's failure (kOutOfMemory), with an empty text.
text::AnsiText SourceText(const Source& source, const FetchSettings& settings,
                          SourceFault* fault = nullptr,
                          decode::TextForm form = decode::TextForm::kGbk);

// The decoded page of one source, in `form`, as the link import searches
// it.
text::AnsiText SourcePage(const Source& source, const FetchSettings& settings,
                          SourceFault* fault = nullptr,
                          decode::TextForm form = decode::TextForm::kGbk);

// What a text is written in. GBK texts are worked on in code page 936, as
// they are written; UTF-8 and GB18030 texts in UTF-8, so that no character
// a page holds is lost on the way.
enum class TextEncoding { kGbk, kUtf8, kGb18030 };

// The form of the texts the chain makes for `encoding`.
decode::TextForm FormOf(TextEncoding encoding);

// The bytes a file holds for `text`, a text in FormOf(encoding): code page
// 936 and UTF-8 as they are, GB18030 encoded from UTF-8. No byte-order
// mark.
std::string EncodeText(std::string_view text, TextEncoding encoding);

// The same for a text that comes in pieces (a UTF-8 character may be cut
// between two), handing the bytes to `sink`.
class TextEncoder {
  public:
    TextEncoder(TextEncoding encoding, text::TextSink sink);
    void Feed(std::string_view piece);
    // Writes out what a cut character left; call once, after the last Feed.
    void Finish();

  private:
    text::TextSink sink_;
    // Made only for GB18030: it opens two ICU converters.
    std::unique_ptr<decode::Gb18030Encoder> gb18030_;
};

}  // namespace qoril::sources
