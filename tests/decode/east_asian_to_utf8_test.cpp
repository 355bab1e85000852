// The table-driven Big5, EUC-KR, Shift_JIS and EUC-JP decoding gives
// exactly what ICU's decoder for the same encoding gives (the way these
// pages were decoded before), for every sequence of bytes and for random
// pages of good and broken characters, whole or in pieces cut anywhere;
// and the page decoder, which now takes that way, still finds a page's
// first zero character where ICU puts it.
#include "decode/east_asian_to_utf8.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <random>
#include <string>
#include <vector>

#include "decode/encoding_label.h"
#include "decode/icu_convert.h"
#include "decode/page_decoder.h"
#include "support/bytes.h"

namespace qoril::decode {
namespace {

using qoril::testing::ByteDifference;

struct Case {
    const char* label;
    Encoding encoding;
};

const Case kCases[] = {
    {"big5", Encoding::kBig5},
    {"euc-kr", Encoding::kEucKr},
    {"shift_jis", Encoding::kShiftJis},
    {"euc-jp", Encoding::kEucJp},
};

std::string ThroughIcu(const std::string& bytes, Encoding encoding, bool utf8 = true) {
    std::string out;
    ConverterPtr from = OpenPageDecoder(encoding);
    ConverterPtr to = utf8 ? OpenEncoder("UTF-8") : OpenAnsiEncoder();
    ConvertStream(to.get(), from.get(), bytes, utf8,
                  [&](std::string_view piece) { out.append(piece); });
    return out;
}

// Feeds `bytes` cut at `cuts` (increasing; those out of range skipped).
template <typename Decoder>
void FeedInPieces(Decoder& decoder, const std::string& bytes,
                  const std::vector<std::size_t>& cuts) {
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        if (cut <= at || cut >= bytes.size()) continue;
        decoder.Feed(std::string_view(bytes).substr(at, cut - at));
        at = cut;
    }
    decoder.Feed(std::string_view(bytes).substr(at));
}

std::string Decoded(const std::string& bytes, Encoding encoding,
                    const std::vector<std::size_t>& cuts = {}, bool intoGbk = false) {
    std::string out;
    const text::TextSink sink = [&](std::string_view piece) { out.append(piece); };
    EastAsianToUtf8 decoder(*EastAsianTableFor(encoding, intoGbk), sink);
    FeedInPieces(decoder, bytes, cuts);
    decoder.Finish();
    return out;
}

std::vector<std::size_t> RandomCuts(std::mt19937& random, std::size_t size, std::size_t most) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < size;
         at += std::uniform_int_distribution<std::size_t>(1, most)(random)) {
        cuts.push_back(at);
    }
    return cuts;
}

// Good characters, broken ones and ASCII (a zero byte, the letters and
// signs that are trail bytes in some of these encodings) in any order.
std::string RandomPage(std::mt19937& random) {
    auto pick = [&](unsigned low, unsigned high) {
        return static_cast<char>(std::uniform_int_distribution<unsigned>(low, high)(random));
    };
    std::string page;
    const int pieces = std::uniform_int_distribution<int>(1, 80)(random);
    for (int i = 0; i < pieces; ++i) {
        switch (std::uniform_int_distribution<int>(0, 9)(random)) {
            case 0:
                page += "<p>";
                break;
            case 1:
                page += pick(0x20, 0x7F);
                break;
            case 2:
                page += '\0';
                break;
            case 3:  // a double-byte character, or what looks like one
            case 4:
                page += pick(0x81, 0xFE);
                page += std::uniform_int_distribution<int>(0, 1)(random) ? pick(0x40, 0x7E)
                                                                         : pick(0xA1, 0xFE);
                break;
            case 5:  // EUC-JP's three bytes
                page += '\x8F';
                page += pick(0xA1, 0xFE);
                page += pick(0xA1, 0xFE);
                break;
            case 6:  // half-width katakana in EUC-JP
                page += '\x8E';
                page += pick(0xA1, 0xE0);
                break;
            case 7:
                page += pick(0x80, 0xFF);
                break;
            default:  // a run of random high bytes, as a broken page has
                for (int n = std::uniform_int_distribution<int>(1, 40)(random); n > 0; --n)
                    page += pick(0x80, 0xFF);
                break;
        }
    }
    return page;
}

TEST(EastAsianToUtf8Test, EveryTableIsMade) {
    for (const Case& c : kCases) {
        EXPECT_NE(EastAsianTableFor(c.encoding), nullptr) << c.label;
        EXPECT_NE(EastAsianTableFor(c.encoding, true), nullptr) << c.label;
    }
    EXPECT_EQ(EastAsianTableFor(Encoding::kIso2022Jp), nullptr);
}

