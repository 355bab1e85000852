// Names a person would give the texts of web pages: a page after its title,
// or, without one, after the last segment of its address or its host,
// never after the whole address run together.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "source.h"

namespace qoril::sources {

// The bytes one file name may take (Linux's NAME_MAX).
inline constexpr std::size_t kFileNameBytes = 255;

// What a base name (no ".txt") is cut to, from a file name, an address or
// a link's text: room is left for " (99999)" and ".txt", so that the names
// of a run keep their whole base however many share it. Past that the
// base is cut again as the number grows (UniqueFileName).
inline constexpr std::size_t kFileBaseBytes = kFileNameBytes - 12;

// `name` cut after a whole UTF-8 character, at most `limit` bytes; as it
// is when it fits.
std::string_view CutName(std::string_view name, std::size_t limit);

// The key two names share when a folder that ignores letter case (exFAT,
// FAT, ext4 with casefold, SMB shares) takes them for one: every
// character replaced by its Unicode simple case folding. Bytes that are
// not UTF-8 stay as they are.
std::string FoldedName(std::string_view name);

// A short name for a web address (UTF-8): its last non-empty path segment,
// percent-escapes decoded where they give UTF-8, without its extension;
// failing that, its host without the port. Not cleaned: see CleanOutputName.
// "http://h:8/enc/index.html?x=1" gives "index", "http://h/docs/" gives
// "docs", "http://h:8/" gives "h".
std::string AddressName(std::string_view address);

// The base of a file name (no ".txt") from a page's title (UTF-8, white
// space already collapsed, the site's name already cut: see
// TextOutput::Titled): cleaned as every output name is (CleanName) and cut
// to a length every file system takes, after a whole character. Empty when
// nothing of it is left, and the page is then named as EntryBaseName names
// it.
std::string TitleFileBase(std::string_view title);

// The file name of an entry, without ".txt", as far as the list tells it:
// a local file's name without its extension, a link's item text (its
// link's text), a page entry's address by AddressName; cleaned
// (CleanOutputName) and cut to kFileBaseBytes. A web entry's file is named
// after its page's title once the page is read (TitleFileBase); this is
// its name when the page has none.
std::string EntryBaseName(const Source& source, const std::string& itemText);

// The name offered for the merged file, from the first entry of the list:
// its EntryBaseName (the name its own file would have before any page is
// read, so a file's extension goes), cut so that it fits a file name with
// "__合并.txt", followed by "__合并". Both fronts offer this name.
std::string OfferedMergedName(const Source& first, const std::string& itemText);

}  // namespace qoril::sources
