// The command line as a real process where a text could be lost or wrong:
// a retry whose answer has no body, a full temporary folder, a FIFO whose
// writer comes late or never, redirects and <base> under --links, a kill
// in the middle of a run and a tight address-space limit. Pages come from
// a server on 127.0.0.1, files from real temporary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_run.h"
#include "support/files.h"
#include "support/raw_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qoril::testing::Has;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;
using qoril::testing::ReadFile;
using qoril::testing::WriteFile;
using Result = qoril::testing::ProcessResult;

class CliNothingLostTest : public qoril::testing::CliTestBase {
  protected:
    // Runs `command`, in which PROGRAM stands for the command line, in the
    // test's folder; the locale is C.
    Result Run(const std::string& command) {
        const std::size_t at = command.find("PROGRAM");
        const std::string line =
            command.substr(0, at) + qoril::testing::CliCommand(dir_) + command.substr(at + 7);
        return qoril::testing::RunInFolder(dir_, line);
    }

    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The first attempt at a page announces 4000 bytes and breaks off after
// 1500; the second answers with no body at all. The page's text is that of
// the second answer (empty), never the first one's cut text.
class EmptyRetryServer {
  public:
    EmptyRetryServer()
        : server_([this](const RawRequest& request) {
              int attempt = 0;
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  attempt = ++asked_[request.Target()];
              }
              RawReply reply;
              if (request.Target() == "/other") {
                  reply.bytes = HttpReply(200, {}, "<p>other</p>");
              } else if (attempt == 1) {
                  reply.bytes =
                      "HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n<p>" + std::string(1497, 'C');
                  reply.close = true;
              } else if (request.Target() == "/no-content") {
                  reply.bytes = "HTTP/1.1 204 No Content\r\n\r\n";
              } else {
                  reply.bytes = HttpReply(200, {}, "");
              }
              return reply;
          }) {}
    std::string Url(const std::string& path) const { return server_.Url(path); }

  private:
    std::mutex mutex_;
    std::map<std::string, int> asked_;
    RawServer server_;
};

TEST_F(CliNothingLostTest, ARetryWithAnEmptyAnswerReplacesTheBrokenAttempt) {
    const struct {
        const char* path;
        const char* how;  // "stdout", "folder" or "merge"
    } cases[] = {
        {"/empty", "stdout"},      {"/empty", "folder"},      {"/empty", "merge"},
        {"/no-content", "stdout"}, {"/no-content", "folder"}, {"/no-content", "merge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.how);
        EmptyRetryServer server;  // a new one each time: the first attempt breaks again
        const std::string page = server.Url(c.path);
        const std::string other = server.Url("/other");
        fs::remove_all(dir_ / "out");
        const std::string how = c.how;
        const std::string options = how == "stdout"   ? ""
                                    : how == "folder" ? "-o out "
                                                      : "-o out --merge all ";
        const Result r = Run("PROGRAM --retries 1 " + options + page + " " + other);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string all = r.out;
        if (how != "stdout") {
            for (const std::string& name : Names(dir_ / "out"))
                all += ReadFile(dir_ / "out" / name);
        }
        EXPECT_FALSE(Has(all, "CCC")) << "the broken attempt's text was kept";
        if (how == "stdout") {
            EXPECT_EQ(r.out, "\r\nother\r\n\r\n\r\n");
        } else if (how == "merge") {
            EXPECT_EQ(ReadFile(dir_ / "out" / "all.txt"), "\r\nother\r\n\r\n\r\n");
        }
    }
}

// A page whose text outgrows a full temporary folder fails alone: the
// pages after it are printed whole and exactly, with nothing of it.
TEST_F(CliNothingLostTest, AFullTemporaryFolderFailsOnlyThePageThatFilledIt) {
    // A small tmpfs in a mount namespace of the run's own.
    if (std::system("unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs /mnt' 2>/dev/null") != 0) {
        GTEST_SKIP() << "this machine cannot mount a small tmpfs in a namespace of its own";
    }
    const std::size_t bigBytes = (std::size_t{34} << 20);  // past the 28 MiB kept in memory
    RawServer server([&](const RawRequest& request) {
        RawReply reply;
        if (request.Target() == "/big") {
            reply.bytes =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bigBytes) + "\r\n\r\n";
            reply.endlessBytes = bigBytes;
            reply.filler = "abcdefghijklmnopqrstuvwxyz";
        } else {
            reply.bytes = HttpReply(200, {}, "<p>small " + request.Target() + "</p>");
        }
        return reply;
    });
    fs::create_directories(dir_ / "tmp");
    // The folder is full but for 24 KiB (6 pages of 256) when the run
    // starts: the big page's first write into it fails part way.
    const Result r =
        Run("unshare -rm sh -c 'mount -t tmpfs -o size=1m tmpfs \"$0\" && "
            "head -c 1024000 /dev/zero >\"$0/fill\" && "
            "TMPDIR=\"$0\" exec \"$@\"' \"" +
            (dir_ / "tmp").string() + "\" PROGRAM " + server.Url("/big") + " " + server.Url("/a") +
            " " + server.Url("/b"));
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, server.Url("/big") + ": cannot keep its text")) << r.err;
    EXPECT_TRUE(Has(r.err, "No space left on device")) << r.err;
    EXPECT_FALSE(Has(r.err, server.Url("/a"))) << r.err;
    EXPECT_EQ(r.out, "small /a\r\n\r\n\r\nsmall /b\r\n\r\n\r\n");
}

