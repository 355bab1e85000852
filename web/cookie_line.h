// The cookie line: one cookie in the Netscape cookie-file format (domain,
// subdomains flag, path, secure flag, expiry, name, value, split by tabs),
// as libcurl's engine lists and takes cookies and as the cookie file holds
// them. Parses lines and whole files, tells persistent and expired cookies
// apart, and writes a file's text back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qoril::web::detail {

// A cookie read from a line. Two cookies of the same key are one cookie in
// two versions.
struct Cookie {
    std::string line;
    std::string key;        // domain, subdomains flag, path and name
    std::string site;       // filled by Bound only
    long long expires = 0;  // 0 for a session cookie
    std::uint64_t arrival = 0;
};

// The fields of a cookie line, split at its tabs.
std::vector<std::string_view> CookieFields(std::string_view line);

// The cookie of one line; nothing when the line has fewer than seven fields
// or no domain. A "#HttpOnly_" line is a cookie.
std::optional<Cookie> ParseCookie(std::string_view line);

// The cookie lines of a cookie file's text: comments and blank lines are
// left out, except the "#HttpOnly_" lines, which are cookies.
std::vector<Cookie> ParseCookieFile(std::string_view contents);

// A cookie file's text: its head line, then each cookie's line.
std::string CookieFileText(const std::vector<Cookie>& cookies);

// The line of `cookie` with its expiry set in the past: set again in the
// engine, it deletes the cookie.
std::string ExpiredLine(const Cookie& cookie);

inline bool IsPersistent(const Cookie& cookie) {
    return cookie.expires != 0;
}

inline bool IsExpired(const Cookie& cookie, long long now) {
    return cookie.expires != 0 && cookie.expires <= now;
}

// The time now, in seconds since 1970, as expiries count it.
long long Now();

}  // namespace qoril::web::detail
