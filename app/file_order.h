// The order in which the window lists local files: the order a file
// manager shows them in.
#pragma once

#include <string>
#include <vector>

namespace qoril::app {

// Orders native paths by their file names as the user's locale collates
// them, with digits compared by value and letters in any case
// ("APIchunk2" before "APIchunk10", "第2章" before "第10章"); names that
// collate alike keep the byte order of their full paths, so the order never
// depends on the order given.
void SortLikeFileManager(std::vector<std::string>& paths);

}  // namespace qoril::app
