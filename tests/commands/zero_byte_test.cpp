// A zero byte in a page (U+0000 in a UTF-16 page) ends no text silently.
// The readable style reads on after it; the rules end their text there, as
// they always have, and the run says where, in the closing message; the
// decoded page is given whole. Through the chain, for a local file and a
// web page, and through the window's run.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "sources/chain.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/raw_server.h"
#include "support/test_front.h"

namespace {

using qoril::sources::ChainOptions;
using qoril::sources::FetchSettings;
using qoril::sources::RunReport;
using qoril::sources::Source;
using qoril::sources::SourceFault;
using qoril::sources::SourceKind;
using qoril::sources::TextEncoding;
using qoril::sources::TextStyle;

struct Collected : qoril::sources::TextOutput {
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    void Restart() override { text.clear(); }
    void EndedAtZero(std::uint64_t byte) override { endedAtZero = byte; }
    void Unwritable(std::uint64_t characters) override { unwritable = characters; }
    std::string text;
    std::optional<std::uint64_t> endedAtZero;
    std::uint64_t unwritable = 0;
};

// ASCII as UTF-16 (a zero byte beside each), with a byte-order mark.
std::string Utf16(std::string_view ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return out;
}

struct ZeroPage {
    const char* name;
    std::string bytes;
    std::string contentType;  // for the web page
    std::uint64_t zeroByte;   // where the zero lies, counted from 1
    // How many characters a GBK text writes as "?", in the rules' text and
    // in the readable one.
    std::uint64_t rulesUnwritable = 0;
    std::uint64_t readableUnwritable = 0;
};

std::vector<ZeroPage> ZeroPages() {
    const std::string zero(1, '\0');
    const std::string ascii = "<p>before</p>" + zero + "<p>after</p>";
    return {
        {"UTF-8", "<meta charset=utf-8><p>\xE5\x89\x8D before</p>" + zero + "<p>after</p>",
         "text/html; charset=utf-8", 38},
        {"GBK", "<p>\xC7\xB0 before</p>" + zero + "<p>\xBA\xF3 after</p>", "text/html; charset=gbk",
         17},
        {"windows-1252 through ICU",
         "<meta charset=windows-1252><p>caf\xE9 before</p>" + zero + "<p>after</p>",
         "text/html; charset=windows-1252", 46},
        {"UTF-16LE", Utf16(ascii, false), "text/html", 2 + 2 * 13 + 1},
        {"UTF-16BE", Utf16(ascii, true), "text/html", 2 + 2 * 13 + 1},
        // GBK lacks ä: the rules' text, which ends before it, has no "?".
        {"UTF-8, a character GBK lacks past the zero",
         "<meta charset=utf-8><p>before</p>" + zero + "<p>\xC3\xA4 after</p>",
         "text/html; charset=utf-8", 34, 0, 1},
        {"undeclared UTF-8, a character GBK lacks past the zero",
         "<p>before</p>" + zero + "<p>\xC2\xA9 after</p>", "text/html", 14, 0, 1},
    };
}

// The rules' text as it has always been: the page decoded, converted up to
// its first zero byte, encoded.
std::string RulesText(const std::string& page, TextEncoding encoding) {
    const std::string decoded = qoril::decode::DecodeHtmlBytes(
        page, qoril::decode::DecodeOptions{qoril::sources::FormOf(encoding), {}});
    return qoril::sources::EncodeText(qoril::convert::ConvertHtmlToText(decoded), encoding);
}

bool Has(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(ZeroByteTest, EachStyleReadsAPageWithAZeroAsItShould) {
    qoril::testing::TempDir dir;
    const std::vector<ZeroPage> pages = ZeroPages();
    std::size_t served = 0;
    qoril::testing::RawServer server([&](const qoril::testing::RawRequest&) {
        const ZeroPage& page = pages[served];
        return qoril::testing::RawReply{
            qoril::testing::HttpReply(200, {"Content-Type: " + page.contentType}, page.bytes)};
    });
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const ZeroPage& page = pages[i];
        served = i;
        ASSERT_EQ(page.bytes[page.zeroByte - 1], '\0') << page.name;
        const Source sources[] = {
            {SourceKind::kLocalFile, dir.File("page" + std::to_string(i) + ".html", page.bytes)},
            {SourceKind::kWebPage, server.Url("/page.html")}};
        for (const Source& source : sources) {
            for (const TextEncoding encoding :
                 {TextEncoding::kGbk, TextEncoding::kUtf8, TextEncoding::kGb18030}) {
                SCOPED_TRACE(std::string(page.name) + (source.IsWeb() ? ", web" : ", local") +
                             ", encoding " + std::to_string(static_cast<int>(encoding)));
                // The rules: today's bytes, and where they ended.
                Collected rules;
                ASSERT_FALSE(qoril::sources::StreamSourceText(source, FetchSettings{}, rules,
                                                              ChainOptions{.encoding = encoding}));
                if (!source.IsWeb()) {
                    EXPECT_EQ(
                        qoril::testing::ByteDifference(rules.text, RulesText(page.bytes, encoding)),
                        "");
                }
                EXPECT_TRUE(Has(rules.text, "before")) << rules.text;
                EXPECT_FALSE(Has(rules.text, "after")) << rules.text;
                EXPECT_EQ(rules.endedAtZero, std::optional<std::uint64_t>(page.zeroByte));
                const bool gbk = encoding == TextEncoding::kGbk;
                EXPECT_EQ(rules.unwritable, gbk ? page.rulesUnwritable : 0);
                // The readable style: the page goes on, and no zero byte
                // comes out.
                Collected readable;
                ASSERT_FALSE(qoril::sources::StreamSourceText(
                    source, FetchSettings{}, readable,
                    ChainOptions{.encoding = encoding, .style = TextStyle::kReadable}));
                EXPECT_TRUE(Has(readable.text, "before")) << readable.text;
                EXPECT_TRUE(Has(readable.text, "after")) << readable.text;
                EXPECT_FALSE(Has(readable.text, std::string(1, '\0')));
                EXPECT_EQ(readable.endedAtZero, std::nullopt);
                EXPECT_EQ(readable.unwritable, gbk ? page.readableUnwritable : 0);
                // The decoded page, whole, its zero kept.
                Collected decoded;
                ASSERT_FALSE(qoril::sources::StreamSourceText(
                    source, FetchSettings{}, decoded,
                    ChainOptions{.encoding = encoding, .convert = false}));
                EXPECT_TRUE(Has(decoded.text, std::string(1, '\0') + "<p>")) << decoded.text;
                EXPECT_TRUE(Has(decoded.text, "after</p>")) << decoded.text;
                EXPECT_EQ(decoded.endedAtZero, std::nullopt);
            }
        }
    }
}

// The preview's HTML box shows the whole page, each zero as the form's
// replacement: a text box holds no zero.
TEST(ZeroByteTest, ThePageBoxShowsTheWholePage) {
    qoril::testing::TempDir dir;
    const std::string page = std::string("<p>before</p>\0<p>after</p>", 26);
    const Source source{SourceKind::kLocalFile, dir.File("page.html", page)};
    for (const TextEncoding encoding : {TextEncoding::kGbk, TextEncoding::kUtf8}) {
        Collected text;
        Collected box;
        ASSERT_FALSE(qoril::sources::StreamSourceText(
            source, FetchSettings{}, text, ChainOptions{.encoding = encoding, .page = &box}));
        EXPECT_EQ(box.text, encoding == TextEncoding::kGbk
                                ? "<p>before</p>?<p>after</p>"
                                : "<p>before</p>\xEF\xBF\xBD<p>after</p>");
        EXPECT_EQ(text.text, "before\r\n\r\n");
    }
}

// The window's run writes the text and lists, in its closing message, each
// entry the rules ended at a zero byte; the readable style lists none.
TEST(ZeroByteTest, TheClosingMessageNamesTextsEndedAtAZero) {
    for (const TextStyle style : {TextStyle::kRules, TextStyle::kReadable}) {
        for (const bool merged : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(style)) + (merged ? ", merged" : ""));
            qoril::testing::TempDir pages;
            qoril::testing::TempDir out;
            qoril::testing::TestFront front;
            front.SetList({{SourceKind::kLocalFile,
                            pages.File("第一章.html", std::string("<p>one</p>\0<p>two</p>", 21))},
                           {SourceKind::kLocalFile, pages.File("plain.html", "<p>plain</p>")}});
            front.folder = out.Path().string();
            front.merge = merged;
            front.typed = "all";
            qoril::sources::RunSettings options;
            options.style = style;
            const RunReport report = qoril::sources::ConvertTickedEntries(front, options);
            ASSERT_EQ(front.messages.size(), 1u);
            const std::string& message = front.messages[0];
            const std::map<std::string, std::string> files = out.Files();
            const std::string written = merged ? files.at("all.txt") : files.at("第一章.txt");
            EXPECT_TRUE(Has(written, "one")) << written;
            EXPECT_EQ(report.sourcesFailed + report.filesFailed, 0);
            if (style == TextStyle::kRules) {
                EXPECT_FALSE(Has(written, "two")) << written;
                EXPECT_EQ(
                    message.rfind(merged ? "转换完成：2 项写入 1 个合并文件。" : "转换完成！", 0),
                    0u)
                    << message;
                EXPECT_TRUE(Has(message, "\r\n第一章.html：文本在第 11 字节的零字节处结束"))
                    << message;
                ASSERT_EQ(report.endedAtZero.size(), 1u);
                EXPECT_EQ(report.endedAtZero[0].index, 0);
            } else {
                EXPECT_TRUE(Has(written, "two")) << written;
                EXPECT_EQ(message, merged ? "转换完成：2 项写入 1 个合并文件。\r\n合并文件：all.txt"
                                          : "转换完成！");
                EXPECT_TRUE(report.endedAtZero.empty());
            }
        }
    }
}

}  // namespace
