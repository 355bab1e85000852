// The process-wide cookie store behind every request: libcurl's cookie
// engine in a share handle, loaded from the cookie file when the first
// request starts and saved back whenever a response set cookies. Persistent
// cookies outlive the process; session cookies (no expiry) last for the
// process only and are never written to disk.
//
// The store is bounded as a browser's is: at most kMaxCookiesPerSite
// cookies per site (a registrable domain, such as example.com, or an IP
// address) and kMaxCookies in all; beyond that the cookies that arrived
// first are dropped. Several processes may save at once: each save merges
// its own changes into the file under a lock.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace qoril::web {

inline constexpr std::size_t kMaxCookiesPerSite = 150;
inline constexpr std::size_t kMaxCookies = 3000;
// A cookie file larger than this, or one that is not a regular file, is
// ignored with a warning.
inline constexpr std::size_t kMaxCookieFileBytes = std::size_t{4} << 20;

}  // namespace qoril::web

namespace qoril::web::detail {

// The share handle that every easy handle joins; loads the cookie file on
// the first call. Thread-safe.
CURLSH* SharedCookies();

// Adds one cookie the way a "Set-Cookie" line would, for `host` (the host,
// without port, of the response that carried the line): `name` and `data`
// as split at the first "=", the attributes (path, expires, max-age,
// domain, secure) still in `data`. A cookie is ignored when its domain
// attribute does not cover `host`, names a public suffix (github.io, co.uk)
// other than `host` itself, or names anything but `host` when `host` is an
// IP address.
void StoreCookie(std::string_view host, std::string_view name, std::string_view data);

// Every line of `headers` holding "Set-Cookie: " (any case, anywhere),
// split at its first "=" after the first 12 bytes, stored for `host` with
// StoreCookie. Only the last kMaxCookiesPerSite such lines count: a
// response can set cookies for its own site only, and earlier lines would
// be dropped by the bound anyway.
void StoreSetCookieLines(std::string_view headers, std::string_view host);

// Drops the cookies beyond the bounds, oldest first. Thread-safe.
void TrimCookies();

// Merges the persistent cookies into the cookie file (mode 0600): under an
// exclusive lock on the file, the cookies this process set, changed or
// dropped since it last read or saved the file replace those on disk;
// cookies on disk that this process did not touch stay. Written through a
// temporary file of a unique name and renamed into place. A lock held
// elsewhere for more than about 5 s, or a path that is not a regular file,
// skips the save. Thread-safe; failures are silent, as the store stays
// usable.
void SaveCookies();

// TrimCookies, then SaveCookies, in one pass over the store: what a request
// does after a response set cookies.
void CommitCookies();

}  // namespace qoril::web::detail
