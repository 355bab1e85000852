// Splitting a web address into what an HTTP request needs: host, port and
// path. Addresses come from the user or from links on pages and are taken
// as they stand: no percent-escape is decoded, and a user name or password
// inside the address is not recognised.
//
// The scheme is "http://" or "https://" at the start of the address, in any
// letter case; an address without one is taken as http. Failing a scheme at
// the start, the host begins after the first "http://" found anywhere in the
// address (an old habit of the tool, kept for addresses that carry text
// before the scheme). The host part runs from there to the first "/", "?"
// or "#".
//
// All three operations work on ANSI text and never fail: an empty or
// malformed address still yields a host, a port and a path. Whether the
// address can be requested at all is CheckWebAddress's to say, before any
// connection is tried.
#pragma once

#include <string>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::web {

// The host part in lower case (ASCII letters only; double-byte characters
// are copied unchanged), without its ":" and port unless `keepPort`.
text::AnsiText GetUrlHost(std::string_view url, bool keepPort);

// The port after the host's first ":", read as a decimal number (leading
// white space, sign, fraction and exponent allowed; reading stops at the
// first byte that cannot continue it) and truncated toward zero; 0 when no
// number can be read, which stands for the scheme's default. Without a ":",
// the scheme's default port: 80 for http, 443 for https.
int GetUrlPort(std::string_view url);

// The path from the first "/" after the host part to the end, query and
// fragment included, in the address's own letter case; "/" followed by the
// rest when the host part ends at "?" or "#"; "/" when nothing follows.
text::AnsiText GetUrlPath(std::string_view url);

// True when the address starts with "https://" in any letter case.
bool IsHttpsUrl(std::string_view url);

// The default port of the address's scheme: 443 for https, else 80.
int DefaultPort(std::string_view url);

// What keeps an address from being requested, found before any connection.
enum class AddressCheck {
    kWeb,         // an http or https address (or one without a scheme)
    kNotWeb,      // another scheme: "mailto:", "javascript:", "ftp://", ...
    kUnparsable,  // no host, a blank or other byte a host cannot hold, a bad port
};

// Checks an address taken as the operations above take it. A scheme is a
// letter, then letters, digits, "+", "-" or ".", then ":" at the start of
// the address, unless a port follows the ":" (digits up to the end or to a
// "/", "?" or "#": "localhost:8080/" is a host and its port). An address
// without a scheme is http. The host may not be empty nor hold blanks,
// control bytes or any of the bytes " < > \ ^ ` { | }; a port that holds no
// digit at all, or reads outside 0 to 65535, is bad; an empty port is the
// default.
AddressCheck CheckWebAddress(std::string_view url);

}  // namespace qoril::web
