// The order in which the window lists local files: the command line's
// --sort=natural order, shared with it (sources/file_order.h).
#pragma once

#include "sources/file_order.h"

namespace qoril::app {

using sources::SortLikeFileManager;

}  // namespace qoril::app
