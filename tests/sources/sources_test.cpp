// The sources library without a window: output names, the order of paths,
// reading and writing files, and the look-ahead of the run's pipeline
// against a real server on 127.0.0.1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "run/pipeline.h"
#include "run/run_plan.h"
#include "sources/chain.h"
#include "sources/local_reading.h"
#include "sources/retry.h"
#include "sources/source.h"
#include "support/collected.h"
#include "support/files.h"
#include "support/raw_server.h"

namespace {

namespace fs = std::filesystem;
using qoril::sources::Source;
using qoril::sources::SourceKind;

using qoril::testing::TempDir;

// One case for DeriveOutputName: the entry's item text, whether the entry is a local file, and the
// name the output should get.
struct NameCase {
    const char* itemText;
    bool local;
    const char* wanted;
};

// Local entries lose only their last extension ("a.b.c" gives "a.b"), while web entries keep
// theirs. As a worked case, "第13章 决战 : 光明顶.html" loses ".html", and the ":" with its blanks
// becomes one blank, giving "第13章 决战 光明顶". A name that ends up empty becomes "未命名".
TEST(OutputNameTest, FollowsTheItemText) {
    const NameCase cases[] = {
        {"报告.2011.html", true, "报告.2011"},
        {"readme", true, "readme"},
        {".html", true, "未命名"},  // never a hidden ".txt"
        {".profile.html", true, "profile"},
        {"..\\..\\etc.html", true, "etc"},
        {"a.b.c", true, "a.b"},
        {"a:b|c.html", true, "a b c"},
        {"http://host/a/b.htm", false, "http host a b.htm"},
        {"下一页 >>", false, "下一页"},
        // An illegal character and the blanks around it become one blank;
        // blanks of the name's own stay, but not at its edges.
        {"第13章 决战 : 光明顶.html", true, "第13章 决战 光明顶"},
        {"第13章 决战:光明顶", false, "第13章 决战 光明顶"},
        {"a / | b", false, "a b"},
        {"a  b.html", true, "a  b"},
        {" . x .html", true, "x"},
        {"| 第1章 |", false, "第1章"},
        {"", false, "未命名"},
        {"x.html", false, "x.html"},  // a web entry keeps its "."
        {"\\/:*?\"<>|", false, "未命名"},
        // UTF-8 characters whose bytes lie near the illegal ones stay whole.
        {"\xE4\xBD\x9C\xE2\x80\x9C.html", true, "\xE4\xBD\x9C\xE2\x80\x9C"},
    };
    // The local flag goes into the failure message, because the same text can give different names
    // depending on it.
    for (const NameCase& c : cases) {
        EXPECT_EQ(qoril::sources::DeriveOutputName(c.itemText, c.local), c.wanted)
            << "item text [" << c.itemText << "] local " << c.local;
    }
}

// The limit lies at 255 bytes: 251 x's plus ".txt" make 255 and pass, and one more byte is refused
// as too long.
TEST(OutputNameTest, NamesTheFileSystemRefuses) {
    using qoril::sources::NameFault;
    EXPECT_EQ(qoril::sources::CheckFileName("a b.txt"), NameFault::kNone);
    EXPECT_EQ(qoril::sources::CheckFileName("a\nb.txt"), NameFault::kControlCharacter);
    // 0x7F counts as a control character, as newline and the other bytes below 0x20 do.
    EXPECT_EQ(qoril::sources::CheckFileName("a\x7F.txt"), NameFault::kControlCharacter);
    EXPECT_EQ(qoril::sources::CheckFileName(std::string(251, 'x') + ".txt"), NameFault::kNone);
    EXPECT_EQ(qoril::sources::CheckFileName(std::string(252, 'x') + ".txt"), NameFault::kTooLong);
}

// One case for SortPaths: the paths as given and the order wanted.
struct SortCase {
    std::vector<std::string> paths;
    std::vector<std::string> wanted;
};

// Bytes compare one by one with no number values, unlike the file manager order. So "A" (0x41)
// comes before "a" (0x61), "p10" comes before "p2" because '1' is less than '2', and "x.htm" comes
// before "x.html" as its prefix.
TEST(SortPathsTest, OrdersByCodePageBytes) {
    const SortCase cases[] = {
        {{"/d/b.htm", "/d/A.html", "/d/a.html"}, {"/d/A.html", "/d/a.html", "/d/b.htm"}},
        {{"/d/x.html", "/d/x.htm"}, {"/d/x.htm", "/d/x.html"}},
        {{"/d/p2.html", "/d/p10.html"}, {"/d/p10.html", "/d/p2.html"}},
        // 新 is D0 C2 and 中 is D6 D0 in code page 936, so 新 comes first,
        // although its UTF-8 bytes (E6 96 B0) sort after 中's (E4 B8 AD).
        {{"/d/中.html", "/d/新.html", "/d/z.html"}, {"/d/z.html", "/d/新.html", "/d/中.html"}},
        // Characters the code page lacks compare equal there ("?"); the
        // native bytes decide.
        {{"/d/\xE0\xB8\x82.html", "/d/\xE0\xB8\x81.html"},
         {"/d/\xE0\xB8\x81.html", "/d/\xE0\xB8\x82.html"}},
        {{}, {}},
    };
    for (const SortCase& c : cases) {
        // A copy is needed because SortPaths sorts in place and the cases are const.
        std::vector<std::string> paths = c.paths;
        qoril::sources::SortPaths(paths);
        EXPECT_EQ(paths, c.wanted);
    }
}

// A local source read whole through ReadLocalSource.
std::string ReadLocalFile(const std::string& path, qoril::sources::SourceFault* fault) {
    std::string bytes;
    *fault = qoril::sources::ReadLocalSource(path, {}, [&](std::string_view block) {
        bytes.append(block);
        // Returning kMore asks for every further block, so the whole source is gathered.
        return qoril::sources::TakeNext::kMore;
    });
    return bytes;
}

TEST(ReadLocalFileTest, ReadsFilesAndNamesWhatFails) {
    TempDir dir;
    using Fault = qoril::sources::SourceFault;
    Fault fault;
    // The embedded NUL shows that bytes are kept by length: a read that stopped at NUL would
    // return only "x".
    EXPECT_EQ(ReadLocalFile(dir.File("a.html", std::string("x\0y", 3)), &fault),
              std::string("x\0y", 3));
    // A SourceFault tests false when nothing failed.
    EXPECT_FALSE(fault);
    // A failed read returns no bytes and records the errno of the failure, here ENOENT for a path
    // that does not exist.
    EXPECT_EQ(ReadLocalFile((dir.Path() / "missing").string(), &fault), "");
    EXPECT_EQ(fault.kind, Fault::kCannotRead);
    EXPECT_EQ(fault.error, ENOENT);
    // A folder opens but cannot be read as a source, so the fault carries EISDIR.
    EXPECT_EQ(ReadLocalFile(dir.Path().string(), &fault), "");
    EXPECT_EQ(fault.error, EISDIR);
    EXPECT_EQ(ReadLocalFile("", &fault), "");
    EXPECT_EQ(fault.kind, Fault::kCannotRead);
}

TEST(ReadLocalFileTest, FifoIsReadToItsEnd) {
    TempDir dir;
    const std::string fifo = (dir.Path() / "pipe.html").string();
    // The test needs a real fifo, whose reads can return before the writer has written anything.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a fifo for writing waits until a reader opens it, so the writer runs on its own
    // thread.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // At 200000 bytes the write exceeds a pipe's default buffer on Linux, so the reader has to
        // keep reading until the writer closes.
        const std::string bytes(200000, 'f');
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    });
    // The reader may open before the writer; the read waits for the data.
    qoril::sources::SourceFault fault;
    std::string got;
    // An empty read is retried up to 100 times, 10 ms apart, which gives the writer about a second
    // to start.
    for (int attempt = 0; attempt < 100 && got.empty(); ++attempt) {
        got = ReadLocalFile(fifo, &fault);
        if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The join comes before the checks so the writer's own ASSERT has run.
    writer.join();
    EXPECT_EQ(got.size(), 200000u);
    EXPECT_FALSE(fault);
}

