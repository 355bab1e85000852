#include "text/ansi_text.h"

#include <gtest/gtest.h>

#include <random>

namespace qoril::text {
namespace {

// "\xB0\x41" is one double-byte character whose second byte looks like 'A';
// "\x81\x5C" one whose second byte looks like '\'.
struct FindCase {
    const char* name;
    std::string text;
    std::string needle;
    bool ignoreCase;
    std::size_t want;
};

TEST(AnsiTextTest, FindNeverStartsOnASecondByte) {
    const FindCase cases[] = {
        {"plain", "abcabc", "ca", false, 2},
        {"trail byte looks like the needle",
         "\xB0\x41"
         "A",
         "A", false, 2},
        {"trail byte then real match",
         "\xB0\x41\x42"
         "AB",
         "AB", false, 3},
        {"backslash trail", "\x81\x5C\\", "\\", false, 2},
        {"even run of lead bytes", "\xB0\xA1\xB0\xA1<", "<", false, 4},
        {"odd run swallows the match", "\xB0\xA1\xB0<x<", "<", false, 5},
        {"ignore case", "xx<HeAd>", "<head>", true, 2},
        {"case matters", "xx<HeAd>", "<head>", false, npos},
        {"lead-byte needle", "\xB0\xA1\xA1\xA1", "\xA1\xA1", false, 2},
        {"missing", "abc", "d", false, npos},
        {"needle longer than text", "ab", "abc", false, npos},
    };
    for (const FindCase& c : cases) {
        const std::size_t got =
            c.ignoreCase ? FindIgnoreCase(c.text, c.needle) : Find(c.text, c.needle);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// The searches step over double-byte characters character by character, as
// the definition reads: position after position from `from`, testing each
// with the byte comparison of the search.
std::size_t CharByCharFind(std::string_view text, std::string_view needle, std::size_t from,
                           bool ignoreCase) {
    for (std::size_t pos = from; pos + needle.size() <= text.size();
         pos += CharLengthAt(text, pos)) {
        const std::string_view here = text.substr(pos, needle.size());
        if (ignoreCase ? EqualsIgnoreAsciiCase(here, needle) : here == needle) return pos;
    }
    return npos;
}

// The searches look at 64 positions at a time and track character starts
// from block to block: texts of lead-range bytes, letters in both cases and
// the needles' pieces, long enough to span several blocks, searched from
// every character start.
TEST(AnsiTextTest, FindAgreesWithACharacterByCharacterSearch) {
    static const char* const kPieces[] = {
        "<",        "<s",
        "<S",       "<script",
        "<SCRIPT>", "</head>",
        "</HEAD",   "t>",
        "t",        "T",
        "e",        "E",
        ">",        "a",
        "A",        " ",
        "\x81",     "\xB0",
        "\xA1\xA1", "\xB0\x41",
        "\xB0<",    "\x81\x81\x81",
        "\xD6\xD0", "\xE1",
        "\xC1",
    };
    const std::string needles[] = {"<script>", "</head>", "<s",
                                   "t",        "e<",      "\xA1\xA1",
                                   "\xB0\x41", "a\xE1",   std::string(70, 'a')};
    std::mt19937 random(3);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t pieces = 1 + static_cast<std::size_t>(round) % 90;
        for (std::size_t i = 0; i < pieces; ++i)
            text += kPieces[pick(random)];
        if (round % 3 == 0) text += std::string(70, 'a');
        for (const std::string& needle : needles) {
            for (std::size_t from = 0; from <= text.size(); from += CharLengthAt(text, from)) {
                for (const bool ignoreCase : {false, true}) {
                    const std::size_t got =
                        ignoreCase ? FindIgnoreCase(text, needle, from) : Find(text, needle, from);
                    ASSERT_EQ(got, CharByCharFind(text, needle, from, ignoreCase))
                        << "needle " << needle << " from " << from << " in " << text
                        << (ignoreCase ? " ignoring case" : "");
                }
                if (from == text.size()) break;
            }
        }
    }
}

TEST(AnsiTextTest, CaseFoldingTouchesOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerAscii("AbC\xB0\x41Z"), "abc\xB0\x41z");
    EXPECT_EQ(ToUpperAscii("abc\xB0\x61z"), "ABC\xB0\x61Z");
    EXPECT_TRUE(EqualsIgnoreAsciiCase("Content-Encoding", "content-ENCODING"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("\xC1", "\xE1"));
}

TEST(AnsiTextTest, StartsWithIgnoreCaseFoldsOnlyAsciiLetters) {
    struct Case {
        std::string_view text, prefix;
        bool want;
    };
    const Case cases[] = {
        {"HTTP://x", "http://", true},
        {"http://x", "HTTPS://", false},
        {"http:", "http://", false},  // shorter than the prefix
        {"", "", true},
        {"\xC1\xC1x", "\xE1\xE1", false},  // bytes above 0x7F are compared as they are
        {"\xC1\xC1x", "\xC1\xC1X", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartsWithIgnoreCase(c.text, c.prefix), c.want) << c.text << " / " << c.prefix;
    }
}

TEST(AnsiTextTest, BlanksAreSpaceAndIdeographicSpace) {
    EXPECT_EQ(TrimBlanks("\xA1\xA1 x y \xA1\xA1 "), "x y");
    EXPECT_EQ(TrimBlanks("\tx\n"), "\tx\n");  // tab and LF are not blanks
    EXPECT_TRUE(IsBlankText(" \xA1\xA1  "));
    EXPECT_FALSE(IsBlankText(" \xA1 "));
    // B0 A1 is one character: the A1 A1 that seems to end the text is not a
    // blank, it is the second half of that character plus a lone lead byte.
    EXPECT_EQ(TrimRightBlanks("x\xB0\xA1\xA1"), "x\xB0\xA1\xA1");
    EXPECT_EQ(RemoveBlanks("Content-Encoding:  gzip\xA1\xA1!"), "Content-Encoding:gzip!");
}

TEST(AnsiTextTest, SplitAndReplaceStepOverDoubleByteCharacters) {
    const std::vector<std::string> want = {"a", "\xB0;b", ""};
    EXPECT_EQ(Split("a;\xB0;b;", ";"), want);
    EXPECT_EQ(ReplaceAll("a\x81\x5C\\b\\", "\\", "/"), "a\x81\x5C/b/");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
}

TEST(AnsiTextTest, UpToFirstZero) {
    EXPECT_EQ(UpToFirstZero(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(UpToFirstZero("abc"), "abc");
}

TEST(AnsiTextTest, CharStartIsJudgedFromTheLeadByteRun) {
    const std::string text = "a\xB0\xA1\xB0\xA1x";
    EXPECT_TRUE(IsCharStart(text, 1));
    EXPECT_FALSE(IsCharStart(text, 2));
    EXPECT_TRUE(IsCharStart(text, 3));
    EXPECT_TRUE(IsCharStart(text, 5));
    EXPECT_EQ(CharLengthAt("\xB0", 0), 1u);
}

}  // namespace
}  // namespace qoril::text
