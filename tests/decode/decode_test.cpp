/*
 * Tests the conversion of page bytes into GBK text, whole and through a sink called with pieces,
 * across byte order marks, UTF-8 prefixes, charset declarations and zero bytes. They also test
 * TextsBetween against a slow reference built from its definition, on fixed cases and on thousands
 * of random texts, and test the UTF-16, UTF-8 and GBK conversion helpers on their own. Expected
 * and actual bytes are compared through Hex, so a failure prints readable byte values instead of
 * raw GBK.
 */
#include "decode/decode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "text/ansi_text.h"

namespace qoril::decode {
namespace {

// Writes each byte as two uppercase hex digits and a space, so "A\0" becomes "41 00 ". The
// four-char buffer holds the two digits, the space and snprintf's terminator.
std::string Hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", c);
        out += hex;
    }
    return out;
}

// Builds a string from byte values so zero and high bytes need no escapes inside a literal. Each
// value is narrowed to char, so 0xFF ends up as the byte FF.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

// name labels a failing case, bytes is the decoder's input and want is the GBK output expected.
struct Case {
    const char* name;
    std::string bytes;
    std::string want;
};

// GBK forms used below: 中 D6 D0, 文 CE C4, 闭 B1 D5, € 80.
const std::string kZhongUtf8 = "\xE4\xB8\xAD";
const std::string kZhongGbk = "\xD6\xD0";

// The cases are short inputs that stop at or just after a byte order mark or a UTF-8 prefix, plus
// the odd units, zero units and characters outside GBK that follow one.
TEST(DecodeHtmlBytesTest, PrefixTable) {
    const Case cases[] = {
        {"empty", "", ""},
        {"only FF FE", "\xFF\xFE", ""},
        {"only FE FF", "\xFE\xFF", ""},
        {"only EF BB is GBK", "\xEF\xBB", "\xEF\xBB"},
        {"only EF BB BF", "\xEF\xBB\xBF", ""},
        {"one byte", "a", "a"},
        {"one zero byte", Bytes({0}), Bytes({0})},
        {"UTF-16LE", Bytes({0xFF, 0xFE, 'A', 0, 'B', 0}), "AB"},
        {"UTF-16BE", Bytes({0xFE, 0xFF, 0, 'A', 0, 'B'}), "AB"},
        {"UTF-16LE Chinese", Bytes({0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65}), "\xD6\xD0\xCE\xC4"},
        {"UTF-16LE euro", Bytes({0xFF, 0xFE, 0xAC, 0x20}), "\x80"},
        {"UTF-16LE odd last byte is malformed", Bytes({0xFF, 0xFE, 'A', 0, 'B'}), "A?"},
        {"UTF-16LE zero unit is a zero byte", Bytes({0xFF, 0xFE, 'A', 0, 0, 0, 'B', 0}),
         Bytes({'A', 0, 'B'})},
        {"UTF-32LE mark", Bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0}), Bytes({0, 'A', 0})},
        {"UTF-16LE lacking character", Bytes({0xFF, 0xFE, 0x01, 0x0E, 'x', 0}), "?x"},
        {"UTF-16LE supplementary is one ?", Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, 'x', 0}),
         "?x"},
        {"UTF-16 mark beats a declaration",
         Bytes({0xFF, 0xFE, '<', 0, 'h', 0, 'e', 0, 'a', 0, 'd', 0, '>', 0}), "<head>"},
        {"well-formed UTF-8 starting with E9 97", "\xE9\x97\xAD" + kZhongUtf8,
         "\xB1\xD5" + kZhongGbk},
        {"GBK starting with E9 97 passes through", "\xE9\x97\xD6\xD0", "\xE9\x97\xD6\xD0"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" + kZhongUtf8, kZhongGbk},
        {"EF BB without BF is GBK", "\xEF\xBBx\xD6\xD0", "\xEF\xBBx\xD6\xD0"},
        {"UTF-8 malformed start",
         "\xEF\xBB\xBF\x80"
         "abc",
         "?abc"},
        {"UTF-8 cut at the end",
         "\xEF\xBB\xBF"
         "ab\xE4\xB8",
         "ab?"},
        {"UTF-8 supplementary is one ?", "\xEF\xBB\xBF\xF0\x9F\x98\x80x", "?x"},
        {"UTF-8 zero byte is kept",
         std::string("\xEF\xBB\xBF"
                     "ab\0cd",
                     8),
         std::string("ab\0cd", 5)},
        {"UTF-8 lacking character", "\xEF\xBB\xBF\xE0\xB8\x81", "?"},
    };
    // Each case runs through both forms of DecodeHtmlBytes, the one that returns a string and the
    // one that feeds a sink, and both must give the same bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(DecodeHtmlBytes(c.bytes)), Hex(c.want)) << c.name;
        std::string streamed;
        DecodeHtmlBytes(c.bytes, [&](std::string_view piece) { streamed.append(piece); });
        EXPECT_EQ(Hex(streamed), Hex(c.want)) << c.name << " (streamed)";
    }
}

TEST(DecodeHtmlBytesTest, DeclaredUtf8ConvertsTheWholeBlock) {
    // B0 makes the page malformed UTF-8, but the declaration is found, and
    // the whole block, B0 included, goes through the UTF-8 decoder.
    EXPECT_EQ(DecodeHtmlBytes("\xB0\x41<head><meta charset=utf-8></head>" + kZhongUtf8),
              "?A<head><meta charset=utf-8></head>" + kZhongGbk);
}

