// The order in which the window lists local files: the order a file
// manager shows them in, chapters numbered in Chinese put in their order.
#pragma once

#include <string>
#include <vector>

namespace qoril::app {

// Orders native paths by their file names as the user's locale collates
// them, with digits compared by value and letters in any case
// ("APIchunk2" before "APIchunk10", "第2章" before "第10章"), and the
// numbers of chapters written in Chinese numerals too ("第二章" before
// "第十章", a book's chapters saved by their titles); names that collate
// alike keep the byte order of their full paths, so the order never
// depends on the order given.
void SortLikeFileManager(std::vector<std::string>& paths);

}  // namespace qoril::app
