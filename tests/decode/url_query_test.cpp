// Queries of links in their page's encoding, as browsers send them.
#include <gtest/gtest.h>

#include "decode/url_query.h"

namespace {

using qoril::decode::EncodeQuery;
using qoril::decode::Encoding;

TEST(UrlQueryTest, NonAsciiIsWrittenInThePagesEncodingAndEscaped) {
    const struct {
        Encoding encoding;
        const char* query;
        const char* sent;
    } cases[] = {
        {Encoding::kGbk, "q=中文&x=1", "q=%D6%D0%CE%C4&x=1"},
        {Encoding::kGbk, "e=€", "e=%80"},
        // What GBK lacks goes as its "&#N;", escaped.
        {Encoding::kGbk, "e=😀", "e=%26%23128512%3B"},
        {Encoding::kGb18030, "e=😀", "e=%94%39%FC%36"},
        {Encoding::kBig5, "q=中", "q=%A4%A4"},
        {Encoding::kShiftJis, "q=日本", "q=%93%FA%96%7B"},
        {Encoding::kWindows1252, "q=café", "q=caf%E9"},
        {Encoding::kWindows1252, "q=中", "q=%26%2320013%3B"},
        // UTF-8 and UTF-16 pages send UTF-8, escaped later with the path.
        {Encoding::kUtf8, "q=中", "q=中"},
        {Encoding::kUtf16Le, "q=中", "q=中"},
        {Encoding::kGbk, "plain=ascii&a=%20", "plain=ascii&a=%20"},
        // Malformed UTF-8 is a replacement character.
        {Encoding::kWindows1252, "q=\xFF", "q=%26%2365533%3B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeQuery(c.query, c.encoding), c.sent) << c.query;
}

}  // namespace
