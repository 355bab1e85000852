// The links of a page that lie in its main block: the chapters of a table
// of contents, the articles of an index page. The main-text style
// (convert/main/) chooses the block; the links themselves are those the
// link search finds (sources/links.h), so that a link is named, resolved
// and labelled as the link import lists it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/decode.h"
#include "sources/links.h"

namespace qoril::sources {

// For each of `entries` (PageEntries of the same page, address, final
// address and encoding), whether it is a link inside the page's main
// block: one the link search found whose resolved location is that of an
// href of the main block, resolved by the same rules. `page` is the
// decoded page in `form`. The page's own entry is never marked.
std::vector<bool> MainBlockMarks(const std::vector<ImportedEntry>& entries,
                                 std::string_view address, std::string_view page,
                                 decode::TextForm form, std::string_view finalAddress,
                                 decode::Encoding pageEncoding);

// A local page's links are resolved against the file itself: the page
// goes to the link search under this stand-in address, and a location
// under it comes back as a path (LocalPathOf). The host is one no real
// address has (.invalid is reserved for that).
std::string StandInAddress(const std::string& path);

// The path a location under StandInAddress stands for (its query and
// fragment dropped, percent-escapes decoded, as a browser opens a file
// link), or nothing for a location elsewhere.
std::optional<std::string> LocalPathOf(std::string_view location);

}  // namespace qoril::sources