// A FIFO is waited for as cat waits for it: a writer that comes a moment
// later gives the whole page, one that never comes fails the source after
// the time-out, with a reason.
TEST_F(CliNothingLostTest, AFifoWaitsForItsWriterWithinTheTimeOut) {
    const struct {
        const char* name;
        bool writer;
        bool folder;
    } cases[] = {
        {"late-stdout", true, false},
        {"late-folder", true, true},
        {"none-stdout", false, false},
        {"none-folder", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path fifo = dir_ / (std::string(c.name) + ".html");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer;
        if (c.writer) {
            writer = std::thread([fifo] {
                std::this_thread::sleep_for(1s);
                WriteFile(fifo, "<p>from a late writer</p>");
            });
        }
        fs::remove_all(dir_ / "out");
        const Result r = Run(std::string("PROGRAM --timeout ") + (c.writer ? "5 " : "1 ") +
                             (c.folder ? "-o out " : "") + fifo.filename().string());
        if (writer.joinable()) writer.join();
        const std::string text =
            c.folder ? ReadFile(dir_ / "out" / (std::string(c.name) + ".txt")) : r.out;
        if (c.writer) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(text, "from a late writer\r\n\r\n");
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Has(r.err, fifo.filename().string() + ": no writer came")) << r.err;
            EXPECT_EQ(text, "");
        }
    }
}

// Links are resolved against the address a redirect led to, and against
// the page's <base href>.
TEST_F(CliNothingLostTest, LinksAreResolvedAgainstTheFinalAddressAndTheBase) {
    RawServer server([](const RawRequest& request) {
        RawReply reply;
        const std::string target = request.Target();
        if (target == "/docs") {
            reply.bytes = HttpReply(301, {"Location: /docs/"}, "");
        } else if (target == "/docs/") {
            reply.bytes = HttpReply(200, {}, "<a href=\"intro.html\">Intro</a>");
        } else if (target == "/based") {
            reply.bytes = HttpReply(301, {"Location: /deep/page"}, "");
        } else {
            reply.bytes = HttpReply(200, {},
                                    "<head><BASE target=_top><base HREF='../other/'></head>"
                                    "<a href=\"x.html\">X</a><a href=\"/abs\">A</a>");
        }
        return reply;
    });
    const Result r = Run("PROGRAM --links " + server.Url("/docs") + " " + server.Url("/based"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "link\t0\t" + server.Url("/docs/intro.html") + "\tIntro\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "link\t0\t" + server.Url("/other/x.html") + "\tX\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "link\t0\t" + server.Url("/abs") + "\tA\n")) << r.out;
}

