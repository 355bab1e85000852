// Names a person would give the texts of web pages: a page after its title,
// or, without one, after the last segment of its address or its host,
// never after the whole address run together.
#pragma once

#include <string>
#include <string_view>

#include "source.h"

namespace qoril::sources {

// A short name for a web address (UTF-8): its last non-empty path segment,
// percent-escapes decoded where they give UTF-8, without its extension;
// failing that, its host without the port. Not cleaned: see CleanOutputName.
// "http://h:8/enc/index.html?x=1" gives "index", "http://h/docs/" gives
// "docs", "http://h:8/" gives "h".
std::string AddressName(std::string_view address);

// The base of a file name (no ".txt") from a page's title (UTF-8, white
// space already collapsed): cleaned as every output name is and cut to a
// length every file system takes, after a whole character. Empty when
// nothing of it is left, and the page is then named by its address.
std::string TitleFileBase(std::string_view title);

// The name offered for the merged file, from the first entry of the list:
// its item text, or, for a page entry (whose item text is its address),
// the address's short name; followed by "__合并".
std::string OfferedMergedName(const Source& first, const std::string& itemText);

}  // namespace qoril::sources
