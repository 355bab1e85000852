// The block check of UTF-8 against ICU's own reading, for every kind of
// well-formed and malformed sequence at every place in and around a block
// of sixteen bytes, and in long texts.
#include "decode/utf8_check.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <random>
#include <string>

namespace {

bool IcuSaysWellFormed(const std::string& text) {
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    std::int64_t pos = 0;
    const auto end = static_cast<std::int64_t>(text.size());
    while (pos < end) {
        UChar32 c;
        U8_NEXT(data, pos, end, c);
        if (c < 0) return false;
    }
    return true;
}

bool Check(const std::string& text, bool* nonAscii = nullptr) {
    bool high = false;
    const bool ok = qoril::decode::IsWellFormedUtf8(
        reinterpret_cast<const unsigned char*>(text.data()), text.size(), &high);
    if (nonAscii != nullptr) *nonAscii = high;
    return ok;
}

const char* const kSequences[] = {
    // Well-formed: the edges of each length.
    "a",
    "\x7F",
    "\xC2\x80",
    "\xDF\xBF",
    "\xE0\xA0\x80",
    "\xE4\xB8\xAD",
    "\xED\x9F\xBF",
    "\xEE\x80\x80",
    "\xEF\xBF\xBF",
    "\xF0\x90\x80\x80",
    "\xF4\x8F\xBF\xBF",
    "\xF3\xBF\xBF\xBF",
    // Malformed: stray and missing continuations, overlongs, surrogates,
    // beyond U+10FFFF, bytes that never occur.
    "\x80",
    "\xBF",
    "\xC2",
    "\xC0\x80",
    "\xC1\xBF",
    "\xE0\x80\x80",
    "\xE0\x9F\xBF",
    "\xE4\xB8",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xF0\x80\x80\x80",
    "\xF0\x8F\xBF\xBF",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xF8\x88\x80\x80\x80",
    "\xFE",
    "\xFF",
    "\xE4\xB8\xAD\xAD",
    "\xC2\x80\x80",
    "\xF0\x90\x80",
};

TEST(Utf8CheckTest, AgreesWithIcuAtEveryPlaceAroundABlock) {
    for (const char* sequence : kSequences) {
        for (std::size_t before = 0; before < 40; ++before) {
            for (std::size_t after : {0, 1, 2, 3, 15, 16, 17}) {
                const std::string text =
                    std::string(before, 'x') + sequence + std::string(after, 'y');
                ASSERT_EQ(Check(text), IcuSaysWellFormed(text))
                    << "sequence of " << std::string(sequence).size() << " bytes after " << before;
                // The same between characters of other lengths.
                const std::string mixed =
                    std::string(before / 3, 'x') + "\xE4\xB8\xAD" + sequence + "\xC3\xA9z";
                ASSERT_EQ(Check(mixed), IcuSaysWellFormed(mixed)) << before;
            }
        }
    }
}

TEST(Utf8CheckTest, LongTextsAndRandomFaults) {
    std::mt19937 random(11);
    std::string text;
    const char* const pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " "};
    while (text.size() < 100000)
        text += pieces[random() % 5];
    bool nonAscii = false;
    EXPECT_TRUE(Check(text, &nonAscii));
    EXPECT_TRUE(nonAscii);
    EXPECT_TRUE(Check(std::string(100000, 'a'), &nonAscii));
    EXPECT_FALSE(nonAscii);
    for (int round = 0; round < 500; ++round) {
        std::string broken = text;
        broken[random() % broken.size()] = static_cast<char>(random() % 256);
        ASSERT_EQ(Check(broken), IcuSaysWellFormed(broken)) << round;
    }
}

}  // namespace
