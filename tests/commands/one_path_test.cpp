// The guard of the one run: the window's command and the command line
// carry out the same list, with a merged file, a source that fails for
// good and one that comes on a second attempt, and leave the same files,
// byte for byte, in every style and encoding; the preview shows the text
// the command line writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include "commands/commands.h"
#include "decode/decode.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/raw_server.h"
#include "support/test_front.h"

namespace {

namespace fs = std::filesystem;
using qoril::sources::SourceKind;
using qoril::sources::SourceList;
using qoril::sources::TextEncoding;
using qoril::sources::TextStyle;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;

std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = qoril::testing::ReadFile(entry.path());
    return files;
}

const struct StyleCase {
    const char* option;
    TextStyle style;
} kStyles[] = {
    {"", TextStyle::kRules}, {" --readable", TextStyle::kReadable}, {" --main", TextStyle::kMain}};

const struct EncodingCase {
    const char* option;
    TextEncoding encoding;
} kEncodings[] = {{" --encoding=gbk", TextEncoding::kGbk},
                  {" --encoding=utf-8", TextEncoding::kUtf8},
                  {" --encoding=gb18030", TextEncoding::kGb18030}};

// A chapter with the site's menu, sidebar and footer around it, titled
// with the site's name.
std::string ArticlePage(const std::string& target) {
    return "<title>第1章 " + target +
           " - 江湖小说网</title><nav><a href=/>首页</a> <a href=/top>排行</a></nav>"
           "<div id=content><h1>页 " +
           target +
           "</h1><p>少年背着一把旧剑，走出了山门，山下的小镇正逢集市，人声鼎沸。</p>"
           "<p>a<br>b &amp; c 😀</p><p>他在茶馆里坐下，听说书人讲起江湖上的旧事。</p></div>"
           "<div class=sidebar><a href=/x>热门推荐</a></div><footer>版权所有</footer>";
}

// The command line with `options` on `arguments`, from a shell.
int RunCommandLine(const fs::path& dir, const std::string& options, const std::string& arguments,
                   const std::string& redirect = " 2>/dev/null") {
    const std::string line = "LC_ALL=C XDG_DATA_HOME='" + dir.string() + "/data' '" QORIL_CLI "' " +
                             options + arguments + redirect;
    return std::system(line.c_str());
}

