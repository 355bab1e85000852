// --links: each page given and every link on it, listed as the window's
// link import lists them, one entry per line:
//   kind TAB tick TAB location TAB item text
// kind "page" or "link", tick "1" or "0"; in the last two fields a
// backslash, TAB, CR and LF are written as \\, \t, \r and \n.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "sources/chain.h"
#include "sources/links.h"

namespace qoril::cli {

struct LinksRequest {
    std::vector<std::string> addresses;  // as given, in the locale's character set
    sources::TextEncoding argumentEncoding = sources::TextEncoding::kUtf8;
    sources::TextEncoding outputEncoding = sources::TextEncoding::kUtf8;
    int timeoutSeconds = 90;
    int retries = sources::kDefaultRetries;  // further attempts at a page that may come
    // Only each page's own entry and the links inside its main block.
    bool mainOnly = false;
    int perHost = 2;                     // requests to one host at once
    std::chrono::milliseconds delay{0};  // between the starts of requests to one host
};

// One line of the listing (without its LF), in the text form of its fields.
std::string ListingLine(const sources::Source& source, bool ticked, std::string_view itemText,
                        decode::TextForm form);

// Fetches the pages (a few at once), writes the listing to standard output,
// names each page that could not be fetched on standard error. Exit
// status: 0, or 1 when a page could not be fetched or the output failed.
int ListWebLinks(const LinksRequest& request);

}  // namespace qoril::cli
