// The web page link import: each page entered, then every link found on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "decode/decode.h"
#include "decode/encoding_label.h"
#include "source.h"
#include "source_fault.h"

namespace qoril::sources {

// The location a link enters the list with: hrefs with a scheme other than
// http and https (javascript:, mailto:) as written; all others with their
// character references decoded and resolved against the page's address
// (trimmed of blanks; one without a scheme counts as http) as RFC 3986 says
// (web::ResolveReference).
// Both are texts in `form`, and so is the location.
std::string LinkLocation(std::string_view pageAddress, std::string_view href,
                         decode::TextForm form = decode::TextForm::kGbk);

// One entry of the list an import builds.
struct ImportedEntry {
    SourceKind kind = SourceKind::kWebPage;
    // In the import's text form (decode::TextForm): code page 936 or UTF-8.
    std::string location;
    std::string itemText;
    bool ticked = false;
};

// A page of the import that could not be fetched.
struct PageFailure {
    std::string address;  // the piece as entered, in the import's text form
    SourceFault fault;
};

// Nothing but blanks: spaces and ideographic spaces (U+3000), in `form`.
// The import skips such a piece.
bool IsBlankPiece(std::string_view piece, decode::TextForm form);

// The typed or pasted text split into addresses: ";", "；", line breaks,
// tabs, spaces and ideographic spaces all separate them, and none is part
// of a piece. No piece is empty; a text of separators alone gives none.
std::vector<std::string> SplitAddresses(std::string_view typed,
                                        decode::TextForm form = decode::TextForm::kGbk);

// The list of one page: the page entry (ticked) and its links (unticked),
// each link once: a later link to a location listed already is left out.
// Only links to web pages are listed: none whose scheme is other than http
// or https (javascript:, mailto:, tel:, data:, ftp:), none to a fragment of
// the page itself ("#top", "index.html#top" on index.html).
// `page` is the decoded page text, in `form`. Links are resolved as a
// browser resolves them: against the page's first <base href>, itself
// resolved against the page's own address: `finalAddress` when redirects
// led there from `address`, else `address`. In kUtf8, the query of each
// link is written in `pageEncoding`, the page's own, and percent-escaped,
// as browsers send it.
std::vector<ImportedEntry> PageEntries(std::string_view address, std::string_view page,
                                       decode::TextForm form = decode::TextForm::kGbk,
                                       std::string_view finalAddress = {},
                                       decode::Encoding pageEncoding = decode::Encoding::kUtf8);

}  // namespace qoril::sources