// A process killed with SIGKILL in the middle of writing a text leaves no
// file behind, and the earlier text under the name whole. A later run
// removes the hidden files of processes that are gone, not of live ones.
TEST_F(CliNothingLostTest, AKilledRunLeavesNoTemporaryFile) {
    fs::create_directories(dir_ / "out");
    WriteFile(dir_ / "out" / "page.txt", "earlier");
    const fs::path fifo = dir_ / "page.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::string program = QORIL_CLI;
    const std::string out = (dir_ / "out").string();
    const std::string source = fifo.string();
    char* argv[] = {const_cast<char*>(program.c_str()),
                    const_cast<char*>("-q"),
                    const_cast<char*>("-o"),
                    const_cast<char*>(out.c_str()),
                    const_cast<char*>(source.c_str()),
                    nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);
    // The output is open before the source is: once the writer's open
    // returns, the text is being written.
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string half = "<p>" + std::string(100000, 'h');
    ASSERT_EQ(::write(writer, half.data(), half.size()), static_cast<ssize_t>(half.size()));
    std::this_thread::sleep_for(300ms);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(writer);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Names(dir_ / "out"), std::vector<std::string>{"page.txt"});
    EXPECT_EQ(ReadFile(dir_ / "out" / "page.txt"), "earlier");

    // Hidden files as a file system without unnamed files leaves them, all
    // last written an hour ago: one that nothing holds, and one that this
    // test holds locked as a live writer does (in whatever PID namespace:
    // its PID is of a process that is gone).
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".qoril-tmp-" + std::to_string(gone) + "-0";
    const std::string live = ".qoril-tmp-" + std::to_string(gone) + "-1";
    WriteFile(dir_ / "out" / stale, "stale");
    WriteFile(dir_ / "out" / live, "live");
    const int held = ::open((dir_ / "out" / live).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    const timespec anHourAgo{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    for (const std::string& name : {stale, live})
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "out" / name).c_str(), times, 0), 0);
    WriteFile(dir_ / "a.html", "<p>a</p>");
    const Result r = Run("PROGRAM -o out a.html");
    ::close(held);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names(dir_ / "out"), (std::vector<std::string>{live, "a.txt", "page.txt"}));
}

// A tiny page goes to standard output under an address-space limit that
// a file run stays within: the memory kept for a text grows with it.
TEST_F(CliNothingLostTest, ATinyPageNeedsLittleMemoryOnStandardOutput) {
#ifdef QORIL_TEST_SANITIZED
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
    RawServer server([](const RawRequest&) {
        RawReply reply;
        reply.bytes = HttpReply(200, {}, "<p>twenty-seven bytes!</p>");
        return reply;
    });
    const std::string url = server.Url("/tiny");
    const Result toStdout = Run("ulimit -v 100000 && PROGRAM " + url);
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, "twenty-seven bytes!\r\n\r\n");
    const Result toFolder = Run("ulimit -v 100000 && PROGRAM -o out " + url);
    EXPECT_EQ(toFolder.status, 0) << toFolder.err;
}