// Texts come in the form of their encoding: GBK and UTF-8 are written as
// they are, GB18030 is encoded from UTF-8 and keeps every character.
TEST(EncodeTextTest, EachEncodingFromTheFormItsTextsComeIn) {
    using qoril::sources::TextEncoding;
    const std::string zhongwen = "\xD6\xD0\xCE\xC4\r\n";
    // GBK output takes the GBK bytes unchanged, as UTF-8 output does with UTF-8 text.
    EXPECT_EQ(qoril::sources::EncodeText(zhongwen, TextEncoding::kGbk), zhongwen);
    EXPECT_EQ(qoril::sources::EncodeText("中文 😀\r\n", TextEncoding::kUtf8), "中文 😀\r\n");
    // 中文, the euro sign (A2 E3, never the GBK byte 80) and U+1F600.
    EXPECT_EQ(qoril::sources::EncodeText("中文€😀", TextEncoding::kGb18030),
              "\xD6\xD0\xCE\xC4\xA2\xE3\x94\x39\xFC\x36");
    // FormOf names the form texts arrive in for each encoding: GB18030 output is fed UTF-8 text,
    // so that characters GBK lacks survive.
    EXPECT_EQ(qoril::sources::FormOf(TextEncoding::kGbk), qoril::decode::TextForm::kGbk);
    EXPECT_EQ(qoril::sources::FormOf(TextEncoding::kGb18030), qoril::decode::TextForm::kUtf8);
}

