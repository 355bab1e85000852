#include "set_cookie.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <climits>
#include <cstdlib>
#include <optional>

#include "cookie_bounds.h"
#include "text/ansi_text.h"

namespace qoril::web::detail {

namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// True when `domain` (without a leading dot) is `host` or a parent of it.
bool DomainCovers(std::string_view domain, std::string_view host) {
    if (text::EqualsIgnoreAsciiCase(domain, host)) return true;
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           text::EqualsIgnoreAsciiCase(host.substr(host.size() - domain.size()), domain);
}

// The expiry of a Max-Age of `seconds` from `now`, saturated at the largest
// time rather than wrapping around.
long long ExpiryAfter(long long now, long long seconds) {
    if (seconds <= 0) return 1;  // zero or less deletes the cookie: expired now
    return seconds > LLONG_MAX - now ? LLONG_MAX : now + seconds;
}

// The cookie line of one "Set-Cookie" line for `host` (the host, without
// port, of the response that carried it): `name` and `data` as split at the
// first "=", the attributes (path, expires, max-age, domain, secure) still
// in `data`. Nothing when the domain attribute does not cover `host`, names
// a public suffix (github.io, co.uk) other than `host` itself, or names
// anything but `host` when `host` is an IP address.
std::optional<std::string> CookieLineFor(std::string_view host, std::string_view name,
                                         std::string_view data, long long now) {
    // The value runs to the first ";"; the attributes follow.
    const std::size_t semicolon = data.find(';');
    const std::string_view value = data.substr(0, semicolon);
    std::string path = "/";
    std::string domain = text::ToLowerAscii(host);
    bool subdomains = false;
    bool secure = false;
    long long expires = 0;  // a session cookie
    bool maxAgeSeen = false;
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : data.substr(semicolon + 1);
    while (!rest.empty()) {
        const std::size_t next = rest.find(';');
        const std::string_view attribute = Trim(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const std::size_t eq = attribute.find('=');
        const std::string_view key = Trim(attribute.substr(0, eq));
        const std::string_view argument =
            eq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(eq + 1));
        if (text::EqualsIgnoreAsciiCase(key, "path") && !argument.empty() && argument[0] == '/') {
            path = argument;
        } else if (text::EqualsIgnoreAsciiCase(key, "domain") && !argument.empty()) {
            std::string_view wanted = argument;
            if (wanted[0] == '.') wanted.remove_prefix(1);
            const std::string lowered = text::ToLowerAscii(wanted);
            if (lowered == domain) {
                // A public suffix may still set a cookie for itself alone.
                const psl_ctx_t* psl = PublicSuffixes();
                subdomains = !IsIpAddress(domain) && psl != nullptr &&
                             !psl_is_public_suffix2(psl, lowered.c_str(), PSL_TYPE_ANY);
                continue;
            }
            // An IP address covers nothing but itself; a public suffix
            // (github.io, co.uk) is nobody's to set cookies for.
            const psl_ctx_t* psl = PublicSuffixes();
            if (IsIpAddress(domain) || !DomainCovers(lowered, domain) || psl == nullptr ||
                !psl_is_cookie_domain_acceptable(psl, domain.c_str(), lowered.c_str())) {
                return std::nullopt;
            }
            domain = lowered;
            subdomains = true;
        } else if (text::EqualsIgnoreAsciiCase(key, "secure")) {
            secure = true;
        } else if (text::EqualsIgnoreAsciiCase(key, "max-age") && !argument.empty()) {
            maxAgeSeen = true;
            // strtoll saturates at the ends of its range.
            expires = ExpiryAfter(now, std::strtoll(std::string(argument).c_str(), nullptr, 10));
        } else if (text::EqualsIgnoreAsciiCase(key, "expires") && !maxAgeSeen) {
            const time_t when = curl_getdate(std::string(argument).c_str(), nullptr);
            if (when > 0) expires = when;
        }
    }
    // Tabs or line breaks would break the line format; such a cookie cannot
    // be stored.
    for (std::string_view part : {name, value, std::string_view(path)}) {
        if (part.find_first_of("\t\r\n") != std::string_view::npos) return std::nullopt;
    }
    if (domain.empty() || domain.find_first_of("\t\r\n") != std::string::npos) return std::nullopt;
    std::string line = (subdomains ? "." : "") + domain;
    line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += path;
    line += secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(expires);
    line += '\t';
    line += name;
    line += '\t';
    line += value;
    return line;
}

}  // namespace

std::vector<std::string> SetCookieLines(std::string_view headers, std::string_view host,
                                        long long now) {
    std::vector<std::string> lines;
    if (text::FindIgnoreCase(headers, "Set-Cookie: ") == text::npos) return lines;
    std::vector<std::string_view> setCookies;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (text::FindIgnoreCase(line, "Set-Cookie: ") == text::npos || line.size() < 12) continue;
        setCookies.push_back(line.substr(12));
    }
    const std::size_t first =
        setCookies.size() > kMaxCookiesPerSite ? setCookies.size() - kMaxCookiesPerSite : 0;
    for (std::size_t i = first; i < setCookies.size(); ++i) {
        const std::string_view rest = setCookies[i];
        const std::size_t eq = rest.find('=');
        const auto line = eq == std::string_view::npos
                              ? CookieLineFor(host, {}, rest, now)
                              : CookieLineFor(host, rest.substr(0, eq), rest.substr(eq + 1), now);
        if (line) lines.push_back(*line);
    }
    return lines;
}

}  // namespace qoril::web::detail
