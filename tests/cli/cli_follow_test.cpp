// Following a table of contents from the command line, run as a real
// process against a small novel site on 127.0.0.1 and against the same
// pages as local files: --follow converts the chapters, and only them, in
// the contents' order; --links=main lists them; and requests to one host
// stay within --per-host and --delay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/book_site.h"
#include "support/cli_run.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using qoril::testing::BookSite;
using qoril::testing::ChapterOpening;
using qoril::testing::Has;
using qoril::testing::kBookChapters;
using Result = qoril::testing::ProcessResult;

class CliFollowTest : public qoril::testing::CliTestBase {
  protected:
    // Runs the program with `args` in a folder of its own under the test's
    // folder, named `run`.
    Result Run(const std::string& run, const std::string& args) {
        const fs::path folder = dir_ / run;
        fs::create_directories(folder);
        return qoril::testing::RunInFolder(folder, qoril::testing::CliCommand(dir_) + " " + args);
    }
};

// Where each chapter's opening words stand in `text` (npos when missing):
// in the contents' order, every one found, when the text holds the book.
std::vector<std::size_t> OpeningPlaces(const std::string& text) {
    std::vector<std::size_t> places;
    for (std::size_t i = 1; i <= kBookChapters.size(); ++i)
        places.push_back(text.find(ChapterOpening(i)));
    return places;
}

void ExpectTheWholeBookInOrder(const std::string& text) {
    const std::vector<std::size_t> places = OpeningPlaces(text);
    for (std::size_t i = 0; i < places.size(); ++i) {
        ASSERT_NE(places[i], std::string::npos) << "chapter " << i + 1 << " missing:\n" << text;
        if (i > 0) {
            EXPECT_LT(places[i - 1], places[i]) << "chapter " << i + 1 << " out of order";
        }
    }
    // The contents page itself is not converted: its name stands only there.
    EXPECT_FALSE(Has(text, "江湖行")) << text;
}

// The book from its contents, in every way a call writes texts: merged into
// one file, to standard output, file by file, a few at once. Only the
// contents and its chapters are fetched: never the menu's, the sidebar's
// or the footer's pages.
TEST_F(CliFollowTest, FollowConvertsTheChaptersInTheirOrder) {
    struct Case {
        const char* name;
        std::string args;
        std::string file;  // the text's file; empty: standard output
    };
    const std::vector<Case> cases = {
        {"merged", "--follow --merge 书名 -o out --encoding=utf-8", "out/书名.txt"},
        {"merged-readable", "--follow --style=readable -j 4 --merge=书名 -o out --encoding=utf-8",
         "out/书名.txt"},
        {"stdout", "--follow --encoding=utf-8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookSite site;
        const Result r = Run(c.name, c.args + " " + site.Url("/book/1/"));
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string text =
            c.file.empty() ? r.out : qoril::testing::ReadFile(dir_ / c.name / c.file);
        ExpectTheWholeBookInOrder(text);
        for (const std::string& target : site.Targets())
            EXPECT_EQ(target.rfind("/book/1/", 0), 0u) << "fetched " << target;
    }
    // File by file, each chapter is named after its link's text.
    BookSite site;
    const Result r = Run("files", "--follow -o out --encoding=utf-8 " + site.Url("/book/1/"));
    EXPECT_EQ(r.status, 0) << r.err;
    for (std::size_t i = 0; i < kBookChapters.size(); ++i) {
        const std::string text =
            qoril::testing::ReadFile(dir_ / "files" / "out" / (kBookChapters[i] + ".txt"));
        EXPECT_TRUE(Has(text, ChapterOpening(i + 1))) << kBookChapters[i];
    }
    std::size_t written = 0;
    for ([[maybe_unused]] const auto& file : fs::directory_iterator(dir_ / "files" / "out"))
        ++written;
    EXPECT_EQ(written, kBookChapters.size());
}

// --links=main lists the page and its chapters, in the columns of --links;
// --links lists the menu's links besides.
TEST_F(CliFollowTest, LinksMainListsOnlyTheChapters) {
    BookSite site;
    const std::string contents = site.Url("/book/1/");
    Result r = Run("main", "--links=main --encoding=utf-8 " + contents);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string wanted = "page\t1\t" + contents + "\t" + contents + "\n";
    for (std::size_t i = 0; i < kBookChapters.size(); ++i) {
        wanted += "link\t0\t" + site.Url("/book/1/" + std::to_string(i + 1) + ".html") + "\t" +
                  kBookChapters[i] + "\n";
    }
    EXPECT_EQ(r.out, wanted);
    r = Run("all", "--links --encoding=utf-8 " + contents);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, site.Url("/about.html"))) << r.out;
}

