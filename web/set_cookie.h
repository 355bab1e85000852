// The store's own reading of a response's "Set-Cookie" lines, into cookie
// lines for libcurl's engine. libcurl's engine has stored every response's
// cookies already; the store adds those of the final response once more,
// read its own way, which changes the outcome in two cases:
//   - a cookie without a Path attribute covers its whole host ("/"), where
//     libcurl keeps it to the folder of the address that set it;
//   - one response may set up to kMaxCookiesPerSite cookies, where libcurl
//     takes the first 50 "Set-Cookie" lines of a response only.
// tests/web/cookie_store_test.cpp holds a case of each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qoril::web::detail {

// The cookie lines of every line of `headers` holding "Set-Cookie: " (any
// case, anywhere), split at its first "=" after the first 12 bytes, for
// `host` (the host, without port, of the response that carried them) at
// the time `now`. A cookie is left out when its domain attribute does not
// cover `host`, names a public suffix (github.io, co.uk) other than `host`
// itself, or names anything but `host` when `host` is an IP address. Only
// the last kMaxCookiesPerSite such lines count: a response can set cookies
// for its own site only, and earlier lines would be dropped by the bound
// anyway.
std::vector<std::string> SetCookieLines(std::string_view headers, std::string_view host,
                                        long long now);

}  // namespace qoril::web::detail
