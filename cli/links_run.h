// --links from the command line: the call's options made into a request
// to the web module, which searches the pages for their links and lists
// them (links_listing.h).
#pragma once

#include "options.h"

namespace qoril::cli {

// --links: the link search and the fetching live in the web module.
int ListLinks(const Options& options);

}  // namespace qoril::cli
