// Nothing is lost without a word: the characters an output encoding cannot
// hold are counted for each text, in every style, and the window's closing
// message says how many and in which entries, with the way to keep them.
// A source encoding chosen by the user wins over what a page declares.
// Through the chain and through the window's run, on real files.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "commands/commands.h"
#include "sources/chain.h"
#include "support/files.h"
#include "support/test_front.h"

namespace {

using qoril::sources::ChainOptions;
using qoril::sources::FetchSettings;
using qoril::sources::RunReport;
using qoril::sources::Source;
using qoril::sources::SourceKind;
using qoril::sources::TextEncoding;
using qoril::sources::TextStyle;

// Gathers the bytes of one text in memory and records every call to Unwritable. This lets a test
// see both the written output and how the lost characters were reported.
struct Counted : qoril::sources::TextOutput {
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    // Only the text is cleared. `told` and `unwritable` survive a restart, so a count reported
    // before the restart still shows.
    void Restart() override { text.clear(); }
    // Each call adds one to `told` and overwrites `unwritable` with the latest count. A `told` of
    // 1 therefore means the loss was reported once for the whole text, not once per character.
    void Unwritable(std::uint64_t characters) override {
        ++told;
        unwritable = characters;
    }
    std::string text;
    int told = 0;
    std::uint64_t unwritable = 0;
};

// ä ¥ © and an emoji, which code page 936 lacks, beside 中文, which it has.
const std::string kLossyPage =
    "<html><head><meta charset=utf-8><title>t</title></head><body><p>H\xC3\xA4ufig "
    "\xC2\xA5"
    "30 \xC2\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87</p></body></html>";

// Runs every pairing of the three styles and three output encodings, nine cases in all, on one
// real file on disk.
TEST(UnwritableTest, EveryStyleCountsWhatGbkLacksOnce) {
    qoril::testing::TempDir dir;
    const Source source{SourceKind::kLocalFile, dir.File("page.html", kLossyPage)};
    for (const TextStyle style : {TextStyle::kRules, TextStyle::kReadable, TextStyle::kMain}) {
        for (const TextEncoding encoding :
             {TextEncoding::kGbk, TextEncoding::kUtf8, TextEncoding::kGb18030}) {
            SCOPED_TRACE("style " + std::to_string(static_cast<int>(style)) + ", encoding " +
                         std::to_string(static_cast<int>(encoding)));
            Counted out;
            // The test requires a false return in every case, lossy or not.
            ASSERT_FALSE(qoril::sources::StreamSourceText(
                source, FetchSettings{}, out, ChainOptions{.encoding = encoding, .style = style}));
            if (encoding == TextEncoding::kGbk) {
                EXPECT_EQ(out.told, 1);
                // The four lost characters are ä, ¥, © and the emoji. The emoji counts as one
                // character, however many bytes it takes in UTF-8.
                EXPECT_EQ(out.unwritable, 4u);
                // Each lost character becomes a single "?". The characters code page 936 can hold
                // are written as its own bytes.
                EXPECT_TRUE(qoril::testing::Has(out.text, "H?ufig ?30 ? ? \xD6\xD0\xCE\xC4"))
                    << out.text;
            } else {
                // UTF-8 and GB18030 can hold every character on the page, so Unwritable is never
                // called.
                EXPECT_EQ(out.told, 0);
            }
        }
    }
}

TEST(UnwritableTest, TheClosingMessageSaysHowManyAndWhere) {
    for (const TextEncoding encoding : {TextEncoding::kGbk, TextEncoding::kUtf8}) {
        for (const bool merged : {false, true}) {
            SCOPED_TRACE(std::string(encoding == TextEncoding::kGbk ? "GBK" : "UTF-8") +
                         (merged ? ", merged" : ""));
            qoril::testing::TempDir pages;
            qoril::testing::TempDir out;
            qoril::testing::TestFront front;
            // Three entries: the first loses 4 characters under GBK, the plain page loses none,
            // and the third loses only its ©. That makes 5 characters lost over 2 entries.
            front.SetList({{SourceKind::kLocalFile, pages.File("第一章.html", kLossyPage)},
                           {SourceKind::kLocalFile, pages.File("plain.html", "<p>plain</p>")},
                           {SourceKind::kLocalFile,
                            pages.File("第三章.html", "<meta charset=utf-8>\xC2\xA9")}});
            front.folder = out.Path().string();
            front.merge = merged;
            front.typed = "all";
            const RunReport report =
                qoril::sources::ConvertTickedEntries(front, {.encoding = encoding});
            ASSERT_EQ(front.messages.size(), 1u);
            const std::string& message = front.messages[0];
            if (encoding == TextEncoding::kGbk) {
                // Only entries that lost characters are listed, each by its index in the list.
                // That gives indexes 0 and 2, and the plain page at index 1 is skipped.
                ASSERT_EQ(report.unwritable.size(), 2u);
                EXPECT_EQ(report.unwritable[0].index, 0);
                EXPECT_EQ(report.unwritable[0].characters, 4u);
                EXPECT_EQ(report.unwritable[1].index, 2);
                // The summary line adds up the counts of all entries, 4 + 1 = 5, and names 2
                // entries.
                EXPECT_TRUE(qoril::testing::Has(
                    message,
                    "\r\n2 项中有 5 个字符无法用 GBK 写出，已写成“?”；改用 UTF-8 或 "
                    "GB18030（文件 / 输出编码）可保留全部字符。"))
                    << message;
                // Each lossy entry gets its own line, named by its source file name.
                EXPECT_TRUE(qoril::testing::Has(message, "\r\n第一章.html：4 个字符写成了“?”"))
                    << message;
                EXPECT_TRUE(qoril::testing::Has(message, "\r\n第三章.html：1 个字符写成了“?”"))
                    << message;
                // An entry that lost nothing is not named in the message.
                EXPECT_FALSE(qoril::testing::Has(message, "plain")) << message;
            } else {
                EXPECT_TRUE(report.unwritable.empty());
                // With UTF-8 nothing is lost, so no "?" appears anywhere in the message.
                EXPECT_FALSE(qoril::testing::Has(message, "?")) << message;
            }
        }
    }
}

// An undeclared Big5 page is read right only when Big5 is chosen; a meta
// charset loses to the choice, a byte-order mark does not.
TEST(UnwritableTest, TheChosenSourceEncodingReachesTheRun) {
    const std::string big5 = "<p>\xA4\xA4\xA4\xE5</p>";  // 中文
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    struct Case {
        const char* name;
        std::string page;
        // An empty optional means the user chose no source encoding.
        std::optional<qoril::decode::Encoding> chosen;
        bool readAsChinese;
    } cases[] = {
        {"undeclared, chosen", big5, qoril::decode::Encoding::kBig5, true},
        {"undeclared, not chosen", big5, std::nullopt, false},
        {"meta charset, chosen", "<meta charset=gbk>" + big5, qoril::decode::Encoding::kBig5, true},
        {"a mark beats the choice", "\xEF\xBB\xBF<p>" + chinese, qoril::decode::Encoding::kBig5,
         true},
    };
    for (const Case& c : cases) {
        qoril::testing::TempDir pages;
        qoril::testing::TempDir out;
        qoril::testing::TestFront front;
        front.SetList({{SourceKind::kLocalFile, pages.File("page.html", c.page)}});
        front.folder = out.Path().string();
        // UTF-8 output can hold any decoded character, so the check below depends only on how the
        // page was read.
        qoril::sources::ConvertTickedEntries(
            front, {.encoding = TextEncoding::kUtf8, .inputEncoding = c.chosen});
        // The page has no title, and the test expects its text under the source file's name.
        const std::string text = out.Files().at("page.txt");
        EXPECT_EQ(qoril::testing::Has(text, chinese), c.readAsChinese) << c.name << ": " << text;
    }
}

}  // namespace
