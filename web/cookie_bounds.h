// The bounds of the cookie store, as a browser's: at most
// kMaxCookiesPerSite cookies per site (a registrable domain, such as
// example.com, or an IP address) and kMaxCookies in all; beyond that the
// cookies that arrived first are dropped. Sites are told by the public
// suffix list (libpsl), which also says which domains nobody may set
// cookies for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cookie_line.h"

// libpsl's list, as <libpsl.h> names it; that header stays with the
// files that call libpsl.
typedef struct psl_ctx_st psl_ctx_t;

namespace qoril::web {

inline constexpr std::size_t kMaxCookiesPerSite = 150;
inline constexpr std::size_t kMaxCookies = 3000;

}  // namespace qoril::web

namespace qoril::web::detail {

// The public suffix list: the system's newest, else the one built into
// libpsl; null when neither loads.
const psl_ctx_t* PublicSuffixes();

// True for an IPv4 or IPv6 address, the latter bare or in brackets.
bool IsIpAddress(std::string_view host);

// The site a cookie domain belongs to, for the per-site bound: its
// registrable domain (www.example.co.uk: example.co.uk), else the domain
// itself (an IP address, localhost).
std::string SiteOf(std::string_view domain);

// Keeps, of `cookies` (oldest first), the newest of each key and the newest
// within the bounds, in their order; the others go to `dropped` when given.
std::vector<Cookie> Bound(std::vector<Cookie> cookies, std::vector<Cookie>* dropped = nullptr);

}  // namespace qoril::web::detail
