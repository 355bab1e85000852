// The process-wide cookie store behind every request: libcurl's cookie
// engine in a share handle, loaded from the cookie file when the first
// request starts and saved back whenever a response set cookies. Persistent
// cookies outlive the process; session cookies (no expiry) last for the
// process only and are never written to disk.
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace qoril::web::detail {

// The share handle that every easy handle joins; loads the cookie file on
// the first call. Thread-safe.
CURLSH* SharedCookies();

// Adds one cookie the way a "Set-Cookie" line would, for `host` (the
// request's host, without port): `name` and `data` as split at the first
// "=", the attributes (path, expires, max-age, domain, secure) still in
// `data`. A cookie whose domain attribute does not cover `host` is ignored.
void StoreCookie(std::string_view host, std::string_view name, std::string_view data);

// Writes the persistent cookies to the cookie file (mode 0600), replacing it
// whole. Thread-safe; failures are silent, as the store stays usable.
void SaveCookies();

}  // namespace qoril::web::detail
