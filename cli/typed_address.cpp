#include "typed_address.h"

#include <algorithm>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::cli {

namespace {

bool AsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool AsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Endings of file names that read as top-level domains: "page.html/x" is
// a path under a folder so named sooner than an address.
bool FileEnding(std::string_view label) {
    for (std::string_view ending : {"htm", "html", "shtml", "xhtml", "xht", "php", "asp", "aspx",
                                    "jsp", "txt", "css", "js", "xml", "json"}) {
        if (text::EqualsIgnoreAsciiCase(label, ending)) return true;
    }
    return false;
}

// "a.b.c.d", four numbers from 0 to 255.
bool IsIpv4(std::string_view host) {
    int parts = 0;
    while (parts < 4) {
        std::size_t digits = 0;
        int value = 0;
        while (digits < host.size() && digits < 4 && AsciiDigit(host[digits]))
            value = value * 10 + (host[digits++] - '0');
        if (digits == 0 || digits > 3 || value > 255) return false;
        host.remove_prefix(digits);
        ++parts;
        if (parts < 4) {
            if (host.empty() || host.front() != '.') return false;
            host.remove_prefix(1);
        }
    }
    return host.empty();
}

// "name.tld" or longer: labels of letters, digits and "-", the last of at
// least two letters and no file's ending.
bool IsDomainName(std::string_view host) {
    std::size_t labels = 0;
    std::string_view last;
    for (std::size_t start = 0; start <= host.size();) {
        std::size_t end = host.find('.', start);
        if (end == std::string_view::npos) end = host.size();
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
            !std::all_of(label.begin(), label.end(),
                         [](char c) { return AsciiLetter(c) || AsciiDigit(c) || c == '-'; })) {
            return false;
        }
        ++labels;
        last = label;
        start = end + 1;
    }
    return labels >= 2 && last.size() >= 2 && std::all_of(last.begin(), last.end(), AsciiLetter) &&
           !FileEnding(last);
}

}  // namespace

bool LooksLikeAddress(std::string_view argument) {
    const std::size_t hostEnd = std::min(argument.find_first_of(":/?#"), argument.size());
    const std::string_view host = argument.substr(0, hostEnd);
    std::string_view rest = argument.substr(hostEnd);
    bool port = false;
    if (!rest.empty() && rest.front() == ':') {
        std::size_t digits = 1;
        while (digits < rest.size() && AsciiDigit(rest[digits]))
            ++digits;
        if (digits == 1 || digits > 6) return false;
        port = true;
        rest.remove_prefix(digits);
    }
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
        return false;
    }
    const bool known =
        text::EqualsIgnoreAsciiCase(host, "localhost") || IsIpv4(host) || IsDomainName(host);
    if (!known) return false;
    // A bare name ("index.cn") is a file's as often as a site's.
    return port || !rest.empty() || text::StartsWithIgnoreCase(host, "www.");
}

}  // namespace qoril::cli
