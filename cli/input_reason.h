// Why an input gave no text, as the command line words it for the user who
// typed it.
#pragma once

#include <string>

#include "follow.h"
#include "sources/source_fault.h"

namespace qoril::cli {

// SourceReason's, except for a file that does not exist whose argument
// reads as a web address typed without its scheme (LooksLikeAddress):
// "no such file; to fetch it as a web page, add http:// or use --web".
std::string InputReason(const Input& input, const sources::SourceFault& fault);

}  // namespace qoril::cli
