// The table-driven GBK and GB18030 decoding into UTF-8 gives exactly what
// ICU's decoder gives, for well-formed and malformed bytes alike, whole or
// in pieces cut anywhere.
#include "decode/gbk_to_utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "decode/encoding_label.h"
#include "decode/icu_convert.h"

namespace qoril::decode {
namespace {

// The reference result: ICU's GB18030 page decoder feeds a UTF-8 encoder in one call, with the
// flush flag set. This means trailing bytes of a cut-short sequence are settled, not held.
// GbkToUtf8 must match this result for GBK and GB18030 bytes alike.
std::string ThroughIcu(const std::string& bytes) {
    std::string out;
    ConverterPtr from = OpenPageDecoder(Encoding::kGb18030);
    ConverterPtr to = OpenEncoder("UTF-8");
    ConvertStream(to.get(), from.get(), bytes, true,
                  [&](std::string_view piece) { out.append(piece); });
    return out;
}

// Feeds GbkToUtf8 in slices that end at each cut. A cut at or before the previous one, or at or
// past the end, is skipped, so an empty list feeds the page whole. For example, size 10 with cuts
// {3, 3, 12} gives the slices 0-3 and 3-10. Finish then flushes any bytes still held.
std::string InPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
    std::string out;
    const text::TextSink sink = [&](std::string_view piece) { out.append(piece); };
    GbkToUtf8 decoder(sink);
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        if (cut <= at || cut >= bytes.size()) continue;
        decoder.Feed(std::string_view(bytes).substr(at, cut - at));
        at = cut;
    }
    decoder.Feed(std::string_view(bytes).substr(at));
    decoder.Finish();
    return out;
}

// Pages of every kind of piece a GBK or GB18030 page holds, good and bad.
std::string RandomPage(std::mt19937& random) {
    // Draws a byte value from low to high inclusive and stores it as a char, so values above 0x7F
    // keep their bit pattern.
    auto pick = [&](unsigned low, unsigned high) {
        return static_cast<char>(std::uniform_int_distribution<unsigned>(low, high)(random));
    };
    std::string page;
    const int pieces = std::uniform_int_distribution<int>(1, 60)(random);
    for (int i = 0; i < pieces; ++i) {
        // There are twelve kinds of piece. Cases 4 and 5 share one body, so two-byte characters
        // are drawn twice as often as any other kind.
        switch (std::uniform_int_distribution<int>(0, 11)(random)) {
            case 0:
                page += "<p>";
                break;
            case 1:
                page += pick('a', 'z');
                break;
            case 2:
                page += pick('0', '9');
                break;
            case 3:
                page += ' ';
                break;
            case 4:  // a two-byte character
            case 5:
                page += pick(0x81, 0xFE);
                // The trail byte comes from either range, 0x40-0x7E or 0x80-0xFE, so 0x7F is never
                // drawn as a trail.
                page += std::uniform_int_distribution<int>(0, 1)(random) ? pick(0x40, 0x7E)
                                                                         : pick(0x80, 0xFE);
                break;
            case 6:  // a four-byte character
                page += pick(0x81, 0xFE);
                page += pick(0x30, 0x39);
                page += pick(0x81, 0xFE);
                page += pick(0x30, 0x39);
                break;
            case 7:
                page += pick(0x81, 0xFE);
                break;  // a lone lead byte
            case 8:
                page += '\x80';
                break;  // the euro sign
            case 9:
                page += '\xFF';
                break;
            case 10:
                // A lead byte and a digit: the first half of a four-byte sequence, which the next
                // piece may or may not complete.
                page += std::string(1, pick(0x81, 0xFE)) + pick(0x30, 0x39);
                break;
            default:  // a four-byte character cut short
                page += pick(0x81, 0xFE);
                page += pick(0x30, 0x39);
                page += pick(0x81, 0xFE);
                break;
        }
    }
    return page;
}

TEST(GbkToUtf8Test, EqualsIcuWholeAndInPieces) {
    // A fixed seed gives the same 3000 pages on every run, so a page printed on failure can be
    // reproduced.
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        const std::string page = RandomPage(random);
        const std::string want = ThroughIcu(page);
        ASSERT_EQ(InPieces(page, {}), want) << ::testing::PrintToString(page);
        std::vector<std::size_t> cuts;
        // Cuts start at 0, which InPieces skips, then step 1 to 5 bytes at a time. This lands cuts
        // inside two-byte and four-byte sequences as well as between them.
        for (std::size_t at = 0; at < page.size();
             at += std::uniform_int_distribution<std::size_t>(1, 5)(random)) {
            cuts.push_back(at);
        }
        ASSERT_EQ(InPieces(page, cuts), want) << ::testing::PrintToString(page);
    }
}

}  // namespace
}  // namespace qoril::decode
