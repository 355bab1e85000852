// What a run says it did and how it treats its failures: the closing
// message counts entries over the whole run, retries included, and so does
// the progress bar; a failure no retry can mend is named as such and not
// offered again; a page waiting to be fetched again lets the pages after
// it be fetched meanwhile, while the files still come in list order. Web
// pages come from a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/commands.h"
#include "sources/retry.h"
#include "support/counting_server.h"
#include "support/files.h"
#include "support/raw_server.h"
#include "support/test_front.h"
#include "support/test_home.h"

namespace {

using namespace std::chrono_literals;
using qoril::sources::RunReport;
using qoril::sources::RunSettings;
using qoril::sources::SourceFault;
using qoril::sources::SourceKind;
using qoril::testing::CountingServer;
using qoril::testing::TempDir;
using qoril::testing::TestFront;
using qoril::web::Failure;

// Cookies of these requests go to a home of the test's own.
const qoril::testing::TestHome kHome;

// A front that keeps every place the bar was set to, with the number of
// offers to retry made before it.
class BarFront : public TestFront {
  public:
    void SetProgress(int maximum, int position) override {
        bar.push_back({static_cast<int>(offers.size()), maximum, position});
    }
    // The positions of the bar set after `offer` offers.
    std::vector<int> PositionsAfter(int offer) const {
        std::vector<int> positions;
        for (const Set& set : bar) {
            if (set.offers == offer) positions.push_back(set.position);
        }
        return positions;
    }
    struct Set {
        int offers;
        int maximum;
        int position;
    };
    std::vector<Set> bar;
};

// Every failure fetched once, so that a retry is the user's.
RunSettings OneAttempt() {
    RunSettings settings;
    settings.workers.retries = 0;
    return settings;
}

TEST(RetryPolicyTest, MissingPagesAndFilesCannotPassOnRetry) {
    const struct {
        const char* name;
        SourceFault fault;
        bool mayPass;
    } cases[] = {
        {"404", {SourceFault::kNotFetched, 0, Failure::kHttpError, 404, "Not Found"}, false},
        {"410", {SourceFault::kNotFetched, 0, Failure::kHttpError, 410, "Gone"}, false},
        {"not a web address", {SourceFault::kNotFetched, 0, Failure::kNotWebAddress}, false},
        {"bad address", {SourceFault::kNotFetched, 0, Failure::kBadAddress}, false},
        {"no such file", {SourceFault::kCannotRead, ENOENT}, false},
        {"503", {SourceFault::kNotFetched, 0, Failure::kHttpError, 503, ""}, true},
        {"403", {SourceFault::kNotFetched, 0, Failure::kHttpError, 403, ""}, true},
        {"refused", {SourceFault::kNotFetched, 0, Failure::kCannotConnect}, true},
        {"no permission", {SourceFault::kCannotRead, EACCES}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::sources::MayPassOnRetry(c.fault), c.mayPass) << c.name;
    }
}

// Twelve pages merged and one that fails: the entries are counted, not the
// one file. Every page merged says so with its count.
TEST(RunCountsTest, AMergeCountsItsEntries) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "one fails" : "all come");
        CountingServer server;
        TempDir out;
        TestFront front;
        qoril::sources::SourceList list;
        for (int i = 1; i <= 12; ++i)
            list.push_back({SourceKind::kWebPage, server.Url("/" + std::to_string(i))});
        if (fails) list.insert(list.begin() + 5, {SourceKind::kWebPage, server.Url("/missing")});
        front.SetList(list);
        front.folder = out.Path().string();
        front.merge = true;
        front.typed = "all";
        const RunReport report = qoril::sources::ConvertTickedEntries(front, OneAttempt());
        EXPECT_EQ(report.entriesWritten, 12);
        EXPECT_EQ(report.entriesFailed, fails ? 1 : 0);
        EXPECT_EQ(report.filesWritten, 1);
        ASSERT_EQ(front.messages.size(), 1u);
        EXPECT_EQ(front.messages[0],
                  fails ? "转换结束：写入 12 项，失败 1 项。\r\n合并文件：all.txt\r\n" +
                              server.Url("/missing") +
                              "：服务器返回错误状态 404（Not Found）（重试也无法解决）"
                        : std::string("转换完成：12 项写入 1 个合并文件。\r\n合并文件：all.txt"));
        EXPECT_TRUE(front.offers.empty());
    }
}

