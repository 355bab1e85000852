// Every pathological page through the decoder and the converter. Each shape
// is its own ctest entry with a time limit about a hundred times above what
// it takes when the work is linear, so a search that rescans the rest of
// the page for every marker (seconds to minutes at these sizes) fails here.
// The limit is a guard, not a speed target: the figures are in
// bench/pathological_bench.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "pathological.h"

namespace qoril {

namespace bench {
// Test names and failures show a shape by its name.
void PrintTo(const PathologicalPage& page, std::ostream* out) {
    *out << page.name;
}
}  // namespace bench

namespace {

#if defined(NDEBUG)
constexpr std::size_t kPageBytes = 4'000'000;
#else
// Unoptimised and sanitised builds run many times slower; a quadratic
// search still takes minutes at this size.
constexpr std::size_t kPageBytes = 1'000'000;
#endif

class PathologicalPageTest : public ::testing::TestWithParam<bench::PathologicalPage> {};

TEST_P(PathologicalPageTest, DecodesAndConvertsInLinearTime) {
    const std::string page = bench::BuildPage(GetParam(), kPageBytes);
    const std::string text = decode::DecodeHtmlBytes(page);
    EXPECT_LE(text.size(), page.size());
    const auto heads = decode::TextsBetween(page, "<head>", "</head>");
    std::size_t headBytes = 0;
    for (const auto& head : heads)
        headBytes += head.size();
    EXPECT_LE(headBytes, page.size());
    // Rule 7 turns a lone line feed into four bytes; nothing grows more.
    EXPECT_LE(convert::ConvertHtmlToText(page).size(), 4 * page.size());
    EXPECT_LE(convert::ConvertHtmlToText(text).size(), 4 * text.size());
}

INSTANTIATE_TEST_SUITE_P(Shapes, PathologicalPageTest,
                         ::testing::ValuesIn(bench::PathologicalPages()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qoril
