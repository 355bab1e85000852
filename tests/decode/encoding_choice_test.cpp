// What the user's choice of a source encoding does to a page, and how many
// characters the GBK form cannot hold: each page of a table decoded whole
// and byte by byte, so that a choice or a count never depends on where the
// bytes were cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/page_decoder.h"
#include "decode/utf8_to_gbk.h"

namespace qoril::decode {
namespace {

struct Decoded {
    std::string text;
    std::uint64_t unwritable = 0;
    std::uint64_t beforeZero = 0;  // those before the text's first zero
    std::optional<Encoding> found;
};

// `bytes` through a PageDecoder, whole or one byte at a time.
Decoded Decode(const std::string& bytes, const DecodeOptions& options, bool byteByByte) {
    Decoded out;
    PageDecoder decoder(options, [&out](std::string_view piece) { out.text.append(piece); });
    if (byteByByte) {
        for (const char byte : bytes)
            decoder.Feed(std::string_view(&byte, 1));
        decoder.Finish();
    } else {
        decoder.FeedAll(bytes);
    }
    out.unwritable = decoder.Unwritable();
    out.beforeZero = decoder.UnwritableBeforeZero();
    out.found = decoder.FoundEncoding();
    return out;
}

const std::string kBig5Chinese = "\xA4\xA4\xA4\xE5";  // 中文 in Big5
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(ChosenEncodingTest, WinsOverDeclarationsButNotOverAByteOrderMark) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string contentType;
        std::optional<Encoding> chosen;
        std::string wanted;  // UTF-8
    } cases[] = {
        {"undeclared Big5, chosen", "<p>" + kBig5Chinese, "", Encoding::kBig5, "<p>" + kChinese},
        {"a meta charset loses", "<meta charset=gbk>" + kBig5Chinese, "", Encoding::kBig5,
         "<meta charset=gbk>" + kChinese},
        {"the server's charset loses", kBig5Chinese, "text/html; charset=gbk", Encoding::kBig5,
         kChinese},
        {"a UTF-8 mark wins", "\xEF\xBB\xBF" + kChinese, "", Encoding::kBig5, kChinese},
        {"a UTF-16LE mark wins", std::string("\xFF\xFE\x2D\x4E\x87\x65", 6), "", Encoding::kBig5,
         kChinese},
        {"windows-1252 over the UTF-8 check", "H\xE4ufig", "", Encoding::kWindows1252,
         "H\xC3\xA4ufig"},
        {"UTF-8 over a meta charset", "<meta charset=windows-1252>\xC3\xA4", "", Encoding::kUtf8,
         "<meta charset=windows-1252>\xC3\xA4"},
        {"a page shorter than a mark", "ab", "", Encoding::kBig5, "ab"},
        {"an empty page", "", "", Encoding::kBig5, ""},
        // Without a choice the page decides: an undeclared Big5 page reads
        // as GBK, "いゅ".
        {"undeclared Big5, no choice", kBig5Chinese, "", std::nullopt, "\xE3\x81\x84\xE3\x82\x85"},
    };
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            const Decoded got =
                Decode(c.bytes, {TextForm::kUtf8, c.contentType, c.chosen}, byteByByte);
            EXPECT_EQ(got.text, c.wanted) << c.name << (byteByByte ? ", byte by byte" : "");
        }
    }
}

TEST(ChosenEncodingTest, FoundEncodingIsTheChoiceUnlessAMarkSpoke) {
    EXPECT_EQ(
        Decode("<meta charset=utf-8>x", {TextForm::kUtf8, "", Encoding::kShiftJis}, false).found,
        Encoding::kShiftJis);
    EXPECT_EQ(Decode("\xEF\xBB\xBFx", {TextForm::kUtf8, "", Encoding::kShiftJis}, true).found,
              Encoding::kUtf8);
}