// A folder counts only if it exists and is a folder. A missing path, a regular file and the empty
// string are each refused.
TEST(UsableFolderTest, OnlyWritableFolders) {
    TempDir dir;
    EXPECT_TRUE(qoril::sources::IsUsableFolder(dir.Path().string()));
    EXPECT_FALSE(qoril::sources::IsUsableFolder((dir.Path() / "missing").string()));
    EXPECT_FALSE(qoril::sources::IsUsableFolder(dir.File("f", "x")));
    EXPECT_FALSE(qoril::sources::IsUsableFolder(""));
}

// What a run got for one entry: the converted text and the fault Take reported.
struct Taken {
    std::string text;
    qoril::sources::SourceFault fault;
};

// Takes every entry in order, as a run does, with the given ticks.
std::vector<Taken> TakeAll(const qoril::sources::SourceList& list,
                           qoril::sources::PipelineOptions options,
                           const std::vector<bool>& ticks) {
    const int count = static_cast<int>(list.size());
    // The collector's maker becomes the pipeline's output, so each entry's text can be read back
    // by its index.
    qoril::testing::CollectedTexts texts(list.size());
    options.output = texts.Maker();
    qoril::sources::Pipeline pipeline(list, options);
    std::vector<Taken> results(list.size());
    auto ticked = [&](int i) { return ticks[static_cast<std::size_t>(i)]; };
    for (int i = 0; i < count; ++i) {
        // Prefetch is called for every index, ticked or not, before that entry starts. Unticked
        // entries are then skipped and keep an empty Taken.
        pipeline.Prefetch(i, ticked);
        if (!ticked(i)) continue;
        // Start hands back the entry's done signal, and Take is called only after waiting on it,
        // for at most 30 seconds.
        qoril::wait::WorkerDone& done = pipeline.Start(i);
        done.WaitFor(std::chrono::seconds(30));
        results[static_cast<std::size_t>(i)].fault = pipeline.Take(i).fault;
        results[static_cast<std::size_t>(i)].text = texts.Text(i);
    }
    return results;
}

TEST(PipelineTest, ResultsMatchOneAtATime) {
    TempDir dir;
    qoril::testing::RawServer server([](const qoril::testing::RawRequest& request) {
        qoril::testing::RawReply reply;
        reply.bytes = qoril::testing::HttpReply(200, {}, "<p>" + request.Target() + "</p>");
        reply.delay = std::chrono::milliseconds(5);
        return reply;
    });
    qoril::sources::SourceList list;
    std::vector<bool> ticks;
    for (int i = 0; i < 40; ++i) {
        const std::string number = std::to_string(i);
        // Every third entry is a page on the local server, and the rest are local files.
        if (i % 3 == 0) {
            list.push_back({SourceKind::kWebPage, server.Url(std::string("/").append(number))});
        } else {
            list.push_back(
                {SourceKind::kLocalFile,
                 dir.File(number + ".html", std::string("<b>").append(number) + "</b>")});
        }
        // Entries 3, 10, 17, 24, 31 and 38 are left unticked, to check that skipped entries do not
        // shift the results of the others.
        ticks.push_back(i % 7 != 3);
    }
    // A missing file at the end checks that faults match between the runs as well as texts.
    list.push_back({SourceKind::kLocalFile, (dir.Path() / "missing.html").string()});
    ticks.push_back(true);
    const int count = static_cast<int>(list.size());
    qoril::sources::PipelineOptions one;
    // One thread with a look-ahead of one of each kind gives the reference results, one at a time.
    one.workers.threads = one.workers.maxWebAhead = one.workers.maxLocalAhead = 1;
    const auto wanted = TakeAll(list, one, ticks);
    const auto got = TakeAll(list, {}, ticks);
    for (int i = 0; i < count; ++i) {
        const auto& w = wanted[static_cast<std::size_t>(i)];
        const auto& g = got[static_cast<std::size_t>(i)];
        EXPECT_EQ(g.text, w.text) << "entry " << i;
        EXPECT_EQ(g.fault.kind, w.fault.kind) << "entry " << i;
    }
    // The page for "/0" is "<p>/0</p>", and its paragraph ends with a blank line. File 1 holds
    // "<b>1</b>", which gives just "1".
    EXPECT_EQ(wanted[0].text, "/0\r\n\r\n");
    EXPECT_EQ(wanted[1].text, "1");
    EXPECT_EQ(wanted.back().fault.kind, qoril::sources::SourceFault::kCannotRead);
}

