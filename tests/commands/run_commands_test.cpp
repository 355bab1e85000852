// The commands through a front of the test's own: retries of pages that may
// come on another attempt, the stop, the status line, the second attempt at
// failed entries, the preview's failure and ticking by address. Web pages
// come from a real server on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "commands/commands.h"
#include "decode/decode.h"
#include "run/web_links.h"
#include "sources/links.h"
#include "sources/retry.h"
#include "support/collected.h"
#include "support/counting_server.h"
#include "support/files.h"
#include "support/raw_server.h"
#include "support/test_front.h"
#include "support/test_home.h"
#include "web/fetch.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qoril::sources::FetchSettings;
using qoril::sources::RunReport;
using qoril::sources::Source;
using qoril::sources::SourceFault;
using qoril::sources::SourceKind;
using qoril::sources::SourceList;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;
using qoril::web::Failure;

// Cookies of these requests go to a home of the test's own.
const qoril::testing::TestHome kHome;

using qoril::testing::TempDir;

using qoril::testing::TestFront;

using qoril::testing::CountingServer;

TEST(RetryPolicyTest, OnlyFailuresThatMayPassAreRetried) {
    using qoril::sources::IsTransientFailure;
    const struct {
        Failure failure;
        int status;
        bool transient;
    } cases[] = {
        {Failure::kCannotConnect, 0, true},      {Failure::kConnectionBroken, 200, true},
        {Failure::kTimedOut, 0, true},           {Failure::kHttpError, 429, true},
        {Failure::kHttpError, 500, true},        {Failure::kHttpError, 502, true},
        {Failure::kHttpError, 503, true},        {Failure::kHttpError, 504, true},
        {Failure::kHttpError, 404, false},       {Failure::kHttpError, 403, false},
        {Failure::kHttpError, 501, false},       {Failure::kHttpError, 0, false},
        {Failure::kBadGzip, 200, false},         {Failure::kBadAddress, 0, false},
        {Failure::kUnparsableAddress, 0, false}, {Failure::kNotWebAddress, 0, false},
        {Failure::kBodyCut, 200, false},         {Failure::kTls, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTransientFailure(c.failure, c.status), c.transient)
            << qoril::web::DescribeFailure(c.failure) << " " << c.status;
    }
}

TEST(RetryPolicyTest, WaitsDoubleUnlessRetryAfterAsksForAMinuteOrLess) {
    using qoril::sources::RetryDelay;
    const struct {
        int retry;
        int retryAfter;
        std::chrono::milliseconds wanted;
    } cases[] = {
        {0, -1, 1000ms}, {1, -1, 2000ms},  {2, -1, 4000ms}, {0, 0, 0ms},
        {2, 7, 7000ms},  {0, 60, 60000ms}, {1, 61, 2000ms},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RetryDelay(c.retry, 1000ms, c.retryAfter), c.wanted)
            << c.retry << " " << c.retryAfter;
    }
}

