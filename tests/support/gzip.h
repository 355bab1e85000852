// gzip data for test fixtures, made with zlib.
#pragma once

#include <string>

namespace qoril::testing {

// `data` packed as one gzip member at the given zlib level (0 stores it).
std::string Gzip(const std::string& data, int level = 6);

}  // namespace qoril::testing