TEST(FetchWithRetriesTest, WebSourcesGoThroughTheGivenFetcher) {
    using qoril::sources::FetchSettings;
    using qoril::sources::SourceFault;
    using qoril::web::Failure;
    struct Case {
        const char* name;
        bool hasFetcher;
        Failure reported;  // what the fetcher says
        std::string bytes;
        SourceFault::Kind kind;
        Failure web;
    };
    const Case cases[] = {
        {"fetched", true, Failure::kNone, "<p>page</p>", SourceFault::kNone, Failure::kNone},
        {"an error page stays", true, Failure::kHttpError, "gone", SourceFault::kNotFetched,
         Failure::kHttpError},
        {"no fetcher", false, Failure::kNone, "", SourceFault::kNotFetched, Failure::kOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // The timeout of 7 is checked inside the fetcher, to show the settings reach it.
        FetchSettings settings{.timeoutSeconds = 7};
        // The fetcher is cleared explicitly so the no-fetcher case has none.
        settings.fetcher = nullptr;
        if (c.hasFetcher) {
            settings.fetcher = [&](const std::string& url, const FetchSettings& given,
                                   Failure* failure, std::string*) {
                asked.push_back(url);
                EXPECT_EQ(given.timeoutSeconds, 7);
                EXPECT_NE(given.wait, nullptr);  // a wait of the fetch's own
                *failure = c.reported;
                return c.bytes;
            };
        }
        SourceFault fault;
        // The fetcher's bytes come back even with an HTTP error. Without a fetcher the result is
        // empty, with kNotFetched and a web failure of kOther.
        EXPECT_EQ(qoril::sources::FetchWithRetries("http://a.test/", settings, &fault), c.bytes);
        EXPECT_EQ(fault.kind, c.kind);
        EXPECT_EQ(fault.web, c.web);
        // An HTTP error is asked for exactly once, and with no fetcher nothing is asked.
        EXPECT_EQ(asked, c.hasFetcher ? std::vector<std::string>{"http://a.test/"}
                                      : std::vector<std::string>{});
    }
}

TEST(PipelineTest, WebEntriesGoThroughItsFetcherWithItsWait) {
    qoril::sources::PipelineOptions options;
    // With no threads the work runs inside Start, so its done signal is already set when Start
    // returns.
    options.workers.threads = 0;
    qoril::wait::WorkerWait* seen = nullptr;
    options.workers.fetcher = [&](const std::string& url,
                                  const qoril::sources::FetchSettings& given, qoril::web::Failure*,
                                  std::string*) {
        seen = given.wait;
        // The converted text of "<b>url</b>" is the URL alone, which shows the fetcher's bytes
        // were used.
        return "<b>" + url + "</b>";
    };
    qoril::testing::CollectedTexts texts(1);
    options.output = texts.Maker();
    qoril::sources::Pipeline pipeline({{SourceKind::kWebPage, "http://b.test/x"}}, options);
    EXPECT_TRUE(pipeline.Start(0).IsSignalled());
    const qoril::sources::EntryResult result = pipeline.Take(0);
    EXPECT_EQ(texts.Text(0), "http://b.test/x");
    EXPECT_FALSE(result.fault);
    EXPECT_NE(seen, nullptr);  // the pipeline's own, which its end cancels
}

TEST(PipelineTest, EndingWhileAFetchHangsReturnsPromptly) {
    qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
        qoril::testing::RawReply reply;
        // The server never replies, so any fetch stays in flight until it is cancelled.
        reply.hang = true;
        return reply;
    });
    const auto start = std::chrono::steady_clock::now();
    {
        qoril::testing::CollectedTexts texts(2);
        qoril::sources::PipelineOptions options;
        options.output = texts.Maker();
        qoril::sources::Pipeline pipeline(
            {{SourceKind::kWebPage, server.Url("/a")}, {SourceKind::kWebPage, server.Url("/b")}},
            options);
        // With every entry ticked, the look-ahead starts fetching both pages.
        pipeline.Prefetch(0, [](int) { return true; });
        // The pause lets the fetches reach the hanging server before the pipeline ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Well below the 90-second quiet spell of a request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