// FetchWithRetries through a fetcher that fails as the case says a number of
// times: which attempts are made and how long each wait asks for.
TEST(FetchRetryTest, AttemptsFollowTheFailure) {
    struct Case {
        const char* name;
        Failure failure;
        int status;
        int retryAfter;
        int failures;  // attempts that fail before one succeeds
        int retries;
        int attempts;
        std::vector<std::chrono::milliseconds> waits;
        bool fetched;
    };
    const Case cases[] = {
        {"refused twice", Failure::kCannotConnect, 0, -1, 2, 3, 3, {10ms, 20ms}, true},
        {"busy for good", Failure::kHttpError, 503, -1, 9, 3, 4, {10ms, 20ms, 40ms}, false},
        {"retry-after", Failure::kHttpError, 429, 0, 1, 3, 2, {0ms}, true},
        {"not found", Failure::kHttpError, 404, -1, 9, 3, 1, {}, false},
        {"bad gzip", Failure::kBadGzip, 200, -1, 9, 3, 1, {}, false},
        {"retries off", Failure::kTimedOut, 0, -1, 9, 0, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int attempts = 0;
        std::vector<std::chrono::milliseconds> waits;
        FetchSettings settings;
        settings.retries = c.retries;
        settings.retryBase = 10ms;
        settings.pause = [&](std::chrono::milliseconds delay) {
            waits.push_back(delay);
            return true;
        };
        settings.fetcher = [&](const std::string&, const FetchSettings& given, Failure* failure,
                               std::string*) -> qoril::text::ByteBlock {
            ++attempts;
            if (attempts > c.failures) {
                *given.info = {200, -1};
                return "page";
            }
            *failure = c.failure;
            *given.info = {c.status, c.retryAfter};
            return "error page";
        };
        SourceFault fault;
        const std::string bytes =
            qoril::sources::FetchWithRetries("http://a.test/", settings, &fault);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(!fault, c.fetched);
        if (c.fetched) {
            EXPECT_EQ(bytes, "page");
        }
    }
    // A wait cut short (the work was cancelled) ends the attempts.
    int attempts = 0;
    FetchSettings settings;
    settings.pause = [](std::chrono::milliseconds) { return false; };
    settings.fetcher = [&](const std::string&, const FetchSettings&, Failure* failure,
                           std::string*) -> qoril::text::ByteBlock {
        ++attempts;
        *failure = Failure::kCannotConnect;
        return {};
    };
    SourceFault fault;
    qoril::sources::FetchWithRetries("http://a.test/", settings, &fault);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(fault.web, Failure::kCannotConnect);
}

// A pipeline's retry waits end when the pipeline does, long before the
// back-off would.
TEST(FetchRetryTest, APipelineEndingCutsItsWaitsShort) {
    CountingServer server({{"/b", 100}});
    const auto start = std::chrono::steady_clock::now();
    {
        qoril::testing::CollectedTexts texts(1);
        qoril::sources::PipelineOptions options;
        options.workers.retryBase = std::chrono::minutes(1);
        options.output = texts.Maker();
        qoril::sources::Pipeline pipeline({{SourceKind::kWebPage, server.Url("/b")}}, options);
        pipeline.Prefetch(0, [](int) { return true; });
        while (server.Asked("/b") == 0)
            std::this_thread::sleep_for(5ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(server.Asked("/b"), 1);
}

RunReport RunOver(TestFront& front, qoril::sources::RunSettings options = {}) {
    options.workers.retryBase = 10ms;
    return qoril::sources::ConvertTickedEntries(front, options);
}

// A list with entries but none ticked is answered at once: no folder is
// asked, nothing is written.
TEST(ConvertTickedEntriesTest, NothingTickedAsksNothing) {
    TempDir out;
    TestFront front;
    front.SetList({{SourceKind::kLocalFile, out.File("a.html", "<p>a")},
                   {SourceKind::kLocalFile, out.File("b.html", "<p>b")}});
    front.SetItemTicked(0, false);
    front.SetItemTicked(1, false);
    front.folder = out.Path().string();
    const RunReport report = RunOver(front);
    EXPECT_FALSE(report.ran);
    EXPECT_EQ(front.foldersAsked, 0);
    EXPECT_EQ(front.messages, std::vector<std::string>{"请先勾选要转换的项。"});
    EXPECT_EQ(front.titles, std::vector<std::string>{"提示"});
    EXPECT_EQ(out.Files().size(), 2u);  // the two sources alone
}

// The closing message says "转换完成" only when every entry was written,
// counts entries (not files: a merge writes one for many) otherwise, marks
// a failure no retry mends, and titles a stopped run "已停止".
TEST(ClosingMessageTest, SaysWhatWasWrittenAndWhatFailed) {
    const SourceFault missing{SourceFault::kNotFetched, 0, Failure::kHttpError, 404, "Not Found"};
    const SourceFault busy{SourceFault::kNotFetched, 0, Failure::kHttpError, 503,
                           "Service Unavailable"};
    struct Case {
        const char* name;
        RunReport report;
        std::string message;
        std::string title;
    };
    // `written` entries and one failure of `fault`, if any; `files`
    // written (one when merged).
    auto report = [](int written, std::optional<SourceFault> fault, bool merged, bool stopped) {
        RunReport r;
        r.ran = true;
        r.entriesWritten = written;
        r.filesWritten = merged ? 1 : written;
        if (merged) r.mergedName = "all.txt";
        if (fault) {
            r.sourcesFailed = r.entriesFailed = 1;
            r.problems.push_back(
                {qoril::sources::RunProblem::kNotRead, 0, "http://x/a", *fault, {}});
        }
        r.stopped = stopped;
        return r;
    };
    const std::string noRetry = "（重试也无法解决）";
    std::vector<Case> cases = {
        {"all written", report(3, {}, false, false), "转换完成！", "完成"},
        {"all merged", report(12, {}, true, false),
         "转换完成：12 项写入 1 个合并文件。\r\n合并文件：all.txt", "完成"},
        {"merged, one failed", report(12, busy, true, false),
         "转换结束：写入 12 项，失败 1 项。\r\n合并文件：all.txt\r\nhttp://x/"
         "a：服务器返回错误状态 503（Service Unavailable）",
         "完成"},
        {"some failed", report(2, missing, false, false),
         "转换结束：写入 2 项，失败 1 项。\r\nhttp://x/a：服务器返回错误状态 404（Not Found）" +
             noRetry,
         "完成"},
        {"all failed", report(0, missing, false, false),
         "转换结束：写入 0 项，失败 1 项。\r\nhttp://x/a：服务器返回错误状态 404（Not Found）" +
             noRetry,
         "完成"},
        {"stopped", report(1, {}, false, true), "已停止：已写入 1 个文件。", "已停止"},
        {"renamed", report(2, {}, false, false),
         "转换完成！\r\n1 个文件与本次转换的其他文件同名，已另存：\r\nb → a (2).txt", "完成"},
    };
    cases.back().report.renamed.push_back({1, "b", "a (2).txt"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qoril::sources::ClosingMessage(c.report), c.message);
        EXPECT_EQ(qoril::sources::ClosingTitle(c.report), c.title);
    }
}

// An entry without item text is named in the closing message by its file's
// name, or by its address.
TEST(ClosingMessageTest, AnEntryWithoutTextIsNamedByItsSource) {
    TempDir sources;
    TempDir out;
    CountingServer server;
    TestFront front;
    const std::string first = sources.File("same.html", "<p>one");
    std::filesystem::create_directory(sources.Path() / "sub");
    const std::string second = (sources.Path() / "sub" / "same.html").string();
    std::ofstream(second) << "<p>two";
    front.ReplaceSources({{SourceKind::kLocalFile, first},
                          {SourceKind::kLocalFile, second},
                          {SourceKind::kWebPage, server.Url("/missing")}},
                         {"same", "", ""}, {true, true, true});
    front.folder = out.Path().string();
    RunOver(front);
    // A missing page is not offered for another attempt.
    EXPECT_TRUE(front.offers.empty());
    ASSERT_EQ(front.messages.size(), 1u);
    const std::string& message = front.messages[0];
    EXPECT_NE(message.find("\r\nsame.html → "), std::string::npos) << message;
    EXPECT_NE(
        message.find("\r\n" + server.Url("/missing") + "：服务器返回错误状态 404（Not Found）"),
        std::string::npos)
        << message;
    EXPECT_EQ(message.find("\r\n → "), std::string::npos) << message;
    EXPECT_EQ(message.find("\r\n："), std::string::npos) << message;
    EXPECT_EQ(front.reportFolders, std::vector<std::string>{out.Path().string()});
}

// The closing message is handed the run's folder, for "打开文件夹".
TEST(ClosingMessageTest, TheReportCarriesTheFolder) {
    TempDir sources;
    TempDir out;
    TestFront front;
    front.SetList({{SourceKind::kLocalFile, sources.File("a.html", "<p>a")}});
    front.folder = out.Path().string();
    RunOver(front);
    EXPECT_EQ(front.messages, std::vector<std::string>{"转换完成！"});
    EXPECT_EQ(front.titles, std::vector<std::string>{"完成"});
    EXPECT_EQ(front.reportFolders, std::vector<std::string>{out.Path().string()});
}

// An error status is named by its code and its phrase, whichever is known.
TEST(ReasonTextTest, AnErrorStatusIsNamed) {
    struct Case {
        Failure web;
        int status;
        const char* reason;
        const char* text;
    };
    const Case cases[] = {
        {Failure::kHttpError, 404, "Not Found", "服务器返回错误状态 404（Not Found）"},
        {Failure::kHttpError, 503, "Service Unavailable",
         "服务器返回错误状态 503（Service Unavailable）"},
        {Failure::kHttpError, 599, "", "服务器返回错误状态 599"},
        {Failure::kHttpError, 0, "", "服务器返回错误状态"},
        {Failure::kCannotConnect, 0, "", "无法连接服务器"},
        {Failure::kNotWebAddress, 0, "", "不是网页地址"},
    };
    for (const Case& c : cases) {
        const SourceFault fault{SourceFault::kNotFetched, 0, c.web, c.status, c.reason};
        EXPECT_EQ(qoril::sources::DescribeSourceFault(fault), c.text) << c.text;
    }
}

// The status of a retry's wait: the retry out of the retries, the wait in
// whole seconds, then the entry's text.
TEST(RetryStatusTest, NamesTheAttemptTheWaitAndTheEntry) {
    struct Case {
        int retry;
        int retries;
        std::chrono::milliseconds delay;
        std::string text;
    };
    const Case cases[] = {
        {2, 3, 4000ms, "等待重试（第 2/3 次，4 秒）：卡住"},
        {1, 3, 1000ms, "等待重试（第 1/3 次，1 秒）：卡住"},
        {1, 1, 10ms, "等待重试（第 1/1 次，0 秒）：卡住"},
        {3, 5, 1600ms, "等待重试（第 3/5 次，2 秒）：卡住"},
    };
    for (const Case& c : cases) {
        const qoril::sources::RetryNotice notice{c.retry, c.retries, c.delay, {}};
        EXPECT_EQ(qoril::sources::RetryStatus(notice, "卡住"), c.text) << c.text;
    }
}

// While the entry the run waits for waits to be fetched again, the status
// says so; every wait is told to the front, on its own thread, worked on
// the run's thread or on workers alike.
TEST(RetryInCommandsTest, TheWaitsAreShown) {
    struct Case {
        const char* name;
        int threads;
        int busy;  // 503s before the page
        std::chrono::milliseconds base;
        std::vector<std::string> statuses;  // of the waits
    };
    const Case cases[] = {
        {"on the run's thread",
         0,
         2,
         10ms,
         {"等待重试（第 1/3 次，0 秒）：b", "等待重试（第 2/3 次，0 秒）：b"}},
        // A wait of a second outlasts the run's looks at its worker.
        {"on workers", 4, 1, 1000ms, {"等待重试（第 1/3 次，1 秒）：b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out;
        CountingServer server({{"/b", c.busy}});
        TestFront front;
        front.ReplaceSources(
            {{SourceKind::kWebPage, server.Url("/a")}, {SourceKind::kWebPage, server.Url("/b")}},
            {"a", "b"}, {true, true});
        front.folder = out.Path().string();
        qoril::sources::RunSettings options;
        options.workers.threads = c.threads;
        options.workers.retryBase = c.base;
        qoril::sources::ConvertTickedEntries(front, options);
        std::vector<std::string> waits;
        for (const std::string& status : front.statuses) {
            if (status.rfind("等待重试", 0) == 0) waits.push_back(status);
        }
        EXPECT_EQ(waits, c.statuses);
        std::vector<std::string> told;
        for (int retry = 1; retry <= c.busy; ++retry) {
            told.push_back("1 " + std::to_string(retry) +
                           "/3 服务器返回错误状态 503（Service Unavailable）");
        }
        EXPECT_EQ(front.retriesTold, told);
        EXPECT_EQ(front.messages, std::vector<std::string>{"转换完成！"});
    }
}

// A run and an import try a busy page again (here after 10 ms, 20 ms) and
// get it; a missing page is asked once.
TEST(RetryInCommandsTest, BusyPagesComeOnALaterAttempt) {
    CountingServer server({{"/busy", 2}, {"/busy-page", 2}});
    TempDir out;
    TestFront run;
    run.SetList({{SourceKind::kWebPage, server.Url("/busy")},
                 {SourceKind::kWebPage, server.Url("/missing")}});
    run.folder = out.Path().string();
    const RunReport report = RunOver(run);
    EXPECT_EQ(report.filesWritten, 1);
    EXPECT_EQ(report.sourcesFailed, 1);
    EXPECT_EQ(server.Asked("/busy"), 3);
    EXPECT_EQ(server.Asked("/missing"), 1);

    TestFront import;
    qoril::sources::LinkImportOptions options;
    options.workers.retryBase = 10ms;
    const qoril::sources::WebLinks links =
        qoril::sources::CollectWebLinks({server.Url("/busy-page")}, import, options);
    EXPECT_TRUE(links.complete);
    EXPECT_TRUE(links.failures.empty());
    EXPECT_EQ(server.Asked("/busy-page"), 3);
}

// /b fails on the first pass (retries off); the second attempt the user
// asks for fetches it alone and leaves the same files as a run where
// nothing failed, each under the name the first pass gave it.
TEST(RetryFailedTest, TheSecondAttemptFetchesOnlyWhatFailed) {
    for (const bool merge : {true, false}) {
        SCOPED_TRACE(merge ? "merged" : "one file each");
        TempDir cleanDir;
        TempDir retriedDir;
        {
            CountingServer clean;
            TestFront front;
            front.SetList({{SourceKind::kWebPage, clean.Url("/a")},
                           {SourceKind::kWebPage, clean.Url("/b")},
                           {SourceKind::kWebPage, clean.Url("/c")}});
            front.folder = cleanDir.Path().string();
            front.merge = merge;
            front.typed = "all";
            const RunReport report = RunOver(front);
            EXPECT_EQ(report.sourcesFailed, 0);
            EXPECT_TRUE(front.offers.empty());
        }
        CountingServer server({{"/b", 1}});
        TestFront front;
        // The same item texts, so that the files have the same names.
        front.SetList({{SourceKind::kWebPage, server.Url("/a")},
                       {SourceKind::kWebPage, server.Url("/b")},
                       {SourceKind::kWebPage, server.Url("/c")}});
        front.folder = retriedDir.Path().string();
        front.merge = merge;
        front.typed = "all";
        front.retryAnswers = 1;
        qoril::sources::RunSettings options;
        options.workers.retries = 0;
        const RunReport report = RunOver(front, options);
        ASSERT_EQ(front.offers.size(), 1u);
        EXPECT_EQ(front.offers[0].rfind("转换结束：写入 2 项，失败 1 项。", 0), 0u)
            << front.offers[0];
        EXPECT_EQ(report.sourcesFailed, 0);
        EXPECT_FALSE(report.stopped);
        ASSERT_EQ(front.messages.size(), 1u);
        EXPECT_EQ(
            front.messages[0].rfind(merge ? "转换完成：3 项写入 1 个合并文件。" : "转换完成！", 0),
            0u)
            << front.messages[0];
        EXPECT_EQ(server.Asked("/a"), 1);
        EXPECT_EQ(server.Asked("/b"), 2);
        EXPECT_EQ(server.Asked("/c"), 1);
        // The names hold the port: compare them without it.
        auto withoutPorts = [](const std::map<std::string, std::string>& files) {
            std::vector<std::string> contents;
            for (const auto& [name, bytes] : files)
                contents.push_back(bytes);
            return contents;
        };
        EXPECT_EQ(withoutPorts(retriedDir.Files()), withoutPorts(cleanDir.Files()));
        EXPECT_EQ(retriedDir.Files().size(), merge ? 1u : 3u);
        if (merge) {
            EXPECT_EQ(retriedDir.Files(), cleanDir.Files());
        }
    }
}

// Declining the offer ends the run as it stands; a second failure offers
// again, counting the whole run; a missing page is asked for once.
TEST(RetryFailedTest, TheOfferComesAfterEachPassWithFailures) {
    TempDir dir;
    CountingServer server({{"/b", 2}});
    TestFront front;
    front.SetList({{SourceKind::kWebPage, server.Url("/a")},
                   {SourceKind::kWebPage, server.Url("/b")},
                   {SourceKind::kWebPage, server.Url("/missing")}});
    front.folder = dir.Path().string();
    front.retryAnswers = 1;
    qoril::sources::RunSettings options;
    options.workers.retries = 0;
    const RunReport report = RunOver(front, options);
    // The second pass: /b still busy, /missing not tried again; declined.
    ASSERT_EQ(front.offers.size(), 2u);
    EXPECT_TRUE(front.messages.empty());
    EXPECT_EQ(report.sourcesFailed, 2);
    for (const std::string& offer : front.offers)
        EXPECT_EQ(offer.rfind("转换结束：写入 1 项，失败 2 项。", 0), 0u) << offer;
    EXPECT_EQ(server.Asked("/a"), 1);
    EXPECT_EQ(server.Asked("/b"), 2);
    EXPECT_EQ(server.Asked("/missing"), 1);
    EXPECT_EQ(dir.Files().size(), 1u);
}

// A stop keeps what was written, writes the merged file with the texts so
// far, and says so; no retry is offered.
TEST(StopTest, ARunStopsAtItsNextStepKeepingWhatItDid) {
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merged" : "one file each");
        TempDir sources;
        TempDir out;
        TestFront front;
        front.SetList({{SourceKind::kLocalFile, sources.File("1.html", "<p>one")},
                       {SourceKind::kLocalFile, sources.File("2.html", "<p>two")},
                       {SourceKind::kLocalFile, sources.File("3.html", "<p>three")}});
        front.folder = out.Path().string();
        front.merge = merge;
        front.typed = "all";
        front.stopAtStatus = 2;  // while the second entry is converted
        // Worked on this thread: the second entry is done when the run
        // looks at the stop again.
        qoril::sources::RunSettings options;
        options.workers.threads = 0;
        const RunReport report = RunOver(front, options);
        EXPECT_TRUE(report.stopped);
        EXPECT_TRUE(front.offers.empty());
        ASSERT_EQ(front.messages.size(), 1u);
        const std::map<std::string, std::string> wanted =
            merge ? std::map<std::string, std::string>{{"all.txt", "one\r\ntwo\r\n"}}
                  : std::map<std::string, std::string>{{"1.txt", "one"}, {"2.txt", "two"}};
        EXPECT_EQ(out.Files(), wanted);
        EXPECT_EQ(front.messages[0].rfind(
                      merge ? "已停止：已写入 1 个文件" : "已停止：已写入 2 个文件", 0),
                  0u)
            << front.messages[0];
        EXPECT_EQ(front.statuses,
                  (std::vector<std::string>{"正在转换 1/3：1.html", "正在转换 2/3：2.html", ""}));
    }
}

// A stop asked for while a page hangs ends the wait within a second.
TEST(StopTest, TheWaitForAHangingPageEndsPromptly) {
    RawServer server([](const RawRequest&) {
        RawReply reply;
        reply.hang = true;
        return reply;
    });
    TempDir out;
    TestFront front;
    front.SetList({{SourceKind::kWebPage, server.Url("/hangs")}});
    front.folder = out.Path().string();
    std::thread stopper([&] {
        std::this_thread::sleep_for(200ms);
        front.stop = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const RunReport report = RunOver(front);
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    EXPECT_TRUE(report.stopped);
    EXPECT_LT(took, 1200ms);
    EXPECT_TRUE(out.Files().empty());
    EXPECT_EQ(front.statuses.front(), "正在下载 1/1：" + server.Url("/hangs"));
}

// The import says which page it fetches; stopped, it lists the pages
// gathered so far, and says so.
TEST(StopTest, AnImportStoppedListsWhatItGathered) {
    RawServer server([](const RawRequest& request) {
        RawReply reply;
        reply.hang = request.Target() == "/2";
        if (!reply.hang) {
            reply.bytes = HttpReply(200, {}, "<a href=x" + request.Target().substr(1) + ">X</a>");
        }
        return reply;
    });
    TestFront front;
    front.typed = server.Url("/1") + ";" + server.Url("/2");
    front.stopAtStatus = 2;  // while the second page hangs
    qoril::sources::ImportWebLinks(front);
    EXPECT_EQ(front.Sources(), (SourceList{{SourceKind::kWebPage, server.Url("/1")},
                                           {SourceKind::kWebLink, server.Url("/x1")}}));
    ASSERT_EQ(front.messages.size(), 1u);
    EXPECT_EQ(front.messages[0].rfind("已停止", 0), 0u) << front.messages[0];
    EXPECT_EQ(front.statuses, (std::vector<std::string>{"正在下载 1/2：" + server.Url("/1"),
                                                        "正在下载 2/2：" + server.Url("/2"), ""}));
}

TEST(PreviewFailureTest, APreviewThatCannotBeMadeSaysWhy) {
    TempDir dir;
    CountingServer server({{"/busy", 100}});
    struct Case {
        SourceKind kind;
        std::string location;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {SourceKind::kLocalFile, (dir.Path() / "gone.html").string(), "无法预览：文件不存在"},
        {SourceKind::kWebLink, "javascript:go()", "无法预览：不是网页地址"},
        {SourceKind::kWebLink, server.Url("/missing"),
         "无法预览：服务器返回错误状态 404（Not Found）"},
        // A preview is retried as a run is.
        {SourceKind::kWebLink, server.Url("/busy"),
         "无法预览：服务器返回错误状态 503（Service Unavailable）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        TestFront front;
        front.SetList({{c.kind, c.location}});
        qoril::sources::PreviewSource(0, front);
        EXPECT_EQ(front.failures, std::vector<std::string>{c.reason});
        EXPECT_EQ(front.html, "");
        EXPECT_EQ(front.text, "");
    }
    EXPECT_EQ(server.Asked("/busy"), 1 + qoril::sources::kDefaultRetries);
}

TEST(TickByAddressTest, TicksWhatHoldsTheNeedleAndUnticksNothing) {
    const SourceList list = {
        {SourceKind::kWebPage, "http://h/book/index.html"},
        {SourceKind::kWebLink, "http://h/BOOK/Chapter1.html"},
        {SourceKind::kWebLink, "http://h/about.html"},
        {SourceKind::kLocalFile, "/home/u/\xD5\xC2.html"},
    };
    const struct {
        const char* needle;
        std::vector<bool> ticked;  // from all unticked but the third
    } cases[] = {
        {"book/", {true, true, true, false}},
        {"CHAPTER", {false, true, true, false}},
        {"\xD5\xC2", {false, false, true, true}},
        {"\xF5\xE2", {false, false, true, false}},  // bytes above ASCII are not folded
        {"nowhere", {false, false, true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        TestFront front;
        front.SetList(list);
        for (int i = 0; i < 4; ++i)
            front.SetItemTicked(i, i == 2);
        qoril::sources::TickSourcesByAddress(front, c.needle);
        std::vector<bool> ticked;
        for (int i = 0; i < 4; ++i)
            ticked.push_back(front.ItemTicked(i));
        EXPECT_EQ(ticked, c.ticked);
    }
}

}  // namespace

namespace {

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Entries worked one at a time on the run's thread, and ahead of it on
// workers.
const bool kAhead[] = {false, true};

// The first attempt at a page breaks off after part of its body; the
// retry answers with no body (an empty 200, a 204). The text written is
// the retry's, empty, never the broken attempt's.
TEST(NothingLostTest, ARetryWithAnEmptyAnswerReplacesTheBrokenAttempt) {
    for (const bool ahead : kAhead) {
        for (const bool merge : {false, true}) {
            for (const std::string retry : {"HTTP/1.1 204 No Content\r\n\r\n",
                                            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}) {
                SCOPED_TRACE(std::to_string(ahead) + std::to_string(merge) + retry);
                std::atomic<int> asked{0};
                RawServer server([&](const RawRequest&) {
                    RawReply reply;
                    if (asked++ == 0) {
                        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n<p>" +
                                      std::string(1497, 'C');
                        reply.close = true;
                    } else {
                        reply.bytes = retry;
                    }
                    return reply;
                });
                TempDir out;
                TestFront front;
                front.SetList({{SourceKind::kWebPage, server.Url("/page")}});
                front.folder = out.Path().string();
                front.merge = merge;
                front.typed = "all";
                qoril::sources::RunSettings options;
                options.workers.threads = ahead ? 4 : 0;
                const RunReport report = RunOver(front, options);
                EXPECT_EQ(report.sourcesFailed, 0);
                EXPECT_EQ(asked.load(), 2);
                const std::vector<std::string> names = FolderNames(out.Path());
                ASSERT_EQ(names.size(), 1u);
                EXPECT_EQ(qoril::testing::ReadFile(out.Path() / names[0]), merge ? "\r\n" : "");
            }
        }
    }
}

// A FIFO whose writer comes a moment after the run reaches it is read
// whole; one whose writer never comes fails with its reason.
TEST(NothingLostTest, ARunWaitsForAFifosWriter) {
    for (const bool ahead : kAhead) {
        SCOPED_TRACE(ahead);
        TempDir in;
        TempDir out;
        const fs::path late = in.Path() / "late.html";
        const fs::path never = in.Path() / "never.html";
        ASSERT_EQ(::mkfifo(late.c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo(never.c_str(), 0600), 0);
        std::thread writer([&] {
            std::this_thread::sleep_for(500ms);
            qoril::testing::WriteFile(late, "<p>late</p>");
        });
        TestFront front;
        front.SetList(
            {{SourceKind::kLocalFile, late.string()}, {SourceKind::kLocalFile, never.string()}});
        front.folder = out.Path().string();
        qoril::sources::RunSettings options;
        options.workers.threads = ahead ? 4 : 0;
        options.workers.timeoutSeconds = 2;
        const RunReport report = RunOver(front, options);
        writer.join();
        EXPECT_EQ(qoril::testing::ReadFile(out.Path() / "late.txt"), "late\r\n\r\n");
        EXPECT_EQ(FolderNames(out.Path()), std::vector<std::string>{"late.txt"});
        ASSERT_EQ(report.problems.size(), 1u);
        EXPECT_EQ(report.problems[0].source.kind, SourceFault::kNoWriter);
        EXPECT_EQ(qoril::sources::DescribeSourceFault(report.problems[0].source), "没有写入方");
    }
}

// The folder given is a symbolic link that is re-pointed after the first
// entry: every text of the run still lands in the folder the run began
// with, and no hidden file is left in either.
TEST(NothingLostTest, EveryTextLandsInTheFolderTheRunBeganWith) {
    for (const bool ahead : kAhead) {
        SCOPED_TRACE(ahead);
        TempDir dir;
        fs::create_directories(dir.Path() / "first");
        fs::create_directories(dir.Path() / "second");
        const fs::path link = dir.Path() / "link";
        fs::create_directory_symlink("first", link);
        SourceList sources;
        for (const char* name : {"a", "b", "c"}) {
            const fs::path page = dir.Path() / (std::string(name) + ".html");
            qoril::testing::WriteFile(page, std::string("<p>") + name + "</p>");
            sources.push_back({SourceKind::kLocalFile, page.string()});
        }
        TestFront front;
        front.SetList(sources);
        front.folder = link.string();
        front.onEvents = [&] {
            if (fs::read_symlink(link) == "second") return;
            fs::remove(link);
            fs::create_directory_symlink("second", link);
        };
        qoril::sources::RunSettings options;
        options.workers.threads = ahead ? 4 : 0;
        const RunReport report = RunOver(front, options);
        EXPECT_EQ(report.filesWritten, 3);
        EXPECT_EQ(FolderNames(dir.Path() / "first"),
                  (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
        EXPECT_EQ(FolderNames(dir.Path() / "second"), std::vector<std::string>{});
    }
}

// The link import resolves links against the address a redirect led to,
// and against the page's <base href>.
TEST(NothingLostTest, ImportedLinksFollowRedirectsAndTheBase) {
    RawServer server([](const RawRequest& request) {
        RawReply reply;
        if (request.Target() == "/docs") {
            reply.bytes = HttpReply(301, {"Location: /docs/"}, "");
        } else if (request.Target() == "/docs/") {
            reply.bytes = HttpReply(200, {}, "<a href=\"intro.html\">Intro</a>");
        } else {
            reply.bytes = HttpReply(200, {}, "<base href=\"/lib/x/\"><a href=\"../y.html\">Y</a>");
        }
        return reply;
    });
    TestFront front;
    front.typed = server.Url("/docs") + ";" + server.Url("/based/page.html");
    qoril::sources::ImportWebLinks(front);
    EXPECT_EQ(front.Sources(), (SourceList{{SourceKind::kWebPage, server.Url("/docs")},
                                           {SourceKind::kWebLink, server.Url("/docs/intro.html")},
                                           {SourceKind::kWebPage, server.Url("/based/page.html")},
                                           {SourceKind::kWebLink, server.Url("/lib/y.html")}}));
}

}  // namespace

namespace {

// Addresses are kept in UTF-8 whatever the output encoding: a link found on
// a GBK page is listed and requested as a browser would, its path in UTF-8
// percent-escapes; its label keeps what the encoding keeps.
TEST(AddressFormTest, NonAsciiLinksAreKeptAndRequestedInUtf8) {
    for (const auto encoding :
         {qoril::sources::TextEncoding::kGbk, qoril::sources::TextEncoding::kUtf8}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        RawServer server([](const RawRequest&) {
            RawReply reply;
            // The label's ß is one GBK lacks.
            reply.bytes = HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                    "<a href=\"/章节/第1章.html\">第一章 ß</a>");
            return reply;
        });
        TestFront front;
        front.typed = server.Url("/目录");
        qoril::sources::ImportWebLinks(front, encoding);
        ASSERT_EQ(front.Sources().size(), 2u);
        EXPECT_EQ(front.Sources()[0].location, server.Url("/目录"));
        EXPECT_EQ(front.Sources()[1].location, server.Url("/章节/第1章.html"));
        EXPECT_EQ(front.ItemText(1),
                  encoding == qoril::sources::TextEncoding::kGbk ? "第一章 ?" : "第一章 ß");
        front.SetItemTicked(1, true);
        TempDir out;
        front.folder = out.Path().string();
        RunOver(front);
        std::vector<std::string> asked = server.Targets();
        std::sort(asked.begin(), asked.end());  // fetched a few at once
        EXPECT_EQ(asked,
                  (std::vector<std::string>{"/%E7%9B%AE%E5%BD%95", "/%E7%9B%AE%E5%BD%95",
                                            "/%E7%AB%A0%E8%8A%82/%E7%AC%AC1%E7%AB%A0.html"}));
    }
}

// A link's query goes out in its page's encoding, percent-escaped, as
// browsers send it (a character the encoding lacks as its "&#N;"); its path
// in UTF-8 all the same.
TEST(AddressFormTest, ALinksQueryIsSentInItsPagesEncoding) {
    RawServer server([](const RawRequest&) {
        RawReply reply;
        reply.bytes = HttpReply(
            200, {"Content-Type: text/html; charset=gbk"},
            qoril::decode::Utf8ToAnsi(
                "<a href=\"/搜索?q=中文&amp;e=&#128512;#top\">搜</a><a href=\"/页?x=1\">页</a>"));
        return reply;
    });
    TestFront front;
    front.typed = server.Url("/");
    qoril::sources::ImportWebLinks(front, qoril::sources::TextEncoding::kUtf8);
    ASSERT_EQ(front.Sources().size(), 3u);
    EXPECT_EQ(front.Sources()[1].location,
              server.Url("/搜索?q=%D6%D0%CE%C4&e=%26%23128512%3B#top"));
    EXPECT_EQ(front.Sources()[2].location, server.Url("/页?x=1"));
    front.SetItemTicked(0, false);
    front.SetItemTicked(1, true);
    TempDir out;
    front.folder = out.Path().string();
    RunOver(front);
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{
                                    "/", "/%E6%90%9C%E7%B4%A2?q=%D6%D0%CE%C4&e=%26%23128512%3B"}));
}

}  // namespace
