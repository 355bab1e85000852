// Reading a web page: the body of its address, decompressed when the
// server sent it gzip-encoded.
#pragma once

#include <string_view>

#include "http_request.h"
#include "text/ansi_text.h"

namespace qoril::web {

// Fetches `url` with a GET (time-out kDefaultTimeoutSeconds, or
// `timeoutSeconds` when not 0) and returns its body; empty when the fetch
// fails. When the response headers, with every blank removed, hold
// "Content-Encoding:gzip" in any letter case, the body is gunzipped.
//
// `failure`, when given, receives kNone only for a fetch that fully
// succeeded; anything else is a failed fetch, also when bytes came back: an
// error page (kHttpError, status 400 or more), a gzip body that could not be
// decoded or ended early (kBadGzip, the bytes decoded before the fault are
// returned), a cut or broken body. `httpStatus`, when given, receives the
// final response's status code, 0 when no response came.
text::ByteBlock FetchUrl(std::string_view url, Failure* failure = nullptr, int timeoutSeconds = 0,
                         int* httpStatus = nullptr);

struct FetchOptions {
    int timeoutSeconds = 0;      // 0 means kDefaultTimeoutSeconds
    WorkerWait* wait = nullptr;  // null means DefaultWait()
    // The body, as received and after gzip decoding, stops growing here and
    // is cut (Failure::kBodyCut).
    std::size_t maxBodyBytes = kMaxBodyBytes;
};

// The same, with every setting passed in.
text::ByteBlock FetchUrl(std::string_view url, const FetchOptions& options,
                         Failure* failure = nullptr, int* httpStatus = nullptr);

// Decompresses gzip data (RFC 1952; members that follow one another are
// joined, as gunzip does). Data that cannot be decoded gives what was
// decoded before the fault, often nothing; truncated data gives what it
// held. The result stops growing at `maxBytes`; `cut`, when given, tells
// whether it was cut there. `bad`, when given, tells whether the data held
// an error or ended inside a member (empty data is not bad: there was
// nothing to decode).
text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut = nullptr, bool* bad = nullptr,
                            std::size_t maxBytes = kMaxBodyBytes);

// The status code of the status line that starts `headers` ("HTTP/1.1 404
// Not Found"); 0 when there is none.
int StatusOf(std::string_view headers);

}  // namespace qoril::web
