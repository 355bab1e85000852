// The text styles through the command line as a real process: the
// main-text style in every encoding, to standard output and to files, and
// the merged file of every style, whose entries the readable and main-text
// styles open with their titles and set apart by two empty lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/main/main_text.h"
#include "options.h"
#include "sources/text_encoding.h"
#include "support/bytes.h"
#include "support/cli_run.h"
#include "support/files.h"
#include "support/raw_server.h"

namespace {

namespace fs = std::filesystem;
using qoril::sources::TextEncoding;
using qoril::sources::TextStyle;
using qoril::testing::Has;
using qoril::testing::ReadFile;
using qoril::testing::WriteFile;
using Result = qoril::testing::ProcessResult;

class CliStylesTest : public qoril::testing::CliTestBase {
  protected:
    Result Run(const std::string& args) {
        return qoril::testing::RunInFolder(dir_, qoril::testing::CliCommand(dir_) + " " + args);
    }
};

struct EncodingCase {
    const char* name;
    TextEncoding encoding;
};
const EncodingCase kEncodings[] = {{"gbk", TextEncoding::kGbk},
                                   {"utf-8", TextEncoding::kUtf8},
                                   {"gb18030", TextEncoding::kGb18030}};

// UTF-8 as a file in `encoding` holds it, "?" in GBK for what it lacks.
std::string Encoded(const std::string& utf8, TextEncoding encoding) {
    std::string bytes;
    qoril::sources::TextEncoder encoder(encoding, qoril::decode::TextForm::kUtf8,
                                        [&bytes](std::string_view piece) { bytes.append(piece); });
    encoder.Feed(utf8);
    encoder.Finish();
    return bytes;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// An article whose main block cannot be mistaken: a menu of short links, a
// chapter of several paragraphs, a sidebar and a footer.
const std::string kArticle =
    "<meta charset=utf-8><title>第1章 初入江湖 - 江湖小说网</title>"
    "<nav><a href=/>首页</a> <a href=/top>排行</a> <a href=/new>新书</a></nav>"
    "<div id=content><h1>第1章 初入江湖</h1>"
    "<p>少年背着一把旧剑，走出了山门。山下的小镇正逢集市，人声鼎沸，热闹非凡。</p>"
    "<p>他在茶馆里坐下，听说书人讲起江湖上的旧事，不觉听得入了神。</p>"
    "<p>天色渐晚，他才想起师父的嘱咐，起身向城外的渡口走去。江风很冷，月亮很圆。</p>"
    "</div><div class=sidebar><a href=/a>热门推荐</a><a href=/b>猜你喜欢</a></div>"
    "<footer>版权所有 江湖小说网</footer>";

TEST(CliStyleOptionsTest, TheMainStyleIsNamedAsTheOthersAre) {
    const struct {
        std::vector<std::string> args;
        TextStyle style;
    } cases[] = {
        {{"--main", "a.html"}, TextStyle::kMain},
        {{"--style=main", "a.html"}, TextStyle::kMain},
        {{"--style", "MAIN", "a.html"}, TextStyle::kMain},
        {{"--readable", "--main", "a.html"}, TextStyle::kMain},
        {{"--main", "--style=readable", "a.html"}, TextStyle::kReadable},
        {{"--main", "--style=rules", "a.html"}, TextStyle::kRules},
    };
    for (const auto& c : cases) {
        const qoril::cli::ParseResult parsed = qoril::cli::ParseOptions(c.args, false);
        EXPECT_EQ(parsed.error, "") << c.args[0];
        EXPECT_EQ(parsed.options.style, c.style) << c.args[0] << " " << c.args[1];
    }
}

// --main writes what the main-text converter writes, in every encoding, to
// standard output, to a file and with several workers alike.
TEST_F(CliStylesTest, TheMainStyleInEveryEncodingAndEveryOutput) {
    WriteFile(dir_ / "a.html", kArticle);
    WriteFile(dir_ / "b.html", kArticle);
    const std::string text = qoril::convert::ConvertHtmlToMainText(kArticle);
    for (const EncodingCase& e : kEncodings) {
        SCOPED_TRACE(e.name);
        const std::string wanted = Encoded(text, e.encoding);
        const std::string encoding = std::string(" --encoding=") + e.name;
        const Result toStdout = Run("--main" + encoding + " a.html");
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(qoril::testing::ByteDifference(toStdout.out, wanted), "");
        EXPECT_TRUE(Has(toStdout.out, Encoded("听说书人讲起江湖上的旧事", e.encoding)));
        for (const char* jobs : {"-j 1", "-j 2"}) {
            fs::remove_all(dir_ / "out");
            const Result toFolder =
                Run(std::string("--style=main ") + jobs + encoding + " -o out a.html b.html");
            EXPECT_EQ(toFolder.status, 0) << toFolder.err;
            EXPECT_EQ(qoril::testing::ByteDifference(ReadFile(dir_ / "out" / "a.txt"), wanted), "")
                << jobs;
            EXPECT_EQ(ReadFile(dir_ / "out" / "b.txt"), ReadFile(dir_ / "out" / "a.txt")) << jobs;
        }
    }
    const Result bad = Run("--style=pretty a.html");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Has(bad.err, "unknown style 'pretty' (use rules, readable or main)")) << bad.err;
}

// One source of the merged file: its page, and the line its entry opens
// with in the readable style (UTF-8). The main-text style opens with its
// converter's title, or without one with the entry's name.
struct MergedSource {
    std::string argument;
    std::string page;
    std::string name;  // the entry's file name without ".txt"
    std::string readableHeading;
};

// The merged file of every style in every encoding, from the texts each
// source gives alone: the rules follow each text with CR LF; the readable
// and main-text styles open each entry with its title line unless its
// text opens with it, and set entries apart by two empty lines.
TEST_F(CliStylesTest, MergedEntriesOpenWithTheirTitlesAndStandApart) {
    qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
        qoril::testing::RawReply reply;
        reply.bytes = qoril::testing::HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                                "<p>网上的第九章。</p>");
        return reply;
    });
    const std::string chapter2Title = "第2章 风雨 - 江湖小说网";
    const std::vector<MergedSource> sources = {
        // Its text opens with its h1: the heading stands once, "?" in GBK
        // for what GBK lacks on both.
        {"a.html",
         "<meta charset=utf-8><title>第1章 初入江湖 - 江湖小说网</title>"
         "<h1>第1章 初入江湖 😀</h1><p>少年走出山门。</p><p>江湖路远。</p>",
         "a", "第1章 初入江湖 😀"},
        // No h1: its title without the site's name.
        {"b.html", "<meta charset=utf-8><title>" + chapter2Title + "</title><p>第二章的正文。</p>",
         "b", qoril::convert::CutSiteName(chapter2Title)},
        // Neither: its name, numbered as its file would be.
        {"c.html", "<meta charset=utf-8><p>没有标题的正文。</p>", "c", "c"},
        {"sub/c.html", "<meta charset=utf-8><p>同名的另一页。</p>", "c (2)", "c (2)"},
        {"d.html", "<meta charset=utf-8><p></p>", "d", "d"},
        {server.Url("/novel/chapter-9.html"), "<p>网上的第九章。</p>", "chapter-9", "chapter-9"},
    };
    fs::create_directories(dir_ / "sub");
    std::string arguments;
    for (const MergedSource& source : sources) {
        if (source.argument.rfind("http", 0) != 0) WriteFile(dir_ / source.argument, source.page);
        arguments += " '" + source.argument + "'";
    }
    const struct {
        const char* option;
        TextStyle style;
    } styles[] = {{"--style=rules", TextStyle::kRules},
                  {"--readable", TextStyle::kReadable},
                  {"--main", TextStyle::kMain}};
    for (const auto& style : styles) {
        for (const EncodingCase& e : kEncodings) {
            SCOPED_TRACE(std::string(style.option) + " " + e.name);
            const std::string options = std::string(style.option) + " --encoding=" + e.name;
            std::vector<std::string> entries;
            for (const MergedSource& source : sources) {
                const Result alone = Run(options + " --stdout '" + source.argument + "'");
                ASSERT_EQ(alone.status, 0) << alone.err;
                std::string heading = source.readableHeading;
                if (style.style == TextStyle::kMain) {
                    qoril::convert::MainTextConverter converter([](std::string_view) {});
                    converter.Feed(source.page);
                    converter.Finish();
                    heading = converter.Title().empty() ? source.name : std::string();
                }
                const std::string line = Encoded(heading, e.encoding) + "\r\n";
                const bool opened = style.style == TextStyle::kRules || heading.empty() ||
                                    StartsWith(alone.out, line);
                entries.push_back((opened ? "" : line) + alone.out);
            }
            std::string wanted;
            for (const std::string& entry : entries) {
                if (!wanted.empty() && style.style != TextStyle::kRules) wanted += "\r\n";
                wanted += entry + "\r\n";
            }
            for (const char* jobs : {"-j 1", "-j 3"}) {
                fs::remove_all(dir_ / "out");
                const Result merged = Run(options + " " + jobs + " -o out --merge all" + arguments);
                EXPECT_EQ(merged.status, 0) << merged.err;
                EXPECT_EQ(
                    qoril::testing::ByteDifference(ReadFile(dir_ / "out" / "all.txt"), wanted), "")
                    << jobs;
            }
        }
    }
    // The layout spelled out once: the readable style in UTF-8.
    const std::string b = qoril::convert::CutSiteName(chapter2Title);
    fs::remove_all(dir_ / "out");
    ASSERT_EQ(Run("--readable --encoding=utf-8 -o out --merge all" + arguments).status, 0);
    EXPECT_EQ(qoril::testing::ByteDifference(
                  ReadFile(dir_ / "out" / "all.txt"),
                  "第1章 初入江湖 😀\r\n\r\n少年走出山门。\r\n\r\n江湖路远。\r\n\r\n\r\n" + b +
                      "\r\n第二章的正文。\r\n\r\n\r\nc\r\n没有标题的正文。\r\n\r\n\r\n"
                      "c (2)\r\n同名的另一页。\r\n\r\n\r\nd\r\n\r\n\r\n"
                      "chapter-9\r\n网上的第九章。\r\n\r\n"),
              "");
}

}  // namespace
