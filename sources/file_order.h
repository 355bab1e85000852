// The order in which local files are listed, by the window and by the
// command line's --sort=natural: the order a file manager shows them in,
// chapters numbered in Chinese put in their order.
#pragma once

#include <string>
#include <vector>

namespace qoril::sources {

// Orders native paths by their file names as the user's locale collates
// them (LC_ALL, else LC_COLLATE, else LANG; the C and POSIX locales are
// read as English, whose rules are the common ones), with digits compared
// by value and letters in any case ("APIchunk2" before "APIchunk10",
// "第2章" before "第10章"), and the numbers of chapters written in Chinese
// numerals too ("第二章" before "第十章", a book's chapters saved by their
// titles); names that collate alike keep the byte order of their full
// paths, so the order never depends on the order given. A name that is not
// UTF-8 is compared with U+FFFD for its stray bytes.
void SortLikeFileManager(std::vector<std::string>& paths);

}  // namespace qoril::sources
