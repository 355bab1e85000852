// The retry policy of web pages: which failures may pass when tried again,
// how long to wait before each attempt, and the attempts themselves.
#pragma once

#include <chrono>
#include <string>

#include "fetch_settings.h"

namespace qoril::sources {

// A Retry-After of up to this many seconds replaces the wait.
inline constexpr int kMaxRetryAfterSeconds = 60;

// Whether a failed attempt may succeed when tried again: web::Failure
// kCannotConnect, kConnectionBroken, kTimedOut, or a final status of 429,
// 500, 502, 503 or 504.
bool IsTransientFailure(web::Failure failure, int status);

// Whether a failed source may come on another attempt the user asks for:
// not when the server said the page is not there (404, 410), the address
// is no web address, or the file does not exist. Anything else (a busy
// server, a broken connection, a file that could not be read) may pass.
bool MayPassOnRetry(const SourceFault& fault);

// The wait before retry number `retry` (0 for the first): the Retry-After
// of the failed attempt when it asks for 0 to kMaxRetryAfterSeconds
// seconds, else base, 2 base, 4 base...
std::chrono::milliseconds RetryDelay(int retry, std::chrono::milliseconds base,
                                     int retryAfterSeconds);

// The attempts at one web page: the settings' fetcher, and again, up to
// `settings.retries` more times after RetryDelay, while it fails in a way
// that may pass. Returns what the last attempt returned (nothing when it
// streamed into `settings.body`); `fault` says how the last one failed, with
// its status and reason phrase.
// `settings.onRetry`, when set, is told of each wait before it begins.
// `contentType`, when given, receives the page's Content-Type.
text::ByteBlock FetchWithRetries(const std::string& url, const FetchSettings& settings,
                                 SourceFault* fault = nullptr, std::string* contentType = nullptr);

}  // namespace qoril::sources
