#include "url.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace qoril::web {

namespace {

using text::StartsWithIgnoreCase;

// Offset of the first byte of the host.
std::size_t HostStart(std::string_view url) {
    if (StartsWithIgnoreCase(url, "https://")) return 8;
    if (StartsWithIgnoreCase(url, "http://")) return 7;
    const std::size_t at = text::Find(url, "http://");
    return at == text::npos ? 0 : at + 7;
}

// Offset just past the host part: the first "/", "?" or "#" at or after the
// host start, or the end of the address. The three are ASCII and cannot be
// the second byte of a double-byte character only if we step over pairs.
std::size_t HostEnd(std::string_view url, std::size_t start) {
    std::size_t pos = start;
    while (pos < url.size()) {
        const char c = url[pos];
        if (c == '/' || c == '?' || c == '#') return pos;
        pos += text::CharLengthAt(url, pos);
    }
    return url.size();
}

std::string_view HostPart(std::string_view url) {
    const std::size_t start = HostStart(url);
    if (start >= url.size()) return {};
    return url.substr(start, HostEnd(url, start) - start);
}

// Reads a decimal floating-point number at the start of `text` the way the
// C library's strtod does in the "C" locale: white space skipped, then sign,
// digits, fraction, exponent. 0 when nothing can be read.
double ReadNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r')))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    double value = 0;
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    // from_chars takes no sign and no leading "+", and ignores the locale.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (end == first) return 0;
    if (error == std::errc::result_out_of_range) {
        value = std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

}  // namespace

bool IsHttpsUrl(std::string_view url) {
    return StartsWithIgnoreCase(url, "https://");
}

int DefaultPort(std::string_view url) {
    return IsHttpsUrl(url) ? 443 : 80;
}

text::AnsiText GetUrlHost(std::string_view url, bool keepPort) {
    std::string_view host = HostPart(url);
    if (!keepPort) {
        const std::size_t colon = text::Find(host, ":");
        if (colon != text::npos) host = host.substr(0, colon);
    }
    return text::ToLowerAscii(host);
}

int GetUrlPort(std::string_view url) {
    const text::AnsiText host = GetUrlHost(url, true);
    const std::size_t colon = text::Find(host, ":");
    if (colon == text::npos) return DefaultPort(url);
    const double value = std::trunc(ReadNumber(std::string_view(host).substr(colon + 1)));
    // Out-of-range values cannot name a port; they are clamped so the
    // conversion stays defined, and the request then fails to connect.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(value);
}

text::AnsiText GetUrlPath(std::string_view url) {
    const std::size_t start = HostStart(url);
    if (start >= url.size()) return "/";
    const std::size_t end = HostEnd(url, start);
    if (end >= url.size()) return "/";
    if (url[end] == '/') return text::AnsiText(url.substr(end));
    text::AnsiText path(1, '/');
    path.append(url.substr(end));
    return path;
}

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The length of the scheme name that starts the address ("mailto" in
// "mailto:x@y"), 0 when the address does not start with one.
std::size_t SchemeLength(std::string_view url) {
    if (url.empty() || !IsAsciiLetter(url[0])) return 0;
    std::size_t pos = 1;
    while (pos < url.size() && (IsAsciiLetter(url[pos]) || IsAsciiDigit(url[pos]) ||
                                url[pos] == '+' || url[pos] == '-' || url[pos] == '.'))
        ++pos;
    if (pos >= url.size() || url[pos] != ':') return 0;
    // "host:8080", "host:8080/page": a host and its port, not a scheme.
    std::size_t end = pos + 1;
    while (end < url.size() && IsAsciiDigit(url[end]))
        ++end;
    if (end > pos + 1 &&
        (end == url.size() || url[end] == '/' || url[end] == '?' || url[end] == '#')) {
        return 0;
    }
    return pos;
}

bool IsBadHostByte(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return true;
    return std::string_view("\"<>\\^`{|}").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

AddressCheck CheckWebAddress(std::string_view url) {
    if (!StartsWithIgnoreCase(url, "http://") && !StartsWithIgnoreCase(url, "https://")) {
        const std::size_t scheme = SchemeLength(url);
        if (scheme != 0) {
            const std::string_view name = url.substr(0, scheme);
            // "http:" without its "//" names the web but no host.
            return text::EqualsIgnoreAsciiCase(name, "http") ||
                           text::EqualsIgnoreAsciiCase(name, "https")
                       ? AddressCheck::kUnparsable
                       : AddressCheck::kNotWeb;
        }
    }
    const text::AnsiText hostAndPort = GetUrlHost(url, true);
    const std::size_t colon = text::Find(hostAndPort, ":");
    const std::string_view host = std::string_view(hostAndPort).substr(0, colon);
    if (host.empty()) return AddressCheck::kUnparsable;
    for (std::size_t pos = 0; pos < host.size(); pos += text::CharLengthAt(host, pos)) {
        // The bytes of a double-byte character are the resolver's to judge.
        if (text::CharLengthAt(host, pos) == 1 &&
            IsBadHostByte(static_cast<unsigned char>(host[pos])))
            return AddressCheck::kUnparsable;
    }
    if (colon != text::npos && colon + 1 < hostAndPort.size()) {
        const std::string_view port = std::string_view(hostAndPort).substr(colon + 1);
        if (std::none_of(port.begin(), port.end(), IsAsciiDigit)) return AddressCheck::kUnparsable;
        const int value = GetUrlPort(url);
        if (value < 0 || value > 65535) return AddressCheck::kUnparsable;
    }
    return AddressCheck::kWeb;
}

}  // namespace qoril::web