// After "重试失败项" the offer and the closing message count the whole run,
// and the bar goes on from the entries not tried again to the end.
TEST(RunCountsTest, ARetryCountsTheWholeRun) {
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "one file each");
        // /b comes on the second pass, /c on none.
        CountingServer server({{"/b", 1}, {"/c", 2}});
        TempDir out;
        BarFront front;
        front.SetList({{SourceKind::kWebPage, server.Url("/a")},
                       {SourceKind::kWebPage, server.Url("/b")},
                       {SourceKind::kWebPage, server.Url("/c")},
                       {SourceKind::kWebPage, server.Url("/d")}});
        front.folder = out.Path().string();
        front.merge = merge;
        front.typed = "all";
        front.retryAnswers = 1;
        const RunReport report = qoril::sources::ConvertTickedEntries(front, OneAttempt());
        ASSERT_EQ(front.offers.size(), 2u);
        EXPECT_EQ(front.offers[0].rfind("转换结束：写入 2 项，失败 2 项。", 0), 0u)
            << front.offers[0];
        EXPECT_EQ(front.offers[1].rfind("转换结束：写入 3 项，失败 1 项。", 0), 0u)
            << front.offers[1];
        EXPECT_EQ(report.entriesWritten, 3);
        EXPECT_EQ(report.entriesFailed, 1);
        EXPECT_EQ(report.sourcesFailed, 1);
        EXPECT_EQ(report.filesWritten, merge ? 1 : 3);
        EXPECT_EQ(out.Files().size(), merge ? 1u : 3u);
        // The second pass starts where the two entries it does not fetch
        // leave the bar, and ends full; the bar empties once the run ends.
        EXPECT_EQ(front.PositionsAfter(1), (std::vector<int>{2, 3, 4}));
        EXPECT_EQ(front.PositionsAfter(2), (std::vector<int>{0}));
        for (const BarFront::Set& set : front.bar)
            EXPECT_EQ(set.maximum, 4);
    }
}

// A missing page (404, 410), an address that is no web page and a missing
// file are named as failures no retry mends, and only the busy page is
// fetched again; once it came, nothing is offered.
TEST(RunCountsTest, FailuresThatCannotPassAreNotOfferedAgain) {
    CountingServer server({{"/busy", 1}});
    TempDir sources;
    TempDir out;
    TestFront front;
    const std::string lost = (sources.Path() / "lost.html").string();
    front.ReplaceSources({{SourceKind::kWebPage, server.Url("/a")},
                          {SourceKind::kWebPage, server.Url("/missing")},
                          {SourceKind::kWebPage, server.Url("/gone")},
                          {SourceKind::kWebPage, "ftp://127.0.0.1/x"},
                          {SourceKind::kLocalFile, lost},
                          {SourceKind::kWebPage, server.Url("/busy")}},
                         {"a", "missing", "gone", "ftp", "lost", "busy"},
                         std::vector<bool>(6, true));
    front.folder = out.Path().string();
    front.retryAnswers = 1;
    const RunReport report = qoril::sources::ConvertTickedEntries(front, OneAttempt());
    ASSERT_EQ(front.offers.size(), 1u);
    const std::string noRetry = "（重试也无法解决）";
    for (const std::string& line :
         {"missing：服务器返回错误状态 404（Not Found）" + noRetry,
          "gone：服务器返回错误状态 410（Gone）" + noRetry, "ftp：不是网页地址" + noRetry,
          "lost：文件不存在" + noRetry,
          std::string("busy：服务器返回错误状态 503（Service Unavailable）\r\n")}) {
        EXPECT_NE((front.offers[0] + "\r\n").find("\r\n" + line), std::string::npos)
            << line << "\n"
            << front.offers[0];
    }
    EXPECT_EQ(server.Asked("/missing"), 1);
    EXPECT_EQ(server.Asked("/gone"), 1);
    EXPECT_EQ(server.Asked("/busy"), 2);
    // The busy page came: only failures no retry mends are left, and the
    // closing message is no offer.
    EXPECT_EQ(report.retryable, 0);
    ASSERT_EQ(front.messages.size(), 1u);
    EXPECT_EQ(front.messages[0].rfind("转换结束：写入 2 项，失败 4 项。", 0), 0u)
        << front.messages[0];
    EXPECT_EQ(front.messages[0].find("busy："), std::string::npos) << front.messages[0];
}

