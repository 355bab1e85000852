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
// `failure`, when given, says why the body is empty or cut. `wait`, when
// given, is how the calling thread waits (DefaultWait() otherwise): a thread
// other than the window's passes one of its own.
text::ByteBlock FetchUrl(std::string_view url, Failure* failure = nullptr, int timeoutSeconds = 0,
                         WorkerWait* wait = nullptr);

// Decompresses gzip data (RFC 1952; members that follow one another are
// joined, as gunzip does). Data that cannot be decoded gives what was
// decoded before the fault, often nothing; truncated data gives what it
// held. The result stops growing at kMaxBodyBytes; `cut`, when given, tells
// whether it was cut there.
text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut = nullptr);

}  // namespace qoril::web
