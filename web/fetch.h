// Reading a web page: the body of its address, decompressed when the
// server sent it gzip-encoded.
#pragma once

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "http_request.h"
#include "text/ansi_text.h"

namespace qoril::web {

// The settings of a fetch are those of its exchange; the body limit also
// bounds the body after its content codings are undone.
using FetchOptions = HttpRequestOptions;

// Fetches `url` with a GET (time-out kDefaultTimeoutSeconds, or the
// options' when not 0) and returns its body; empty when the fetch fails.
// The content codings the final response names (ContentCodings) are
// undone, the last applied first: gzip and x-gzip, and deflate (with its
// zlib wrapper or without). Any other coding, or more than
// kMaxContentCodings, gives an empty body and kUnsupportedCoding.
//
// `failure`, when given, receives kNone only for a fetch that fully
// succeeded; anything else is a failed fetch, also when bytes came back: an
// error page (kHttpError, status 400 or more), a coded body that could not
// be decoded or ended early (kBadGzip, the bytes decoded before the fault
// are returned), a cut or broken body, memory that ran out (kOutOfMemory).
// `httpStatus`, when given, receives the final response's status code, 0
// when no response came.
// `info`, when given, receives what a caller needs to decide whether and
// when to try again.
struct FetchInfo {
    int status = 0;              // the final response's status code; 0: no response
    int retryAfterSeconds = -1;  // its Retry-After, from now; -1: none or unreadable
    // The address of the final response when redirects led there; empty
    // when the address asked for answered itself.
    std::string finalUrl = {};
    // The reason phrase of the final response's status line ("Not Found"),
    // or the standard phrase of its status when the server gave none;
    // empty when no response came.
    std::string reason = {};
};
text::ByteBlock FetchUrl(std::string_view url, const FetchOptions& options,
                         Failure* failure = nullptr, int* httpStatus = nullptr,
                         std::string* contentType = nullptr, FetchInfo* info = nullptr);

// Takes a page's body as it arrives (FetchUrlInto), on the fetch's worker
// thread and never after the fetch has returned.
class BodyReceiver {
  public:
    virtual ~BodyReceiver() = default;
    // The body of a response that succeeded begins (again, for each
    // response; also for one without a body, which then gives no Take);
    // `contentType` is its Content-Type value. False: not wanted, the fetch
    // stops.
    virtual bool Begin(std::string_view contentType) = 0;
    // The next bytes, content codings undone. False: the fetch stops.
    virtual bool Take(std::string_view bytes) = 0;
    // True: the body of an error page (status 400 or more) is handed over
    // too, although the fetch fails all the same (the link import lists
    // the links an error page holds).
    virtual bool TakesErrorPages() const { return false; }
};

// FetchUrl handing the body to `receiver` as it comes, so that a page of
// any size costs little memory. An error page fails (kHttpError) and is
// received only by a receiver that takes error pages;
// a coding that cannot be undone stops the fetch at once. When the receiver
// stops it, the result is kOther.
Failure FetchUrlInto(std::string_view url, const FetchOptions& options, BodyReceiver& receiver,
                     FetchInfo* info = nullptr);

// The wait a Retry-After field of `headers` asks for, in seconds from `now`:
// delta seconds, or an HTTP date (IMF-fixdate, RFC 850 or asctime form; a
// date already past is 0). -1 when there is no such field or it cannot be
// read.
int RetryAfterSeconds(std::string_view headers, std::time_t now);

// The value of the final response's Content-Type field (the first one),
// trimmed; empty when there is none.
std::string ContentTypeOf(std::string_view headers);

// Decompresses gzip data (RFC 1952; members that follow one another are
// joined, as gunzip does). Data that cannot be decoded gives what was
// decoded before the fault, often nothing; truncated data gives what it
// held. The result stops growing at `maxBytes`; `cut`, when given, tells
// whether it was cut there. `bad`, when given, tells whether the data held
// an error or ended inside a member (empty data is not bad: there was
// nothing to decode).
text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut = nullptr, bool* bad = nullptr,
                            std::size_t maxBytes = kMaxBodyBytes);

// Decompresses deflate data (RFC 1951), inside a zlib wrapper (RFC 1950)
// when it starts with a zlib header, else bare. As GunzipBytes otherwise,
// but one stream only.
text::ByteBlock InflateBytes(std::string_view deflateData, bool* cut = nullptr, bool* bad = nullptr,
                             std::size_t maxBytes = kMaxBodyBytes);

// More codings than this on one body are refused.
inline constexpr std::size_t kMaxContentCodings = 3;

// The content codings named by the Content-Encoding fields of a header
// block (status line first): field names in any case and with blanks
// anywhere, several fields joined as one comma list, members trimmed and
// lowered, empty members and "identity" left out. A coding named in any
// other field does not count.
std::vector<std::string> ContentCodings(std::string_view headers);

// The status code of the status line that starts `headers` ("HTTP/1.1 404
// Not Found"); 0 when there is none.
int StatusOf(std::string_view headers);

// The reason phrase after the status code of the status line that starts
// `headers`, trimmed; empty when there is none.
std::string ReasonPhraseOf(std::string_view headers);

// The standard reason phrase of an HTTP status code (RFC 9110: 404 "Not
// Found"); empty for a code it does not name.
const char* StandardReasonPhrase(int status);

// What a response's status reads as: the phrase its status line gave, or
// the standard one of its code when it gave none.
std::string ReasonOf(std::string_view headers);

}  // namespace qoril::web