TEST(OnePathTest, TheWindowAndTheCommandLineWriteTheSameFiles) {
    qoril::testing::TempDir dir;
    // "/flaky" fails every other time it is asked: once in each run, which
    // then gets it on its second attempt, at once as its Retry-After asks.
    std::atomic<int> flaky{0};
    RawServer server([&](const RawRequest& request) {
        RawReply reply;
        if (request.Target() == "/gone") {
            reply.bytes = HttpReply(404, {}, "<p>gone</p>");
        } else if (request.Target() == "/flaky" && flaky++ % 2 == 0) {
            reply.bytes = HttpReply(503, {"Retry-After: 0"}, "<p>busy</p>");
        } else {
            reply.bytes = HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                    ArticlePage(request.Target()));
        }
        return reply;
    });
    fs::create_directories(dir.Path() / "in" / "sub");
    qoril::testing::WriteFile(dir.Path() / "in" / "x.html", "<p>\xD6\xD0 x</p>");
    qoril::testing::WriteFile(dir.Path() / "in" / "sub" / "x.html", "<p>second x</p>");
    const SourceList list = {
        {SourceKind::kLocalFile, (dir.Path() / "in" / "x.html").string()},
        {SourceKind::kWebPage, server.Url("/flaky")},
        {SourceKind::kLocalFile, (dir.Path() / "in" / "sub" / "x.html").string()},
        {SourceKind::kWebPage, server.Url("/gone")},
        {SourceKind::kWebPage, server.Url("/a")},
    };
    std::string arguments;
    for (const auto& source : list)
        arguments += " '" + source.location + "'";

    for (const bool merge : {false, true}) {
        for (const StyleCase& style : kStyles) {
            for (const EncodingCase& encoding : kEncodings) {
                SCOPED_TRACE(std::string(merge ? "merged" : "one file each") + style.option +
                             encoding.option);
                const fs::path window = dir.Path() / "window";
                const fs::path command = dir.Path() / "command";
                fs::remove_all(window);
                fs::remove_all(command);
                fs::create_directories(window);

                qoril::testing::TestFront front;
                front.SetList(list);
                front.folder = window.string();
                front.merge = merge;
                front.typed = "all";
                front.retryAnswers = 1;  // "重试失败项" once
                qoril::sources::RunSettings options;
                options.workers.retries = 0;  // the failures wait for the user
                options.style = style.style;
                options.encoding = encoding.encoding;
                const qoril::sources::RunReport report =
                    qoril::sources::ConvertTickedEntries(front, options);
                // After the first pass only: /flaky may come on another
                // attempt, the missing /gone cannot.
                EXPECT_EQ(front.offers.size(), 1u);
                EXPECT_EQ(front.messages.size(), 1u);
                EXPECT_EQ(report.sourcesFailed, 1);

                const int status = RunCommandLine(
                    dir.Path(),
                    std::string("-q -j 3") + (merge ? " --merge all" : "") + style.option +
                        encoding.option + " -o '" + command.string() + "'",
                    arguments);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

                const auto fromWindow = FolderFiles(window);
                const auto fromCommand = FolderFiles(command);
                EXPECT_EQ(fromWindow.size(), merge ? 1u : 4u);
                ASSERT_EQ(fromWindow.size(), fromCommand.size());
                for (auto w = fromWindow.begin(), c = fromCommand.begin(); w != fromWindow.end();
                     ++w, ++c) {
                    EXPECT_EQ(w->first, c->first);
                    EXPECT_EQ(qoril::testing::ByteDifference(c->second, w->second), "") << w->first;
                }
            }
        }
    }
}

// The preview's text box shows, in every style, what the command line
// writes to standard output: GBK with its "?" as the file holds it, GB18030
// as UTF-8 (it keeps every character, as UTF-8 does).
TEST(OnePathTest, ThePreviewShowsTheTextTheCommandLineWrites) {
    qoril::testing::TempDir dir;
    RawServer server([&](const RawRequest& request) {
        RawReply reply;
        reply.bytes = HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                ArticlePage(request.Target()));
        return reply;
    });
    qoril::testing::WriteFile(dir.Path() / "x.html",
                              qoril::decode::Utf8ToAnsi(ArticlePage("/local")));
    const SourceList list = {{SourceKind::kLocalFile, (dir.Path() / "x.html").string()},
                             {SourceKind::kWebPage, server.Url("/a")}};
    qoril::testing::TestFront front;
    front.SetList(list);
    for (const StyleCase& style : kStyles) {
        for (const EncodingCase& encoding : kEncodings) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                SCOPED_TRACE(std::string(style.option) + encoding.option + " " + list[i].location);
                qoril::sources::PreviewSource(static_cast<int>(i), front, encoding.encoding,
                                              style.style);
                const bool gbk = encoding.encoding == TextEncoding::kGbk;
                const int status = RunCommandLine(
                    dir.Path(),
                    std::string(style.option) + (gbk ? " --encoding=gbk" : " --encoding=utf-8") +
                        " '" + list[i].location + "'",
                    "", " >'" + (dir.Path() / "out").string() + "' 2>/dev/null");
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                std::string written = qoril::testing::ReadFile(dir.Path() / "out");
                if (gbk) written = qoril::decode::AnsiToUtf8(written);
                EXPECT_EQ(qoril::testing::ByteDifference(front.text, written), "");
                EXPECT_TRUE(front.failures.empty());
            }
        }
    }
}

}  // namespace