// --readable (--style=readable) lays the page out for reading in every
// encoding, to standard output and to files alike; GBK has "?" for what it
// lacks.
TEST_F(CliNothingLostTest, TheReadableStyleInEveryEncoding) {
    WriteFile(dir_ / "r.html",
              "<meta charset=utf-8><h1>标题</h1><p>A<br />B &copy; 😀</p><table><tr><td>姓名<td>"
              "年龄</table>");
    const struct {
        const char* options;
        std::string wanted;
    } cases[] = {
        {"--readable --encoding=utf-8", "标题\r\n\r\nA\r\nB © 😀\r\n\r\n姓名\t年龄\r\n"},
        {"--style=readable --encoding=gbk",
         "\xB1\xEA\xCC\xE2\r\n\r\nA\r\nB ? ?\r\n\r\n\xD0\xD5\xC3\xFB\t\xC4\xEA\xC1\xE4\r\n"},
        {"--style=readable --encoding=gb18030",
         "\xB1\xEA\xCC\xE2\r\n\r\nA\r\nB \x81\x30\x84\x38 \x94\x39\xFC\x36\r\n\r\n"
         "\xD0\xD5\xC3\xFB\t\xC4\xEA\xC1\xE4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const Result toStdout = Run(std::string("PROGRAM ") + c.options + " r.html");
        EXPECT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(toStdout.out, c.wanted);
        fs::remove_all(dir_ / "out");
        const Result toFolder = Run(std::string("PROGRAM ") + c.options + " -o out r.html");
        EXPECT_EQ(toFolder.status, 0) << toFolder.err;
        EXPECT_EQ(ReadFile(dir_ / "out" / "r.txt"), c.wanted);
    }
    const Result bad = Run("PROGRAM --style=pretty r.html");
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Has(bad.err, "unknown style 'pretty'")) << bad.err;
}

// A page with a zero byte (U+0000 in UTF-16): the rules end its text there
// and the program warns where, on standard error, for a file and for
// standard output alike, unless -q; the readable style and --decoded go on
// past it. The status stays 0.
TEST_F(CliNothingLostTest, AZeroByteEndsNoTextSilently) {
    const std::string zero(1, '\0');
    const std::string ascii = "<p>before</p>" + zero + "<p>after</p>";
    auto utf16 = [&](bool bigEndian) {
        std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char c : ascii)
            out += bigEndian ? zero + c : std::string(1, c) + zero;
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;
        int zeroByte;
    } pages[] = {
        {"utf8", "<meta charset=utf-8><p>\xE5\x89\x8D before</p>" + zero + "<p>after</p>", 38},
        {"gbk", "<p>\xC7\xB0 before</p>" + zero + "<p>\xBA\xF3 after</p>", 17},
        {"cp1252", "<meta charset=windows-1252><p>caf\xE9 before</p>" + zero + "<p>after</p>", 46},
        {"utf16le", utf16(false), 29},
        {"utf16be", utf16(true), 29},
    };
    for (const auto& page : pages) {
        const std::string file = std::string(page.name) + ".html";
        WriteFile(dir_ / file, page.bytes);
        const std::string warning = "qoril-html2txt-cli: warning: " + file +
                                    ": the text ends at a zero byte at byte " +
                                    std::to_string(page.zeroByte) + "\n";
        const std::string txt = "out/" + std::string(page.name) + ".txt";
        // The line every call ends with, unless -q.
        const std::string summary = "qoril-html2txt-cli: 1 written, 0 failed\n";
        for (const std::string encoding : {"gbk", "utf-8", "gb18030"}) {
            SCOPED_TRACE(file + " in " + encoding);
            const std::string options = "--encoding " + encoding + " ";
            Result r = Run("PROGRAM " + options + "--stdout " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(Has(r.out, "before") && !Has(r.out, "after")) << r.out;
            EXPECT_EQ(r.err, warning + summary);
            r = Run("PROGRAM " + options + "-o out " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, warning + summary);
            const std::string written = ReadFile(dir_ / txt);
            EXPECT_TRUE(Has(written, "before") && !Has(written, "after")) << written;
            r = Run("PROGRAM -q " + options + "-o out " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "");
            r = Run("PROGRAM --readable " + options + "-o out " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, summary);
            EXPECT_TRUE(Has(ReadFile(dir_ / txt), "after")) << ReadFile(dir_ / txt);
            r = Run("PROGRAM --readable " + options + "--stdout " + file);
            EXPECT_TRUE(Has(r.out, "before") && Has(r.out, "after") && !Has(r.out, zero)) << r.out;
            EXPECT_EQ(r.err, summary);
            r = Run("PROGRAM --decoded " + options + "--stdout " + file);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(Has(r.out, zero + "<p>") && Has(r.out, "after</p>")) << r.out;
            EXPECT_EQ(r.err, summary);
        }
    }
}

}  // namespace