TEST(UnwritableTest, CountsTheCharactersTheGbkFormLacks) {
    const std::string zero(1, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Encoding> chosen;
        std::uint64_t wanted;
        std::uint64_t beforeZero;  // of them, before the text's first zero
    } cases[] = {
        // ä ¥ © and an emoji are lost; 中, the euro sign (0x80 in code
        // page 936), a real "?", a malformed byte, U+FFFD itself and a soft
        // hyphen (left out, as it is invisible) are not.
        {"UTF-8",
         "H\xC3\xA4ufig \xC2\xA5"
         "30 \xC2\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD \xE2\x82\xAC ? \xFF "
         "\xEF\xBF\xBD \xC2\xAD",
         Encoding::kUtf8, 4, 4},
        {"windows-1252", "H\xE4ufig \xA9 \x80", Encoding::kWindows1252, 2, 2},
        {"EUC-KR: no Hangul in the code page", "\xC7\xD1\xB1\xB9\xBE\xEE", Encoding::kEucKr, 3, 3},
        {"Big5: a bullet, then 中文", "\xA1\x45" + kBig5Chinese, Encoding::kBig5, 1, 1},
        {"Shift_JIS: half-width katakana", "\xB1\xB2", Encoding::kShiftJis, 2, 2},
        {"GB18030: ä and an emoji in four bytes, then 中",
         "\x81\x30\x8A\x31\x94\x39\xFC\x36\xD6\xD0", Encoding::kGb18030, 2, 2},
        {"GBK passes through", "\xD6\xD0?", Encoding::kGbk, 0, 0},
        {"undeclared UTF-8", "\xC2\xA9\xC2\xA9", std::nullopt, 2, 2},
        // A text that ends at its first zero holds only what came before.
        {"UTF-8, © on both sides of a zero", "\xC2\xA9" + zero + "\xC2\xA9\xC2\xA9" + zero,
         Encoding::kUtf8, 3, 1},
        {"UTF-8, a zero first", zero + "\xC2\xA9", Encoding::kUtf8, 1, 0},
        {"undeclared UTF-8, © past a zero", "a" + zero + "\xC2\xA9", std::nullopt, 1, 0},
        {"windows-1252 through ICU", "\xA9" + zero + "\xA9", Encoding::kWindows1252, 2, 1},
        {"Big5 bullets", "\xA1\x45" + zero + "\xA1\x45", Encoding::kBig5, 2, 1},
        {"Big5 lead byte before the zero", "\xA1\x45\xA1" + zero + "\xA1\x45", Encoding::kBig5, 2,
         1},
        {"GB18030 ä past a zero", zero + "\x81\x30\x8A\x31", Encoding::kGb18030, 1, 0},
        // A zero byte in UTF-16 is no zero character: U+00A9 is A9 00.
        {"UTF-16LE", std::string("\xFF\xFE\xA9\0\0\0\xA9\0", 8), std::nullopt, 2, 1},
    };
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            const Decoded gbk = Decode(c.bytes, {TextForm::kGbk, "", c.chosen}, byteByByte);
            EXPECT_EQ(gbk.unwritable, c.wanted) << c.name << (byteByByte ? ", byte by byte" : "");
            EXPECT_EQ(gbk.beforeZero, c.beforeZero)
                << c.name << (byteByByte ? ", byte by byte" : "");
            // UTF-8 holds every character.
            const Decoded utf8 = Decode(c.bytes, {TextForm::kUtf8, "", c.chosen}, byteByByte);
            EXPECT_EQ(utf8.unwritable, 0u) << c.name;
            EXPECT_EQ(utf8.beforeZero, 0u) << c.name;
        }
    }
}

TEST(UnwritableTest, Utf8ToAnsiAddsItsCount) {
    std::uint64_t unwritable = 1;
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA4 \xE4\xB8\xAD", unwritable), "? \xD6\xD0");
    EXPECT_EQ(unwritable, 2u);
}

}  // namespace
}  // namespace qoril::decode
