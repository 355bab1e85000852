/*
 * Reads and writes the tab-separated Netscape cookie lines: a cookie keeps its raw line for
 * writing back, and a key built from its lowercased domain, subdomains flag, path and name, so
 * versions of one cookie compare equal.
 */
#include "cookie_line.h"

#include <cstdlib>
#include <ctime>

#include "text/ansi_text.h"

namespace qoril::web::detail {

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

}  // namespace

std::vector<std::string_view> CookieFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // The last field runs to the end: a trailing tab gives an empty last field, and an empty
        // line gives one empty field.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::optional<Cookie> ParseCookie(std::string_view line) {
    const auto fields = CookieFields(line);
    if (fields.size() < 7) return std::nullopt;
    std::string_view domain = fields[0];
    // The prefix is dropped before the key is built, so the HttpOnly and plain forms of a cookie
    // share one key, while the line keeps the prefix.
    if (domain.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        domain.remove_prefix(kHttpOnlyPrefix.size());
    }
    if (domain.empty()) return std::nullopt;
    Cookie cookie;
    cookie.line = line;
    cookie.key = text::ToLowerAscii(domain);
    for (std::string_view part : {fields[1], fields[2], fields[5]}) {
        cookie.key += '\t';
        cookie.key += part;
    }
    // strtoll saturates; a field that is not a number reads as 0.
    cookie.expires = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
    return cookie;
}

std::vector<Cookie> ParseCookieFile(std::string_view contents) {
    std::vector<Cookie> cookies;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string_view::npos) end = contents.size();
        std::string_view line = contents.substr(start, end - start);
        // A last line without a newline is read too; start then passes the end and the loop stops.
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] == '#' && line.substr(0, kHttpOnlyPrefix.size()) != kHttpOnlyPrefix) continue;
        if (auto cookie = ParseCookie(line)) cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

std::string CookieFileText(const std::vector<Cookie>& cookies) {
    // ParseCookieFile skips this head line as a comment.
    std::string text = "# Netscape HTTP Cookie File\n";
    for (const Cookie& cookie : cookies) {
        text += cookie.line;
        text += '\n';
    }
    return text;
}

std::string ExpiredLine(const Cookie& cookie) {
    const auto fields = CookieFields(cookie.line);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += '\t';
        // Field 4 is the expiry; 1 second after 1970 is always past.
        line += i == 4 ? std::string_view("1") : fields[i];
    }
    return line;
}

long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

}  // namespace qoril::web::detail
