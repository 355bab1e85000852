// The table-driven UTF-8 into code page 936 gives exactly what ICU's UTF-8
// decoder and code page 936 encoder give, for every character and for
// malformed bytes alike, whole or in pieces cut anywhere; and pages in
// other encodings, decoded into UTF-8 and encoded by the table, equal
// ICU's conversion. The GB18030 encoder's table likewise.
#include "decode/utf8_to_gbk.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/encoding_label.h"
#include "decode/gb18030_encoder.h"
#include "decode/icu_convert.h"

namespace qoril::decode {
namespace {

std::string ThroughIcu(ConverterPtr from, const std::string& bytes) {
    std::string out;
    ConverterPtr to = OpenAnsiEncoder();
    ConvertStream(to.get(), from.get(), bytes, false,
                  [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::string InPieces(const std::string& bytes, const std::vector<std::size_t>& cuts) {
    std::string out;
    const text::TextSink sink = [&](std::string_view piece) { out.append(piece); };
    Utf8ToGbk encoder(sink);
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        if (cut <= at || cut >= bytes.size()) continue;
        encoder.Feed(std::string_view(bytes).substr(at, cut - at));
        at = cut;
    }
    encoder.Feed(std::string_view(bytes).substr(at));
    encoder.Finish();
    return out;
}

// The first offset where two texts differ, for the failure message.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at;
}

TEST(Utf8ToGbkTest, EveryCharacterAsIcuEncodesIt) {
    std::string text;
    for (UChar32 c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 7) {
        if (U_IS_SURROGATE(c)) continue;
        char bytes[4];
        int32_t size = 0;
        U8_APPEND_UNSAFE(bytes, size, c);
        text.append(bytes, static_cast<std::size_t>(size));
    }
    const std::string wanted = ThroughIcu(OpenDecoder("UTF-8"), text);
    const std::string got = Utf8ToAnsi(text);
    ASSERT_EQ(got.size(), wanted.size()) << "first difference at " << FirstDifference(got, wanted);
    EXPECT_TRUE(got == wanted) << "first difference at " << FirstDifference(got, wanted);
}

// Texts of every kind of sequence, well-formed and not.
std::string RandomText(std::mt19937& random) {
    static const std::vector<std::string> kParts = {
        "a",
        "<p>",
        "\xE4\xB8\xAD",      // a Han character
        "\xE2\x82\xAC",      // the euro sign, 0x80 in the code page
        "\xEF\xBF\xBD",      // U+FFFD itself
        "\xC3\xA9",          // é
        "\xD0\x96",          // Cyrillic
        "\xE0\xB8\x81",      // Thai, not in the code page
        "\xF0\x9F\x98\x80",  // beyond the BMP
        "\x80",              // a lone continuation byte
        "\xE4\xB8",          // cut short
        "\xF0\x9F\x98",      // cut short
        "\xC0\xAF",          // overlong
        "\xE0\x80\xAF",      // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "\xF5",
        "\xFF",
        "\xC2",
    };
    std::uniform_int_distribution<std::size_t> part(0, kParts.size() - 1);
    std::string text;
    const int parts = std::uniform_int_distribution<int>(1, 80)(random);
    for (int i = 0; i < parts; ++i)
        text += kParts[part(random)];
    return text;
}

// The GB18030 encoder, by its table and its count beyond the BMP, writes
// every character as ICU's GB18030 encoder does, and malformed bytes as
// ICU's decoder replaces them.
TEST(Utf8ToGbkTest, Gb18030EncoderAsIcuEncodes) {
    std::string text;
    for (UChar32 c = 1; c <= 0x10FFFF; c += c < 0x10000 ? 1 : 7) {
        if (U_IS_SURROGATE(c)) continue;
        char bytes[4];
        int32_t size = 0;
        U8_APPEND_UNSAFE(bytes, size, c);
        text.append(bytes, static_cast<std::size_t>(size));
    }
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round)
        text += RandomText(random);
    std::string wanted;
    ConverterPtr from = OpenDecoder("UTF-8");
    ConverterPtr to = OpenEncoder("gb18030");
    ConvertStream(to.get(), from.get(), text, false,
                  [&](std::string_view piece) { wanted.append(piece); });
    const std::string got = Utf8ToGb18030(text);
    EXPECT_TRUE(got == wanted) << "first difference at " << FirstDifference(got, wanted) << " of "
                               << wanted.size();
}

TEST(Utf8ToGbkTest, MalformedBytesAsIcuDecodesThemWholeOrInPieces) {
    std::mt19937 random(31);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(random);
        const std::string wanted = ThroughIcu(OpenDecoder("UTF-8"), text);
        std::vector<std::size_t> cuts;
        const int count = std::uniform_int_distribution<int>(0, 6)(random);
        for (int i = 0; i < count; ++i)
            cuts.push_back(std::uniform_int_distribution<std::size_t>(1, text.size())(random));
        std::sort(cuts.begin(), cuts.end());
        const std::string got = InPieces(text, cuts);
        ASSERT_TRUE(got == wanted) << "round " << round << ", first difference at "
                                   << FirstDifference(got, wanted) << " of " << wanted.size();
    }
}

// Random bytes declared in encodings that go through UTF-8 on their way
// into code page 936: the same as ICU's decoder (the euro sign at 0x80 for
// GB18030) and code page 936 encoder.
TEST(Utf8ToGbkTest, PagesIntoTheCodePageAsIcuConvertsThem) {
    const char* const labels[] = {"gb18030",   "windows-1252", "big5",
                                  "shift_jis", "euc-kr",       "koi8-r"};
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        std::mt19937 random(5);
        std::uniform_int_distribution<int> byte(1, 0xFF);
        for (int round = 0; round < 60; ++round) {
            std::string body(static_cast<std::size_t>(round * 113 + 1), '\0');
            for (char& c : body)
                c = static_cast<char>(byte(random));
            const std::string page = std::string("<meta charset=") + label + ">" + body;
            const std::string wanted = ThroughIcu(OpenPageDecoder(*EncodingForLabel(label)), page);
            const std::string got = DecodeHtmlBytes(page, {TextForm::kGbk, {}});
            ASSERT_TRUE(got == wanted) << "round " << round << ", first difference at "
                                       << FirstDifference(got, wanted) << " of " << wanted.size();
        }
    }
}

}  // namespace
}  // namespace qoril::decode
