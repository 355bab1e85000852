// The guard of the one run: the window's command and the command line
// carry out the same list, with a merged file, a source that fails for
// good and one that comes on a second attempt, and leave the same files,
// byte for byte.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>

#include "commands/commands.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/raw_server.h"
#include "support/test_front.h"

namespace {

namespace fs = std::filesystem;
using qoril::sources::SourceKind;
using qoril::sources::SourceList;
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

TEST(OnePathTest, TheWindowAndTheCommandLineWriteTheSameFiles) {
    qoril::testing::TempDir dir;
    // "/flaky" fails every other time it is asked: once in each run, which
    // then gets it on its second attempt.
    std::atomic<int> flaky{0};
    RawServer server([&](const RawRequest& request) {
        RawReply reply;
        if (request.Target() == "/gone") {
            reply.bytes = HttpReply(404, {}, "<p>gone</p>");
        } else if (request.Target() == "/flaky" && flaky++ % 2 == 0) {
            reply.bytes = HttpReply(503, {}, "<p>busy</p>");
        } else {
            reply.bytes = HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                    "<h1>页 " + request.Target() + "</h1><p>a<br>b &amp; c</p>");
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
        for (const bool readable : {false, true}) {
            SCOPED_TRACE(std::string(merge ? "merged" : "one file each") +
                         (readable ? ", readable" : ""));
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
            options.style =
                readable ? qoril::sources::TextStyle::kReadable : qoril::sources::TextStyle::kRules;
            const qoril::sources::RunReport report =
                qoril::sources::ConvertTickedEntries(front, options);
            EXPECT_EQ(front.offers.size(), 2u);  // after each pass: /gone failed
            EXPECT_EQ(report.sourcesFailed, 1);

            const std::string line = "LC_ALL=C XDG_DATA_HOME='" + dir.Path().string() +
                                     "/data' '" QORIL_CLI "' -q -j 3" +
                                     (merge ? " --merge all" : "") +
                                     (readable ? " --readable" : "") + " -o '" + command.string() +
                                     "'" + arguments + " 2>/dev/null";
            const int status = std::system(line.c_str());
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

}  // namespace
