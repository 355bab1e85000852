// Benchmark pages assembled from real HTML: the documentation pages that
// Debian packages ship under /usr/share/doc, repeated to the wanted size.
#pragma once

#include <cstddef>
#include <string>

namespace qoril::bench {

// English page of about `size` bytes.
std::string EnglishPage(std::size_t size);

// The same markup with its text turned into GBK Chinese: outside tags and
// entities, each ASCII letter becomes a common double-byte character.
std::string ChinesePage(std::size_t size);

// Reads a whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace qoril::bench