TEST(DecodeHtmlBytesTest, TextGoesOnAfterAZeroByte) {
    EXPECT_EQ(DecodeHtmlBytes(std::string("ab\0cd", 5)), std::string("ab\0cd", 5));
    // The declaration past the zero decides the whole page.
    const std::string page =
        std::string("x\0", 2) + "<head><meta charset=utf-8></head>" + kZhongUtf8;
    EXPECT_EQ(DecodeHtmlBytes(page),
              std::string("x\0", 2) + "<head><meta charset=utf-8></head>" + kZhongGbk);
    // UTF-16 without a mark is not recognised: its bytes are ASCII.
    EXPECT_EQ(DecodeHtmlBytes(Bytes({'A', 0, 'B', 0})), Bytes({'A', 0, 'B', 0}));
    EXPECT_EQ(DecodeHtmlBytes(Bytes({0, 'A', 0, 'B'})), Bytes({0, 'A', 0, 'B'}));
}

// Each repetition decodes to "<p>" (3 bytes), 中 in GBK (2) and "x</p>" (5), so 10 bytes; the UTF-8
// mark adds nothing. More than one piece shows the sink form really splits its output.
TEST(DecodeHtmlBytesTest, LargePagesStreamInPiecesThatJoinToTheWholeText) {
    std::string page = "\xEF\xBB\xBF";
    for (int i = 0; i < 100000; ++i)
        page += "<p>" + kZhongUtf8 + "x</p>";
    const std::string whole = DecodeHtmlBytes(page);
    std::string streamed;
    int pieces = 0;
    DecodeHtmlBytes(page, [&](std::string_view piece) {
        streamed.append(piece);
        ++pieces;
    });
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(streamed == whole);
    EXPECT_EQ(whole.size(), 100000u * 10);
}

// Markers are matched in any case. A marker right after a GBK lead byte such as B0 is not found,
// because its "<" is read as that character's trail byte.
TEST(TextsBetweenTest, Pieces) {
    struct BetweenCase {
        const char* name;
        std::string text;
        std::vector<std::string> want;
    };
    const BetweenCase cases[] = {
        {"none", "abc", {}},
        {"one", "x<A>b</A>y", {"b"}},
        {"back to back", "<a><a>c</a>", {"c"}},
        {"marker ends the text", "x<a>", {}},
        {"begins with the end marker", "<a></a>", {""}},
        {"no end marker", "<a>bc<a>d", {"bc", "d"}},
        {"any case", "<A>1</a><a>2</A>", {"1", "2"}},
        {"marker behind a lead byte", "\xB0<a>1</a><a>2</a>", {"2"}},
    };
    for (const BetweenCase& c : cases) {
        EXPECT_EQ(TextsBetween(c.text, "<a>", "</a>"), c.want) << c.name;
    }
}

// TextsBetween straight from its definition: split at every start marker,
// drop what comes before the first, skip empty pieces, cut each at its first
// end marker. Slow on long texts; fine for short ones.
std::vector<std::string> TextsBetweenByDefinition(std::string_view text, std::string_view start,
                                                  std::string_view end) {
    // Each search resumes past the whole start marker, so overlapping start markers are never
    // counted twice.
    std::vector<std::size_t> starts;
    for (std::size_t at = text::FindIgnoreCase(text, start); at != text::npos;
         at = text::FindIgnoreCase(text, start, at + start.size())) {
        starts.push_back(at);
    }
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t from = starts[i] + start.size();
        // A piece runs to the next start marker, or to the end of the text after the last one.
        const std::size_t to = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const std::string_view piece = text.substr(from, to - from);
        // Back-to-back start markers leave an empty piece that is dropped, so "<a><a>c</a>" gives
        // only "c".
        if (piece.empty()) continue;
        // With no end marker in the piece the whole piece is kept, as the "no end marker" case
        // expects.
        texts.emplace_back(piece.substr(0, text::FindIgnoreCase(piece, end)));
    }
    return texts;
}

TEST(TextsBetweenTest, MatchesTheDefinitionOnRandomTexts) {
    static const char* const kPieces[] = {
        "<head>", "</head>", "<HEAD>", "</Head",   "<meta ", "<META ", ">",  "<", "/",
        "head>",  "\x81",    "\xB0",   "\xD6\xD0", "x",      " ",      "\"", ",",
    };
    const std::pair<const char*, const char*> markers[] = {
        {"<head>", "</head>"},
        {"<meta ", ">"},
        {">", "<"},
    };
    // A fixed seed gives the same texts on every run. Round r joins 1 + r % 40 random pieces, so
    // lengths cycle from 1 to 40.
    std::mt19937 random(3101);
    // The pieces mix markers in several cases, part markers and GBK lead bytes, so starts and ends
    // fall inside characters and overlap.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        for (int i = 0; i < 1 + round % 40; ++i)
            text += kPieces[pick(random)];
        for (const auto& [start, end] : markers) {
            ASSERT_EQ(TextsBetween(text, start, end), TextsBetweenByDefinition(text, start, end))
                << "markers " << start << " " << end << ", text " << Hex(text);
        }
    }
}

TEST(UnicodeConversionTest, Basics) {
    EXPECT_EQ(Utf16LeToAnsi(""), "");
    EXPECT_EQ(Utf16BeToAnsi(""), "");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    EXPECT_EQ(Utf16LeToAnsi(Bytes({'A', 0, 'B', 0, 0, 0})), "AB");
    EXPECT_EQ(Utf16BeToAnsi(Bytes({0, 'A', 0, 'B'})), "AB");
    // The stray trail bytes B8 and AD each become their own "?" before the ASCII.
    EXPECT_EQ(Utf8ToAnsi("\xB8\xAD"
                         "ab"),
              "??ab");
    EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8"), "a?");
    // The GBK byte 80 maps to the euro sign, three bytes in UTF-8.
    EXPECT_EQ(AnsiToUtf8("\xD6\xD0\x80x"), kZhongUtf8 + "\xE2\x82\xAC" + "x");
}

}  // namespace
}  // namespace qoril::decode
