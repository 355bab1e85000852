// The process-wide cookie store behind every request: libcurl's cookie
// engine in a share handle, loaded from the cookie file when the first
// request starts and saved back whenever a response set cookies. Persistent
// cookies outlive the process; session cookies (no expiry) last for the
// process only and are never written to disk.
//
// The store keeps within the bounds of cookie_bounds.h. Several processes
// may save at once: each save merges its own changes into the file under a
// lock (cookie_file.h).
#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

namespace qoril::web {

// The cookie file: <data folder>/qoril-html2txt/cookies.txt, with the data
// folder $XDG_DATA_HOME, or ~/.local/share. Read when the first request of
// the process starts.
std::string CookieFilePath();

}  // namespace qoril::web

namespace qoril::web::detail {

// The share handle that every easy handle joins; loads the cookie file on
// the first call. Thread-safe.
CURLSH* SharedCookies();

// Adds the cookies of the "Set-Cookie" lines in `headers` (a response's
// header block) for `host`, the host, without port, that sent them, as
// set_cookie.h reads them. Thread-safe.
void StoreSetCookieLines(std::string_view headers, std::string_view host);

// What a request does after a response set cookies, in one pass over the
// store: drops the cookies beyond the bounds, oldest first, then merges the
// persistent cookies into the cookie file (mode 0600). Under an exclusive
// lock on the file, the cookies this process set, changed or dropped since
// it last read or saved the file replace those on disk; cookies on disk
// that this process did not touch stay. A lock held elsewhere for more than
// about 5 s, or a path that is not a regular file, skips the save.
// Thread-safe; failures are silent, as the store stays usable.
void CommitCookies();

}  // namespace qoril::web::detail
