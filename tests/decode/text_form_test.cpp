// The UTF-8 text form and GB18030 encoding: malformed input, the euro sign,
// characters beyond GBK, and text handed over in pieces.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <random>
#include <string>

#include "decode/decode.h"

namespace qoril::decode {
namespace {

// The three UTF-8 bytes of U+FFFD, which the UTF-8 form writes for each malformed piece where the
// GBK form writes a single "?".
const std::string kFffd = "\xEF\xBF\xBD";

// Decodes a page into the UTF-8 form. With an empty content type the encoding comes from the bytes
// themselves, which the euro and GBK cases below rely on.
std::string Utf8Of(std::string_view page, std::string_view contentType = {}) {
    return DecodeHtmlBytes(page, {TextForm::kUtf8, contentType});
}

TEST(TextFormTest, MalformedSequencesBecomeReplacementCharacters) {
    struct Case {
        const char* name;
        std::string page;
        std::string contentType;
        std::string utf8;
        std::string gbk;
    };
    const std::string utf16 = "text/html; charset=utf-16le";
    const std::string utf8 = "text/html; charset=utf-8";
    // Each case gives the UTF-8 form and the GBK form of one page. The count of U+FFFD follows the
    // maximal-subpart rule: C0 can start no sequence, so "\xC0\xAF" gives two; ED A0 is already a
    // surrogate, so its three bytes give three. The UTF-16 pair D83D DE00 is U+1F600, which GBK
    // lacks. A zero unit stays a zero byte and is not replaced.
    const Case cases[] = {
        {"lone continuation byte",
         "\x80"
         "abc",
         utf8, kFffd + "abc", "?abc"},
        {"cut at the end", "ab\xE4\xB8", utf8, "ab" + kFffd, "ab?"},
        {"cut before ASCII", "\xE4\xB8x", utf8, kFffd + "x", "?x"},
        {"overlong", "\xC0\xAFx", utf8, kFffd + kFffd + "x", "??x"},
        {"encoded surrogate", "\xED\xA0\x80x", utf8, kFffd + kFffd + kFffd + "x", "???x"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", utf8, kFffd + kFffd + kFffd + kFffd, "????"},
        {"cut before a zero byte", std::string("a\xE4\0b", 4), utf8,
         "a" + kFffd + std::string("\0b", 2), std::string("a?\0b", 4)},
        {"UTF-16 lone lead surrogate", std::string("\x00\xD8x\0", 4), utf16, kFffd + "x", "?x"},
        {"UTF-16 lone trail surrogate", std::string("x\0\x00\xDC", 4), utf16, "x" + kFffd, "x?"},
        {"UTF-16 pair", std::string("\x3D\xD8\x00\xDEx\0", 6), utf16, "\xF0\x9F\x98\x80x", "?x"},
        {"UTF-16 odd last byte", std::string("x\0y", 3), utf16, "x" + kFffd, "x?"},
        {"UTF-16 zero unit", std::string("x\0\0\0y\0", 6), utf16, std::string("x\0y", 3),
         std::string("x\0y", 3)},
        {"Big5 bad trail", "\xA4 \xA4\xA4", "text/html; charset=big5", kFffd + " 中", "? \xD6\xD0"},
    };
    for (const Case& c : cases) {
        // Names the failing case, since the loop shares one pair of assertions.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8Of(c.page, c.contentType), c.utf8);
        EXPECT_EQ(DecodeHtmlBytes(c.page, {TextForm::kGbk, c.contentType}), c.gbk);
    }
}

TEST(TextFormTest, EuroSign) {
    // 0x80 on a GBK page is the euro sign, declared or not.
    EXPECT_EQ(Utf8Of("a\x80\xD6\xD0"), "a€中");
    EXPECT_EQ(Utf8Of("a\x80", "text/html; charset=gbk"), "a€");
    EXPECT_EQ(Utf8Of("a\x80", "text/html; charset=gb18030"), "a€");
    // ...and passes through raw into the GBK form.
    EXPECT_EQ(DecodeHtmlBytes("a\x80\xD6\xD0"), "a\x80\xD6\xD0");
    // In GB18030 it is A2 E3, which also decodes.
    EXPECT_EQ(Utf8ToGb18030("€"), "\xA2\xE3");
    EXPECT_EQ(Utf8Of("\xA2\xE3", "text/html; charset=gb18030"), "€");
}

// Reference decoding by ICU, to check the GB18030 encoder's output without trusting its own
// decoder. Each input byte gives at most three UTF-8 bytes (a two-byte pair gives at most three, a
// lone bad byte one three-byte U+FFFD), and 16 more bytes spare a resize for tiny inputs.
std::string IcuGb18030ToUtf8(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(bytes.size() * 3 + 16, '\0');
    const int32_t n = ucnv_convert("UTF-8", "gb18030", out.data(), static_cast<int32_t>(out.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

TEST(TextFormTest, CharactersBeyondGbkSurvive) {
    const std::string text = "café ñ 😀 가 中文";
    // As a UTF-8 page, declared or found well-formed.
    EXPECT_EQ(Utf8Of(text), text);
    EXPECT_EQ(Utf8Of("<meta charset=utf-8>" + text), "<meta charset=utf-8>" + text);
    // Through GB18030 and back.
    const std::string gb18030 = Utf8ToGb18030(text);
    EXPECT_EQ(IcuGb18030ToUtf8(gb18030), text);
    // The same GB18030 bytes must decode alike in ICU and in the page decoder. In the GBK form
    // below, é keeps its GBK bytes A8 A6, while ñ, the emoji and the Hangul each become one "?"
    // whatever their UTF-8 length.
    EXPECT_EQ(Utf8Of(gb18030, "text/html; charset=gb18030"), text);
    // The GBK form keeps what GBK has: one "?" per missing character.
    EXPECT_EQ(DecodeHtmlBytes(text), "caf\xA8\xA6 ? ? ? \xD6\xD0\xCE\xC4");
}

TEST(TextFormTest, Gb18030EncoderTakesPiecesCutAnywhere) {
    const std::string text =
        "a€😀中\xFF"
        "b";
    const std::string whole = Utf8ToGb18030(text);
    EXPECT_EQ(IcuGb18030ToUtf8(whole), "a€😀中" + kFffd + "b");
    // Every cut from 0 to the full length is tried, so some fall inside the euro sign's three
    // bytes and the emoji's four. The encoder must hold a partial sequence across Feed calls and
    // give the same bytes as one whole call.
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        std::string out;
        const text::TextSink sink = [&](std::string_view piece) { out.append(piece); };
        Gb18030Encoder encoder;
        encoder.Feed(text.substr(0, cut), sink);
        encoder.Feed(text.substr(cut), sink);
        encoder.Finish(sink);
        EXPECT_EQ(out, whole) << "cut at " << cut;
        // The encoder starts afresh after Finish.
        out.clear();
        // A sequence still cut short at Finish is flushed as one replacement. The held bytes must
        // then be dropped, or the next Feed would join "x" onto them.
        encoder.Feed("\xE4\xB8", sink);
        encoder.Finish(sink);
        encoder.Feed("x", sink);
        encoder.Finish(sink);
        EXPECT_EQ(IcuGb18030ToUtf8(out), kFffd + "x");
    }
}

bool IsWellFormedUtf8(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* check = ucnv_open("UTF-8", &status);
    // With the STOP callback the first malformed byte ends the conversion with an error status. A
    // sequence cut short at the end counts too, since ucnv_toUChars flushes.
    ucnv_setToUCallBack(check, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_toUChars(check, nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    ucnv_close(check);
    // A zero-size buffer makes ucnv_toUChars only measure, and it reports U_BUFFER_OVERFLOW_ERROR
    // for any nonempty well-formed text, so that status counts as well-formed.
    return status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status);
}

// ICU's reading of UTF-8: each maximal subpart of a malformed sequence is
// one U+FFFD.
std::string IcuUtf8Cleaned(const std::string& bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(bytes.size() * 3 + 16, '\0');
    const int32_t n = ucnv_convert("UTF-8", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                   bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    // The status is not read here. n is the length ICU wrote.
    out.resize(static_cast<std::size_t>(n));
    return out;
}

TEST(TextFormTest, Utf8CheckAgreesWithIcuOnRandomBytes) {
    // The pieces include cut-short sequences so that joins make new cases. For example, "\xE4\xB8"
    // followed by "\x80" is the well-formed E4 B8 80, while "\xE4\xB8" followed by "a" is
    // malformed.
    static const char* const kPieces[] = {
        "a",
        "<p>",
        "\xC3\xA9",
        "\xE4\xB8\xAD",
        "\xF0\x9F\x98\x80",
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC2",
        "\xE0\x80\x80",
        "\xE0\xA0\x80",
        "\xED\xA0\x80",
        "\xED\x9F\xBF",
        "\xEF\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF5",
        "\xFF",
        "\xE4\xB8",
        "\xF0\x9F\x98",
    };
    // A fixed seed, so a failing page repeats on every run.
    std::mt19937 random(1207);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        // Pages grow from 1 to 30 pieces as the round number cycles.
        for (int i = 0; i < 1 + round % 30; ++i)
            page += kPieces[pick(random)];
        const std::string want = IcuUtf8Cleaned(page);
        ASSERT_EQ(Utf8Of(page, "text/html; charset=utf-8"), want) << page;
        // Found by its form, or not, the text is the same in both forms.
        if (DetectPageEncoding(page) == "UTF-8") {
            ASSERT_EQ(Utf8Of(page), want) << page;
        }
    }
}

// Collects a streamed decode: the joined text, how many pieces came, whether each piece was
// well-formed UTF-8 on its own, and whether any piece pointed into the page's own bytes rather
// than into a copy.
struct Streamed {
    std::string text;
    std::size_t pieces = 0;
    bool allWellFormed = true;
    bool viewOfPage = false;
};

Streamed Stream(const std::string& page, std::string_view contentType = {}) {
    Streamed s;
    DecodeHtmlBytes(page, {TextForm::kUtf8, contentType}, [&](std::string_view piece) {
        EXPECT_FALSE(piece.empty());
        EXPECT_LE(piece.size(), 65536u);
        s.text.append(piece);
        ++s.pieces;
        // Each piece ends where a character ends.
        s.allWellFormed = s.allWellFormed && IsWellFormedUtf8(piece);
        // A piece whose data lies within the page's range is a view of the input, not converted
        // output.
        if (piece.data() >= page.data() && piece.data() < page.data() + page.size())
            s.viewOfPage = true;
    });
    return s;
}

TEST(TextFormTest, LargePagesStreamInWholeCharacters) {
    std::string utf8Page;
    std::string gbkPage;
    // The UTF-16LE byte order mark. This page is later streamed with no content type.
    std::string utf16Page = "\xFF\xFE";
    // Twenty bytes spell the same "<p>中文x</p>" as the UTF-8 unit: 中 is 2D 4E and 文 is 87 65,
    // little-endian.
    const std::string utf16Unit("<\0p\0>\0\x2D\x4E\x87\x65x\0<\0/\0p\0>\0", 20);
    // Forty thousand repeats make a 560,000-byte UTF-8 page (14 bytes each), far above the
    // 65,536-byte piece limit, so the output must arrive in many pieces.
    for (int i = 0; i < 40000; ++i) {
        utf8Page += "<p>中文x</p>";
        gbkPage += "<p>\xD6\xD0\xCE\xC4x</p>";
        utf16Page += utf16Unit;
    }
    const std::string clean = utf8Page;
    std::string expected = utf8Page;
    // A malformed byte: copied pieces and views mix.
    const std::size_t bad = utf8Page.find('x', 100000);
    utf8Page[bad] = '\xFF';
    expected.replace(bad, 1, kFffd);

    const Streamed fromUtf8 = Stream(utf8Page, "text/html; charset=utf-8");
    EXPECT_TRUE(fromUtf8.text == expected);
    EXPECT_GT(fromUtf8.pieces, 1u);
    EXPECT_TRUE(fromUtf8.allWellFormed);
    EXPECT_TRUE(fromUtf8.viewOfPage) << "a UTF-8 page is handed on, not converted";
    EXPECT_TRUE(DecodeHtmlBytes(utf8Page, {TextForm::kUtf8, "text/html; charset=utf-8"}) ==
                expected);
    EXPECT_TRUE(Stream(clean).viewOfPage) << "well-formed UTF-8 found by its form";

    const Streamed fromGbk = Stream(gbkPage);
    EXPECT_TRUE(fromGbk.text == clean);
    EXPECT_GT(fromGbk.pieces, 1u);
    EXPECT_TRUE(fromGbk.allWellFormed);

    // UTF-16 goes through ICU part by part into either form.
    const Streamed fromUtf16 = Stream(utf16Page);
    EXPECT_TRUE(fromUtf16.text == clean);
    EXPECT_GT(fromUtf16.pieces, 1u);
    EXPECT_TRUE(fromUtf16.allWellFormed);
    std::string gbkStreamed;
    // Without options the decode gives the GBK form, so UTF-16 streamed through ICU must give back
    // the GBK page byte for byte.
    DecodeHtmlBytes(utf16Page, [&](std::string_view piece) { gbkStreamed.append(piece); });
    EXPECT_TRUE(gbkStreamed == gbkPage);
}

}  // namespace
}  // namespace qoril::decode
