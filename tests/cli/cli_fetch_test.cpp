// The command line fetching web pages, run as a real process against
// servers on 127.0.0.1: time-outs, memory that runs out, link listings and
// the reasons given for pages that fail.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_run.h"
#include "support/files.h"
#include "support/raw_server.h"

namespace {

namespace fs = std::filesystem;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;

using qoril::testing::ReadFile;
using qoril::testing::WriteFile;

using qoril::testing::Has;

using Result = qoril::testing::ProcessResult;

class CliFetchTest : public qoril::testing::CliTestBase {
  protected:
    // Runs the program with `args` (already quoted where needed) in a
    // folder of its own under the test's folder, named `run`, so that runs
    // may go on at the same time. The locale is C: GBK on standard output.
    // `prefix` is shell text put before the program's command.
    Result Run(const std::string& run, const std::string& args, const std::string& prefix = "") {
        const fs::path folder = dir_ / run;
        fs::create_directories(folder);
        return qoril::testing::RunInFolder(
            folder, prefix + " " + qoril::testing::CliCommand(dir_) + " " + args);
    }
};

// A page that arrives a byte every 400 ms for 2.4 s comes whole through a
// 1 s time-out whichever way the program runs; the runs go at once.
TEST_F(CliFetchTest, APageStillArrivingIsNotCutByTheTimeOut) {
    RawServer server(qoril::testing::DrippingPage);
    const std::string drip = server.Url("/drip");
    WriteFile(dir_ / "b.html", "b");
    struct Case {
        const char* run;
        std::string args;
    };
    const std::vector<Case> cases = {
        {"folder", "--timeout 1 -o out " + drip},
        {"jobs", "--timeout=1 -j 2 -o out " + drip + " ../b.html"},
        {"links", "--timeout 1 --links " + drip},
    };
    std::vector<std::future<Result>> runs;
    for (const Case& c : cases)
        runs.push_back(std::async(std::launch::async, [&] { return Run(c.run, c.args); }));
    const std::string name = "drip.txt";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].run);
        const Result r = runs[i].get();
        EXPECT_EQ(r.status, 0) << r.err;
        if (cases[i].args.find("--links") != std::string::npos) {
            EXPECT_EQ(r.out, "page\t1\t" + drip + "\t" + drip + "\n");
        } else {
            EXPECT_EQ(ReadFile(dir_ / cases[i].run / "out" / name), "xxxxxx");
        }
    }
}

// 昞 is 95 5C in GBK: its second byte is a backslash, and "昞t" must not
// be listed as the escape for a tab, in a link's text nor in its address.
TEST_F(CliFetchTest, LinksEscapesCharactersNotBytes) {
    const std::string ming = "\x95\x5C";  // 昞
    RawServer server([&](const RawRequest&) {
        return RawReply{HttpReply(200, {"Content-Type: text/html; charset=gbk"},
                                  "<a href=\"" + ming + "t.html\">" + ming + "t\\" + ming +
                                      "</a><a href=\"x.html\">a\tb</a>")};
    });
    const std::string page = server.Url("/dir/p.html");
    Result r = Run("gbk", "--links " + page);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "page\t1\t" + page + "\t" + page + "\n" + "link\t0\t" + server.Url("/dir/") +
                         ming + "t.html\t" + ming + "t\\\\" + ming + "\n" + "link\t0\t" +
                         server.Url("/dir/x.html") + "\ta\\tb\n");
    r = Run("utf8", "--links --encoding=UTF-8 " + page);
    EXPECT_TRUE(Has(r.out, "/dir/\xE6\x98\x9Et.html\t\xE6\x98\x9Et\\\\\xE6\x98\x9E\n")) << r.out;
}

// A page that answers 503 twice (asking, with Retry-After: 0, for no wait)
// comes on the third attempt in every mode; --retries=1 gives up after two
// attempts, --retries=0 after one; a 404 is asked once. Each wait is told on
// standard error before it begins, unless -q.
TEST_F(CliFetchTest, BusyPagesAreTriedAgain) {
    std::mutex mutex;
    std::map<std::string, int> asked;
    RawServer server([&](const RawRequest& request) {
        int times = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            times = ++asked[request.Target()];
        }
        RawReply reply;
        if (request.Target().rfind("/busy", 0) == 0 && times <= 2) {
            reply.bytes = HttpReply(503, {"Retry-After: 0"}, "busy", "Service Unavailable");
        } else if (request.Target().rfind("/busy", 0) == 0) {
            reply.bytes = HttpReply(200, {}, "<p>came</p>");
        } else {
            reply.bytes = HttpReply(404, {}, "gone");
        }
        return reply;
    });
    WriteFile(dir_ / "b.html", "b");
    struct Case {
        const char* run;
        std::string args;
        std::string path;
        int status;
        int requests;
        std::vector<std::string> told;  // the waits told, as "RETRY/RETRIES"
    };
    const Case cases[] = {
        {"stdout", "--stdout", "/busy-stdout", 0, 3, {"1/3", "2/3"}},
        {"folder", "-o out", "/busy-folder", 0, 3, {"1/3", "2/3"}},
        // Fetched on a worker thread beside a local file.
        {"workers", "-j 2 -o out ../b.html", "/busy-workers", 0, 3, {"1/3", "2/3"}},
        {"quiet", "-q --stdout", "/busy-quiet", 0, 3, {}},
        {"quietfolder", "-q -o out", "/busy-quietfolder", 0, 3, {}},
        {"links", "--links", "/busy-links", 0, 3, {}},
        {"one", "--retries=1 --stdout", "/busy-one", 1, 2, {"1/1"}},
        {"off", "--retries=0 --stdout", "/busy-off", 1, 1, {}},
        {"missing", "--stdout", "/missing", 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        const Result r = Run(c.run, c.args + " " + server.Url(c.path));
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string told;
        for (const std::string& retry : c.told) {
            told += "qoril-html2txt-cli: retrying " + server.Url(c.path) + " in 0 s (" + retry +
                    "): HTTP 503 Service Unavailable\n";
        }
        // The lines come first, in order, before any other message.
        EXPECT_EQ(r.err.substr(0, told.size()), told) << r.err;
        EXPECT_EQ(r.err.find("retrying", told.size()), std::string::npos) << r.err;
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(asked[c.path], c.requests);
    }
}

