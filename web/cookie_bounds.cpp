/*
 * Tells each cookie domain's site through the public suffix list and enforces the store's bounds.
 * Bound walks the cookies newest first, keeping the first of each key while its site and the store
 * have room, then returns the survivors in their original order.
 */
#include "cookie_bounds.h"

#include <arpa/inet.h>
#include <libpsl.h>

#include <unordered_map>
#include <unordered_set>

#include "text/ansi_text.h"

namespace qoril::web::detail {

const psl_ctx_t* PublicSuffixes() {
    // Loaded once on first call and shared after that; the list built into libpsl is the fallback
    // when the system's cannot be loaded.
    static const psl_ctx_t* const psl = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return psl;
}

bool IsIpAddress(std::string_view host) {
    // A bracketed host is taken as IPv6 without parsing what is inside.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return true;
    const std::string bare(host);
    unsigned char address[16];
    return ::inet_pton(AF_INET, bare.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, bare.c_str(), address) == 1;
}

std::string SiteOf(std::string_view domain) {
    if (!domain.empty() && domain[0] == '.') domain.remove_prefix(1);
    const std::string host = text::ToLowerAscii(domain);
    if (host.empty() || IsIpAddress(host) || PublicSuffixes() == nullptr) return host;
    const char* registrable = psl_registrable_domain(PublicSuffixes(), host.c_str());
    return registrable != nullptr ? std::string(registrable) : host;
}

std::vector<Cookie> Bound(std::vector<Cookie> cookies, std::vector<Cookie>* dropped) {
    std::unordered_set<std::string> keys;
    std::unordered_map<std::string, std::size_t> perSite;
    // Views into cookie keys, which stay in place because the vector is not resized in this loop.
    std::unordered_map<std::string_view, std::string> siteOfDomain;  // a cache
    std::vector<bool> keep(cookies.size(), false);
    std::size_t total = 0;
    // Newest first, so a later duplicate wins and the caps fill with the newest: of 151 cookies
    // for one site, the oldest is dropped.
    for (std::size_t i = cookies.size(); i-- > 0;) {
        Cookie& cookie = cookies[i];
        if (!keys.insert(cookie.key).second) continue;  // an older duplicate
        if (cookie.site.empty()) {
            const std::string_view domain = CookieFields(cookie.key)[0];
            auto found = siteOfDomain.find(domain);
            if (found == siteOfDomain.end()) {
                found = siteOfDomain.emplace(domain, SiteOf(domain)).first;
            }
            cookie.site = found->second;
        }
        std::size_t& count = perSite[cookie.site];
        if (count >= kMaxCookiesPerSite || total >= kMaxCookies) continue;
        ++count;
        ++total;
        keep[i] = true;
    }
    std::vector<Cookie> kept;
    kept.reserve(total);
    // A second, forward pass restores oldest-first order.
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(cookies[i]));
        } else if (dropped != nullptr) {
            dropped->push_back(std::move(cookies[i]));
        }
    }
    return kept;
}

}  // namespace qoril::web::detail