// Every pair of bytes after a high byte and every three bytes after 0x8F,
// each followed by a line feed; and every sequence that the end of the
// text cuts short. Into UTF-8 and into code page 936.
TEST(EastAsianToUtf8Test, EverySequenceEqualsIcu) {
    std::string pairs;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += '\n';
        }
    }
    std::string triples;
    for (unsigned second = 0; second <= 0xFF; ++second) {
        for (unsigned third = 0; third <= 0xFF; ++third) {
            triples += '\x8F';
            triples += static_cast<char>(second);
            triples += static_cast<char>(third);
            triples += '\n';
        }
    }
    for (const Case& c : kCases) {
        for (const bool gbk : {false, true}) {
            for (const std::string* text : {&pairs, &triples}) {
                EXPECT_EQ(ByteDifference(Decoded(*text, c.encoding, {}, gbk),
                                         ThroughIcu(*text, c.encoding, !gbk)),
                          "")
                    << c.label << (gbk ? " into GBK" : "");
            }
            for (unsigned lead = 0; lead <= 0xFF; ++lead) {
                for (const std::string& end :
                     {std::string(1, static_cast<char>(lead)), std::string("a\x8F") + char(lead)}) {
                    ASSERT_EQ(Decoded(end, c.encoding, {}, gbk), ThroughIcu(end, c.encoding, !gbk))
                        << c.label << (gbk ? " into GBK " : " ") << ::testing::PrintToString(end);
                }
            }
        }
    }
}

TEST(EastAsianToUtf8Test, RandomPagesEqualIcuWholeAndInPieces) {
    std::mt19937 random(20261213);
    for (const Case& c : kCases) {
        for (int round = 0; round < 2000; ++round) {
            const std::string page = RandomPage(random);
            for (const bool gbk : {false, true}) {
                const std::string want = ThroughIcu(page, c.encoding, !gbk);
                ASSERT_EQ(ByteDifference(Decoded(page, c.encoding, {}, gbk), want), "")
                    << c.label << " " << ::testing::PrintToString(page);
                const auto cuts = RandomCuts(random, page.size(), 4);
                ASSERT_EQ(ByteDifference(Decoded(page, c.encoding, cuts, gbk), want), "")
                    << c.label << " " << ::testing::PrintToString(page);
            }
        }
    }
}

// Where ICU's decoder puts the first U+0000 of `bytes`.
std::optional<std::uint64_t> IcuFirstZero(const std::string& bytes, Encoding encoding) {
    ConverterPtr from = OpenPageDecoder(encoding);
    std::vector<UChar> units(bytes.size() + 4);
    std::vector<std::int32_t> offsets(units.size());
    UChar* target = units.data();
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(from.get(), &target, units.data() + units.size(), &source,
                   bytes.data() + bytes.size(), offsets.data(), true, &status);
    for (std::size_t i = 0; units.data() + i < target; ++i) {
        if (units[i] == 0) return static_cast<std::uint64_t>(offsets[i]);
    }
    return std::nullopt;
}

// Through the page decoder, into both text forms, in pieces as a page
// arrives: the text and the first zero character are ICU's.
TEST(EastAsianToUtf8Test, PageDecoderGivesIcuTextAndFirstZero) {
    std::mt19937 random(7);
    for (const Case& c : kCases) {
        const std::string head = std::string("<meta charset=") + c.label + ">";
        for (int round = 0; round < 300; ++round) {
            std::string body;
            while (body.size() < 4000)
                body += RandomPage(random);
            const std::string page = head + body;
            for (const TextForm form : {TextForm::kUtf8, TextForm::kGbk}) {
                std::string out;
                PageDecoder decoder(DecodeOptions{form, {}},
                                    [&](std::string_view piece) { out.append(piece); });
                FeedInPieces(decoder, page, RandomCuts(random, page.size(), 700));
                decoder.Finish();
                const std::string want =
                    head + ThroughIcu(body, c.encoding, form == TextForm::kUtf8);
                ASSERT_EQ(ByteDifference(out, want), "") << c.label;
                const auto zero = IcuFirstZero(body, c.encoding);
                ASSERT_EQ(decoder.FirstZero(),
                          zero ? std::optional<std::uint64_t>(*zero + head.size()) : std::nullopt)
                    << c.label;
            }
        }
    }
}

}  // namespace
}  // namespace qoril::decode