// The reason on standard error says what went wrong, and the next source
// is still converted.
TEST_F(CliFetchTest, ReasonsSayWhatHappened) {
    RawServer server([](const RawRequest& request) {
        RawReply reply;
        reply.close = true;
        if (request.Target() == "/hello") {
            reply.bytes = "hello";
        } else if (request.Target() == "/missing") {
            reply.bytes = HttpReply(404, {}, "gone", "Not Found");
        } else if (request.Target() == "/bigheader") {
            // One header line past libcurl's limit of 100 KiB.
            reply.bytes = HttpReply(200, {"X-Big: " + std::string(150 * 1024, 'a')}, "ok");
        } else if (request.Target() == "/busy") {
            reply.bytes = HttpReply(503, {}, "busy", "");  // no phrase: the standard one
        } else {
            reply.bytes = HttpReply(200, {"Content-Encoding: br"}, "\x1b\x02");
        }
        return reply;
    });
    WriteFile(dir_ / "b.html", "b");
    struct Case {
        const char* run;
        std::string source;  // as the shell gets it; --web makes it a web address
        std::string reason;  // as the message shows it
    };
    const Case cases[] = {
        {"mailto", "--web mailto:a@example.com", "mailto:a@example.com: not a web address"},
        {"blank", "'http://exa mple.com/'", "http://exa mple.com/: the address cannot be parsed"},
        {"nohost", "http://", "http://: the address cannot be parsed"},
        {"hello", server.Url("/hello"), server.Url("/hello") + ": the reply is not HTTP"},
        {"br", server.Url("/br"), server.Url("/br") + ": unsupported content coding"},
        {"missing", server.Url("/missing"), server.Url("/missing") + ": HTTP 404 Not Found"},
        {"bigheader", server.Url("/bigheader"),
         server.Url("/bigheader") + ": the server's response headers are too large"},
        {"busy", "--retries=0 " + server.Url("/busy"),
         server.Url("/busy") + ": HTTP 503 Service Unavailable"},
        {"ftp", "ftp://x/y", "ftp://x/y: not a web address"},
        {"mailtobare", "mailto:a@b", "mailto:a@b: not a web address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        const bool allWeb = c.source.rfind("--web", 0) == 0;
        const Result r = Run(c.run, "-o out " + c.source + (allWeb ? "" : " ../b.html"));
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.err, "qoril-html2txt-cli: " + c.reason + "\n")) << r.err;
        if (!allWeb) {
            EXPECT_EQ(ReadFile(dir_ / c.run / "out" / "b.txt"), "b");
        }
    }
}

// A 400 MB page under a 300 MB memory limit: its body streams through the
// chain as it arrives and is never held, whichever way the program runs.
// (AddressSanitizer reserves far more address space than any such limit.)
TEST_F(CliFetchTest, APageLargerThanMemoryStreamsThrough) {
#ifdef QORIL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
    // Ten bytes each, so that no 100000-byte slice cuts a tag in two.
    const std::string start = "<p>big<bb>";
    constexpr std::size_t kFillerBytes = std::size_t{400} << 20;
    RawServer server([&](const RawRequest& request) {
        RawReply reply;
        if (request.Target() == "/small.html") {
            reply.bytes = HttpReply(200, {}, "<p>small");
            return reply;
        }
        reply.bytes =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(start.size() + kFillerBytes) +
            "\r\n\r\n" + start;
        reply.endlessBytes = kFillerBytes;
        reply.filler = "<bbb></bb>";  // tags that leave no text
        reply.close = true;
        return reply;
    });
    WriteFile(dir_ / "b.html", "<p>b");
    const std::string big = server.Url("/big.html");
    const std::string small = server.Url("/small.html");
    const std::string bigName = "big.txt";
    const std::string smallName = "small.txt";
    struct Case {
        const char* run;
        std::string args;
    };
    const Case cases[] = {
        {"stdout", "--stdout " + big + " " + small},
        {"one-at-a-time", "-j 1 -o out " + big + " ../b.html " + small},
        {"workers", "-j 2 -o out " + big + " ../b.html " + small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        const Result r = Run(c.run, c.args, "ulimit -v 307200 &&");
        EXPECT_EQ(r.status, 0) << r.err;
        if (c.args.rfind("--stdout", 0) == 0) {
            EXPECT_EQ(r.out, "big\r\nsmall\r\n");
        } else {
            EXPECT_EQ(ReadFile(dir_ / c.run / "out" / bigName), "big");
            EXPECT_EQ(ReadFile(dir_ / c.run / "out" / "b.txt"), "b");
            EXPECT_EQ(ReadFile(dir_ / c.run / "out" / smallName), "small");
        }
    }
}

}  // namespace