// Six pages; the second answers 503 with "Retry-After: 1" twice before its
// page. While it waits, the pages after it are requested: each of them
// comes to the server before the second page's last attempt. The files are
// still named, and the merged file laid out, in list order.
TEST(RetryWaitTest, APageWaitingToRetryLetsThePagesAfterItBeFetched) {
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "one file each");
        std::mutex mutex;
        int busy = 0;
        qoril::testing::RawServer server([&](const qoril::testing::RawRequest& request) {
            const std::string target = request.Target();
            qoril::testing::RawReply reply;
            std::lock_guard<std::mutex> lock(mutex);
            if (target == "/2" && busy++ < 2) {
                reply.bytes = qoril::testing::HttpReply(503, {"Retry-After: 1"}, "<p>busy</p>");
            } else {
                // One title for all: the files are numbered in the order
                // they are named.
                reply.bytes =
                    qoril::testing::HttpReply(200, {}, "<title>Book</title><p>page " + target);
            }
            return reply;
        });
        TempDir out;
        TestFront front;
        qoril::sources::SourceList list;
        for (int i = 1; i <= 6; ++i)
            list.push_back({SourceKind::kWebPage, server.Url("/" + std::to_string(i))});
        front.SetList(list);
        front.folder = out.Path().string();
        front.merge = merge;
        front.typed = "all";
        const RunReport report = qoril::sources::ConvertTickedEntries(front);
        EXPECT_EQ(report.entriesWritten, 6);

        const std::vector<std::string> targets = server.Targets();
        ASSERT_EQ(std::count(targets.begin(), targets.end(), "/2"), 3)
            << ::testing::PrintToString(targets);
        const auto lastTry =
            std::find(targets.rbegin(), targets.rend(), std::string("/2")).base() - 1;
        std::vector<std::string> after;
        for (int i = 3; i <= 6; ++i)
            after.push_back("/" + std::to_string(i));
        for (const std::string& page : after) {
            EXPECT_LT(std::find(targets.begin(), targets.end(), page), lastTry)
                << page << " in " << ::testing::PrintToString(targets);
        }

        const std::map<std::string, std::string> files = out.Files();
        if (merge) {
            ASSERT_EQ(files.count("all.txt"), 1u);
            const std::string& text = files.at("all.txt");
            std::size_t at = 0;
            for (int i = 1; i <= 6; ++i) {
                const std::size_t next = text.find("page /" + std::to_string(i), at);
                ASSERT_NE(next, std::string::npos) << i << " in " << text;
                at = next;
            }
        } else {
            ASSERT_EQ(files.size(), 6u);
            for (int i = 1; i <= 6; ++i) {
                const std::string name =
                    i == 1 ? "Book.txt" : "Book (" + std::to_string(i) + ").txt";
                ASSERT_EQ(files.count(name), 1u) << name;
                EXPECT_NE(files.at(name).find("page /" + std::to_string(i)), std::string::npos)
                    << name << ": " << files.at(name);
            }
        }
    }
}

}  // namespace
