// Pathological pages: generated inputs of shapes that make a careless
// decoder or converter rescan the rest of the page again and again (start
// markers without end markers, end markers hidden behind lead bytes, tags
// that never close, runs that never end). Every page goes through both the
// decoder and the converter. The benchmark reports each one's cost per byte
// beside a real page's; a test runs them under a time limit as a guard
// against super-linear work.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qoril::bench {

struct PathologicalPage {
    const char* name;
    std::string prefix;
    std::string unit;  // repeated to fill the page
    std::string suffix;
};

// Every shape, in a fixed order.
const std::vector<PathologicalPage>& PathologicalPages();

// The page of `shape` with about `size` bytes: prefix, whole units, suffix.
std::string BuildPage(const PathologicalPage& shape, std::size_t size);

}  // namespace qoril::bench