// A local contents page: its links name the files beside it, wherever the
// call runs from.
TEST_F(CliFollowTest, FollowReadsALocalContentsPage) {
    const fs::path book = dir_ / "book";
    fs::create_directories(book);
    qoril::testing::WriteFile(book / "index.html", qoril::testing::BookContents());
    for (std::size_t i = 1; i <= kBookChapters.size(); ++i)
        qoril::testing::WriteFile(book / (std::to_string(i) + ".html"),
                                  qoril::testing::BookChapter(i));
    const Result r = Run("elsewhere", "--follow --encoding=utf-8 ../book/index.html");
    EXPECT_EQ(r.status, 0) << r.err;
    ExpectTheWholeBookInOrder(r.out);
}

// A page whose main block holds no link says so and fails the call, for
// --follow and --links=main alike; a page that cannot be fetched is named
// with its reason.
TEST_F(CliFollowTest, APageWithoutLinksToFollowFails) {
    BookSite site;
    const struct {
        const char* name;
        std::string args;
        std::string message;
    } cases[] = {
        {"follow", "--follow " + site.Url("/plain.html"),
         "its main block holds no links to follow"},
        {"links", "--links=main " + site.Url("/plain.html"),
         "its main block holds no links to follow"},
        {"unreachable", "--follow --retries=0 http://127.0.0.1:1/", "http://127.0.0.1:1/: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Run(c.name, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    }
}

// Options that cannot go together, and values out of range, are usage
// errors before anything is fetched.
TEST_F(CliFollowTest, UsageErrors) {
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--follow", "--follow needs the address or file of a table of contents"},
        {"--follow -", "--follow cannot take standard input"},
        {"--follow --links http://127.0.0.1:1/", "give one of them"},
        {"--links=all http://127.0.0.1:1/", "unknown value 'all' of --links"},
        {"--per-host=0 x.html", "--per-host needs a whole number from 1 to 16, not '0'"},
        {"--per-host=17 x.html", "not '17'"},
        {"--delay=-1 x.html", "--delay needs a number of seconds from 0 to 3600"},
        {"--delay=1s x.html", "not '1s'"},
        {"--delay=3601 x.html", "not '3601'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run("usage", c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    }
}

// However many workers, no more requests go to one host at once than
// --per-host allows (2 by default); -j still counts across hosts, so two
// host names for 127.0.0.1 are worked side by side.
TEST_F(CliFollowTest, RequestsToOneHostStayWithinTheLimit) {
    const struct {
        const char* name;
        std::string options;
        int limit;
        bool twoHosts;
    } cases[] = {
        {"default", "-j 8", 2, false},
        {"one", "-j 8 --per-host=1", 1, false},
        {"three", "-j 8 --per-host=3", 3, false},
        {"two-hosts", "-j 8", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookSite site(std::chrono::milliseconds(150));
        std::string pages;
        for (int i = 0; i < 8; ++i) {
            const std::string path =
                "/book/1/" + std::to_string(i % 4 + 1) + ".html?" + std::to_string(i);
            pages +=
                " " + (c.twoHosts && i % 2 == 1 ? site.UrlAt("localhost", path) : site.Url(path));
        }
        const Result r = Run(c.name, c.options + " -o out --merge=all" + pages);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_LE(site.MostAtOnceForOneHost(), c.limit);
        EXPECT_EQ(site.Targets().size(), 8u);
    }
}

// --delay spaces the starts of requests to one host by at least its
// seconds, with workers to spare and across the contents and its chapters.
TEST_F(CliFollowTest, DelaySpacesTheStartsOfRequests) {
    const struct {
        const char* name;
        std::string args;
        std::chrono::milliseconds delay;
    } cases[] = {
        {"pages", "-j 4 -o out --delay=0.4", std::chrono::milliseconds(400)},
        {"follow", "--follow --delay=.3", std::chrono::milliseconds(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BookSite site;
        std::string args = c.args;
        if (std::string(c.name) == "follow") {
            args += " " + site.Url("/book/1/");
        } else {
            for (int i = 1; i <= 4; ++i)
                args += " " + site.Url("/book/1/" + std::to_string(i) + ".html");
        }
        const auto began = std::chrono::steady_clock::now();
        const Result r = Run(c.name, args);
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_EQ(r.status, 0) << r.err;
        const auto starts = site.Starts();
        ASSERT_GE(starts.size(), 4u);
        // The program cannot end before its last request started, at least
        // the delay after the one before it, whatever the machine's load.
        EXPECT_GE(took, c.delay * (starts.size() - 1));
        // The server sees each start somewhat after the program makes it,
        // by more on a busy machine: without the delay the starts would
        // come within milliseconds of one another; with it no two come
        // within a quarter of it.
        for (std::size_t i = 1; i < starts.size(); ++i)
            EXPECT_GE(starts[i] - starts[i - 1], c.delay / 4)
                << "between requests " << i << " and " << i + 1;
    }
}

}  // namespace
