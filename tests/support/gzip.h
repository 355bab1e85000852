// gzip data for test fixtures, made with zlib.
#pragma once

#include <string>

namespace qoril::testing {

// `data` packed as one gzip member at the given zlib level (0 stores it).
std::string Gzip(const std::string& data, int level = 6);

// `data` packed as deflate data, in zlib's wrapper or bare.
std::string Deflate(const std::string& data, bool zlibWrapper);

}  // namespace qoril::testing
