// The command line, run as a real process on files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "options.h"
#include "support/cli_run.h"
#include "support/files.h"
#include "support/gzip.h"
#include "support/raw_server.h"

namespace {

namespace fs = std::filesystem;

using qoril::testing::ReadFile;
using qoril::testing::WriteFile;

using Result = qoril::testing::ProcessResult;

class CliTest : public qoril::testing::CliTestBase {
  protected:
    // Runs the program in the test's folder with `args` (already quoted
    // where needed) and optional standard input. The locale is C (GBK on
    // standard output) unless `environment` sets LC_ALL again.
    Result Run(const std::string& args, const std::string& input = "",
               const std::string& environment = "") {
        return qoril::testing::RunInFolder(
            dir_, qoril::testing::CliCommand(dir_, environment) + " " + args, input);
    }
};

const std::string kPage = "<html><head><title>T</title></head><body><p>\xD6\xD0&amp;x</p></body>";
const std::string kText = "\xD6\xD0&x\r\n\r\n";

TEST_F(CliTest, SingleSourceToStandardOutputIsExactlyItsText) {
    WriteFile(dir_ / "a.html", kPage);
    const Result r = Run("--stdout a.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kText);
    EXPECT_EQ(r.out, qoril::convert::ConvertHtmlToText(kPage));
}

TEST_F(CliTest, SeveralSourcesAreJoinedAsAMergedFile) {
    WriteFile(dir_ / "a.html", kPage);
    WriteFile(dir_ / "b.htm", "b<br>c");
    const Result r = Run("--stdout a.html b.htm");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kText + "\r\n" + "b\r\n\r\nc\r\n");
}

TEST_F(CliTest, FilesGoToTheOutputFolderUnderTheirStem) {
    WriteFile(dir_ / "page.one.html", kPage);
    fs::create_directories(dir_ / "out");
    const Result r = Run("-o out page.one.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "out" / "page.one.txt"), kText);
}

TEST_F(CliTest, StandardInputAndEncodings) {
    const std::string utf8Page = "\xEF\xBB\xBF<p>\xE4\xB8\xAD</p>";
    Result r = Run("-", utf8Page);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\xD6\xD0\r\n\r\n");
    r = Run("--encoding utf-8 -", utf8Page);
    EXPECT_EQ(r.out, "\xE4\xB8\xAD\r\n\r\n");
    r = Run("--decoded --encoding=utf-8 -", utf8Page);
    EXPECT_EQ(r.out, "<p>\xE4\xB8\xAD</p>");
    r = Run("--decoded -", utf8Page);
    EXPECT_EQ(r.out, "<p>\xD6\xD0</p>");
}

// What each output encoding keeps of a page that holds characters GBK
// lacks, to standard output and into files alike; --decoded follows the
// same choice. Under a UTF-8 locale standard output is lossless by default.
TEST_F(CliTest, EveryEncodingKeepsWhatItCanHold) {
    WriteFile(dir_ / "u.html",
              "<p>caf\xC3\xA9 \xC3\xB1 \xF0\x9F\x98\x80 \xEA\xB0\x80 \xE2\x82\xAC</p>");
    struct Case {
        const char* options;
        std::string text;
    };
    const Case cases[] = {
        {"--encoding=gbk", "caf\xA8\xA6 ? ? ? \x80"},
        {"--encoding=utf-8", "caf\xC3\xA9 \xC3\xB1 \xF0\x9F\x98\x80 \xEA\xB0\x80 \xE2\x82\xAC"},
        {"--encoding=GB18030",
         "caf\xA8\xA6 \x81\x30\x8A\x39 \x94\x39\xFC\x36 \x82\x37\xCF\x35 \xA2\xE3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Result r = Run(std::string(c.options) + " u.html");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.text + "\r\n\r\n");
        r = Run(std::string(c.options) + " -o out u.html");
        EXPECT_EQ(ReadFile(dir_ / "out" / "u.txt"), c.text + "\r\n\r\n");
        r = Run(std::string(c.options) + " --decoded u.html");
        EXPECT_EQ(r.out, "<p>" + c.text + "</p>");
    }
    const Result r = Run("u.html", "", "LC_ALL=C.UTF-8");
    EXPECT_EQ(r.out, std::string(cases[1].text) + "\r\n\r\n");
}

TEST_F(CliTest, Utf8OutputKeepsCharactersCutBetweenSlices) {
    // A double-byte character straddles the slice boundary.
    std::string page(qoril::convert::kSliceBytes - 1, 'a');
    page +=
        "\xD6\xD0"
        "b";
    WriteFile(dir_ / "big.html", page);
    const Result r = Run("--stdout --encoding utf-8 big.html");
    EXPECT_EQ(r.out, std::string(qoril::convert::kSliceBytes - 1, 'a') +
                         "\xE4\xB8\xAD"
                         "b");
}

TEST_F(CliTest, UnreadableSourceGivesNoTextAMessageAndStatusOne) {
    WriteFile(dir_ / "b.html", "b");
    const Result r = Run("--stdout missing.html b.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "b\r\n");
    EXPECT_NE(r.err.find("qoril-html2txt-cli: missing.html: "), std::string::npos) << r.err;
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const char* const cases[] = {"--bogus a.html",
                                 "--encoding latin1 a.html",
                                 "--encoding",
                                 "--stdout=yes a.html",
                                 "-j 0 a.html",
                                 "-j x a.html",
                                 "-o out - ",
                                 "-o out a.html -",
                                 "--merge m -",
                                 "--stdout -o out a.html",
                                 "--decoded --merge m a.html",
                                 "-o '' a.html",
                                 "--retries 11 a.html",
                                 "--retries=-1 a.html",
                                 "--retries=x a.html",
                                 "--retries"};
    for (const char* args : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("qoril-html2txt-cli: ", 0), 0u) << args << ": " << r.err;
    }
    EXPECT_EQ(Run("--help").status, 0);
    EXPECT_NE(Run("--version").out.find("qoril-html2txt-cli"), std::string::npos);
}

TEST(CliOptionsTest, RetriesFromZeroToTen) {
    const struct {
        std::vector<std::string> args;
        int retries;
    } cases[] = {
        {{"a.html"}, 3},
        {{"--retries=0", "a.html"}, 0},
        {{"--retries", "10", "a.html"}, 10},
    };
    for (const auto& c : cases) {
        const auto parsed = qoril::cli::ParseOptions(c.args, true);
        EXPECT_TRUE(parsed.error.empty()) << parsed.error;
        EXPECT_EQ(parsed.options.retries, c.retries) << c.args.front();
    }
    EXPECT_NE(qoril::cli::UsageText().find("--retries=N"), std::string::npos);
}

TEST(CliOptionsTest, DoubleDashEndsOptions) {
    const auto parsed = qoril::cli::ParseOptions({"--stdout", "--", "--decoded", "-"}, true);
    EXPECT_TRUE(parsed.error.empty());
    EXPECT_EQ(parsed.options.mode, qoril::cli::Mode::kStdout);
    EXPECT_FALSE(parsed.options.decodedOnly);
    EXPECT_EQ(parsed.options.sources, (std::vector<std::string>{"--decoded", "-"}));
}

}  // namespace

namespace {

using qoril::testing::Gzip;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;

std::string Gbk(const std::string& utf8) {
    return qoril::decode::Utf8ToAnsi(utf8);
}

// Serves a GBK page, a UTF-8 page (gzip-encoded), cookies, and a page that
// never comes.
RawReply Site(const RawRequest& request) {
    const std::string target = request.Target();
    if (target == "/gbk.htm") return {HttpReply(200, {}, kPage)};
    if (target == "/utf8.htm") {
        return {HttpReply(200, {"Content-Encoding: gzip"},
                          Gzip("<head><meta charset=\"utf-8\"></head>\xE4\xB8\xAD<br>x"))};
    }
    if (target == "/set") {
        return {HttpReply(200,
                          {"Set-Cookie: keep=1; Expires=Wed, 01 Jan 2070 00:00:00 GMT; Path=/",
                           "Set-Cookie: session=2; Path=/"},
                          "set")};
    }
    if (target == "/show") return {HttpReply(200, {}, "cookies: " + request.Header("Cookie"))};
    RawReply never;
    never.hang = true;
    return never;
}

TEST_F(CliTest, WebPagesAreFetchedDecodedAndConverted) {
    RawServer server(Site);
    const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
    Result r = Run("--stdout " + server.Url("/gbk.htm"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kText);
    // Scheme in capitals; a gzip-encoded UTF-8 page.
    r = Run("--stdout HTTP://" + hostPort + "/utf8.htm");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\xD6\xD0\r\n\r\nx");
    // Without a scheme an address is a file name, unless --web says otherwise.
    r = Run("--stdout " + hostPort + "/gbk.htm");
    EXPECT_EQ(r.status, 1);
    r = Run("--web --stdout " + hostPort + "/gbk.htm");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kText);
}

TEST_F(CliTest, UnfetchablePagesGiveEmptyTextAReasonAndStatusOne) {
    RawServer server(Site);
    Result r = Run("--timeout 1 --retries=0 --stdout " + server.Url("/never"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("qoril-html2txt-cli: " + server.Url("/never") + ": timed out"),
              std::string::npos)
        << r.err;
    int closedPort;
    {
        RawServer gone(Site);
        closedPort = gone.Port();
    }
    r = Run("--retries 0 --stdout http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not connect"), std::string::npos) << r.err;
    EXPECT_EQ(Run("--timeout 0 x").status, 2);
    EXPECT_EQ(Run("--timeout 1.5 x").status, 2);
}

// A page's encoding is decided as a browser decides it: the server's
// charset, then a <meta> declaration in any quoting, in any head (or none),
// then well-formed UTF-8; GBK otherwise. Each page holds "中文内容：你好世界。"
// and, where a declaration must be read, one stray byte that keeps it from
// passing for undeclared UTF-8.
TEST_F(CliTest, PagesAreDecodedAsTheirDeclarationSays) {
    const std::string utf8 =
        "\xE4\xB8\xAD\xE6\x96\x87\xE5\x86\x85\xE5\xAE\xB9\xEF\xBC\x9A"
        "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C\xE3\x80\x82";
    const std::string big5 = "\xA4\xA4\xA4\xE5";  // 中文
    struct Case {
        const char* path;
        std::vector<std::string> headers;
        std::string body;
        std::string text;  // UTF-8
    };
    const Case cases[] = {
        {"/header",
         {"Content-Type: text/html; charset=utf-8"},
         "<p>" + utf8 + "\xFF</p>",
         utf8 + "\xEF\xBF\xBD"},
        {"/quoted-header",
         {"Content-Type: text/html; charset=\"UTF-8\""},
         "<p>" + utf8 + "</p>",
         utf8},
        {"/single-quotes",
         {},
         "<head><meta charset='utf-8'></head><p>" + utf8 + "\xFF</p>",
         utf8 + "\xEF\xBF\xBD"},
        {"/head-lang",
         {},
         "<head lang=\"zh\"><META HTTP-EQUIV=Content-Type CONTENT=\"text/html; "
         "charset=UTF-8\"></head><p>" +
             utf8 + "\xFF</p>",
         utf8 + "\xEF\xBF\xBD"},
        {"/no-head",
         {},
         "<!doctype html><meta charset=utf-8><p>" + utf8 + "\xFF</p>",
         utf8 + "\xEF\xBF\xBD"},
        {"/undeclared", {"Content-Type: text/html"}, "<p>" + utf8 + "</p>", utf8},
        {"/big5",
         {"Content-Type: text/html; charset=big5"},
         "<p>" + big5 + "</p>",
         "\xE4\xB8\xAD\xE6\x96\x87"},
        {"/header-beats-meta",
         {"Content-Type: text/html; charset=gb2312"},
         "<meta charset=utf-8><p>\xD6\xD0\xCE\xC4</p>",
         "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    RawServer server([&cases](const RawRequest& request) {
        for (const Case& c : cases) {
            if (request.Target() == c.path) return RawReply{HttpReply(200, c.headers, c.body)};
        }
        return RawReply{HttpReply(404, {}, "")};
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Result r = Run("--encoding=utf-8 " + server.Url(c.path));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.text + "\r\n\r\n");
        // The same page in GBK: the text GBK can hold, unchanged.
        r = Run("--encoding=gbk " + server.Url(c.path));
        EXPECT_EQ(r.out, Gbk(c.text) + "\r\n\r\n");
    }
}

TEST_F(CliTest, CookiesWithAnExpiryOutliveTheProcess) {
    RawServer server(Site);
    EXPECT_EQ(Run("--stdout " + server.Url("/set")).out, "set");
    const Result r = Run("--stdout " + server.Url("/show"));
    EXPECT_NE(r.out.find("keep=1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("session=2"), std::string::npos) << r.out;
    const fs::path cookies = dir_ / "data" / "qoril-html2txt" / "cookies.txt";
    ASSERT_TRUE(fs::exists(cookies));
    EXPECT_EQ(fs::status(cookies).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

// --- Options as GNU tools take them -----------------------------------------

namespace {

using qoril::cli::Mode;
using qoril::cli::ParseOptions;
using qoril::sources::TextEncoding;

TEST(CliOptionsTest, ValuesAndFlagsInEveryGnuForm) {
    struct Case {
        std::vector<std::string> args;
        std::string outputDir;
        int jobs;
        bool quiet;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {{"-oDIR", "a"}, "DIR", 0, false, {"a"}},
        {{"-o", "DIR", "a"}, "DIR", 0, false, {"a"}},
        {{"--output-dir=DIR", "a"}, "DIR", 0, false, {"a"}},
        {{"--output-dir", "DIR", "a"}, "DIR", 0, false, {"a"}},
        {{"a", "-o", "DIR", "b"}, "DIR", 0, false, {"a", "b"}},
        {{"-qj4", "a"}, ".", 4, true, {"a"}},
        {{"-qj", "4", "a"}, ".", 4, true, {"a"}},
        {{"-qoDIR", "a"}, "DIR", 0, true, {"a"}},
        {{"--jobs=3", "--quiet", "a"}, ".", 3, true, {"a"}},
        {{"--", "-o", "x"}, ".", 0, false, {"-o", "x"}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseOptions(c.args, true);
        const std::string row = ::testing::PrintToString(c.args);
        ASSERT_EQ(parsed.error, "") << row;
        EXPECT_EQ(parsed.options.outputDir, c.outputDir) << row;
        EXPECT_EQ(parsed.options.jobs, c.jobs) << row;
        EXPECT_EQ(parsed.options.quiet, c.quiet) << row;
        EXPECT_EQ(parsed.options.sources, c.sources) << row;
        // Files only where a folder is named; standard output otherwise.
        EXPECT_EQ(parsed.options.mode, c.outputDir == "." ? Mode::kStdout : Mode::kFiles) << row;
    }
    const auto merged = ParseOptions({"--merge=all", "a", "b"}, true);
    EXPECT_EQ(merged.options.mergeName, std::optional<std::string>("all"));
    EXPECT_EQ(merged.options.mode, Mode::kFiles);
}

TEST(CliOptionsTest, EncodingNamesInAnyLetterCase) {
    const std::pair<const char*, std::optional<TextEncoding>> cases[] = {
        {"gbk", TextEncoding::kGbk},    {"GBK", TextEncoding::kGbk},
        {"cp936", TextEncoding::kGbk},  {"CP936", TextEncoding::kGbk},
        {"gb2312", TextEncoding::kGbk}, {"GB18030", TextEncoding::kGb18030},
        {"utf-8", TextEncoding::kUtf8}, {"UTF-8", TextEncoding::kUtf8},
        {"Utf8", TextEncoding::kUtf8},  {"latin1", std::nullopt},
        {"utf-16", std::nullopt},       {"", std::nullopt},
    };
    for (const auto& [name, encoding] : cases) {
        EXPECT_EQ(qoril::cli::EncodingByName(name), encoding) << name;
        const auto parsed = ParseOptions({std::string("--encoding=") + name, "a"}, true);
        EXPECT_EQ(parsed.error.empty(), encoding.has_value()) << name;
    }
}

TEST(CliOptionsTest, StandardInputIsTheSourceUnlessItIsATerminal) {
    const auto piped = ParseOptions({"-q"}, false);
    EXPECT_EQ(piped.error, "");
    EXPECT_EQ(piped.options.sources, std::vector<std::string>{"-"});
    EXPECT_EQ(piped.options.mode, Mode::kStdout);
    EXPECT_EQ(ParseOptions({"-q"}, true).error, "no source given");
    EXPECT_NE(ParseOptions({"-o", "out"}, false).error, "");
}

}  // namespace

// --- The run from a shell ----------------------------------------------------

namespace {

std::string Utf8(const std::string& gbk) {
    return qoril::decode::AnsiToUtf8(gbk);
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadFile(entry.path());
    return files;
}

// Pages are named by their titles, read as the page streams (in its own
// encoding, references decoded, cleaned), else by their address's last
// segment, else by its host; the same title twice gives " (2)".
TEST_F(CliTest, WebPagesAreNamedByTitleElseByAddress) {
    struct Page {
        const char* path;
        std::string body;
        const char* name;  // the file it gives
    };
    const std::vector<Page> pages = {
        {"/gbk/1.htm", Gbk("<meta charset=gbk><title>第一章　风起 &amp; 云涌</title><p>一"),
         "第一章　风起 & 云涌.txt"},
        {"/utf8/2.html", "<meta charset=utf-8><title>\n  Über\n  uns </title><p>zwei",
         "Über uns.txt"},
        {"/book/chapter003.html", "<p>no title", "chapter003.txt"},
        {"/", "<p>the front page", "127.0.0.1.txt"},
        {"/refused.php", "<title>a/b:c*d?\"e\"<f>|g</title>x", "abcdefg.txt"},
        {"/dots.htm", "<title>...hidden</title>x", "hidden.txt"},
        {"/same1.htm", "<title>Same</title>1", "Same.txt"},
        {"/same2.htm", "<title>Same</title>2", "Same (2).txt"},
        {"/same3.htm", "<title>SAME</title>3", "SAME (3).txt"},  // one name without case
        {"/blank.htm", "<title> \t </title>x", "blank.txt"},
        {"/faked.htm", "<!-- <title>no</title> --><script>'<title>no</title>'</script>x",
         "faked.txt"},
    };
    RawServer server([&](const RawRequest& request) {
        for (const Page& page : pages) {
            if (request.Target() == page.path) return RawReply{HttpReply(200, {}, page.body)};
        }
        return RawReply{HttpReply(404, {}, "")};
    });
    std::string args = "-o out";
    for (const Page& page : pages) {
        args += ' ';
        args += server.Url(page.path);
    }
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& [name, text] : FolderFiles(dir_ / "out"))
        names.push_back(name);
    std::vector<std::string> expected;
    for (const Page& page : pages)
        expected.push_back(page.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // The text is the page's, whatever its name.
    EXPECT_EQ(ReadFile(dir_ / "out" / "Same (2).txt"), "Same2");
    EXPECT_EQ(ReadFile(dir_ / "out" / "chapter003.txt"), "no title");

    // The merged file's name, when none is typed, is the first page's
    // short name, not its whole address.
    const Result merged = Run("--merge= -o merged " + server.Url("/book/chapter003.html") + " " +
                              server.Url("/same1.htm"));
    EXPECT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(ReadFile(dir_ / "merged" / "chapter003__合并.txt"), "no title\r\nSame1\r\n");
}

using qoril::testing::Has;

TEST_F(CliTest, WithoutAnOutputFolderTextsGoToStandardOutput) {
    WriteFile(dir_ / "notes.html", kPage);
    WriteFile(dir_ / "notes.txt", "the user's own notes");
    const Result r = Run("notes.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kText);
    EXPECT_EQ(ReadFile(dir_ / "notes.txt"), "the user's own notes");
    // --merge alone names a file: it goes into the current folder.
    EXPECT_EQ(Run("--merge both notes.html notes.html").status, 0);
    EXPECT_EQ(ReadFile(dir_ / "both.txt"), kText + "\r\n" + kText + "\r\n");
}

TEST_F(CliTest, FilesAreNamedAsInTheWindowAndALaterNameIsNumbered) {
    const std::string report = "\xE6\x8A\xA5\xE5\x91\x8A.2011.html";  // 报告.2011.html in UTF-8
    WriteFile(dir_ / report, kPage);
    WriteFile(dir_ / "readme", "r");
    WriteFile(dir_ / ".html", "dot");
    WriteFile(dir_ / "x.html", "first");
    WriteFile(dir_ / "x.htm", "second");
    Result r = Run("-o out/new/deep '" + report + "' readme .html x.html x.htm");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> want = {
        {"\xE6\x8A\xA5\xE5\x91\x8A.2011.txt", kText},
        {"readme.txt", "r"},
        {"\xE6\x9C\xAA\xE5\x91\xBD\xE5\x90\x8D.txt", "dot"},  // 未命名.txt
        {"x.txt", "first"},
        {"x (2).txt", "second"},
    };
    EXPECT_EQ(FolderFiles(dir_ / "out/new/deep"), want);
    EXPECT_TRUE(Has(r.err,
                    "warning: x.htm: written as out/new/deep/x (2).txt, as an earlier source "
                    "took its name"))
        << r.err;

    // A file of an earlier call is replaced; -q keeps the warning back.
    r = Run("-q -o out/new/deep x.htm x.html");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFile(dir_ / "out/new/deep/x.txt"), "second");
    EXPECT_EQ(ReadFile(dir_ / "out/new/deep/x (2).txt"), "first");
}

TEST_F(CliTest, MergeWritesOneFileInTheOrderGivenWhateverTheCount) {
    WriteFile(dir_ / "a.html", kPage);
    WriteFile(dir_ / "b.html", "b<br>c");
    Result r = Run("-o one --merge single a.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FolderFiles(dir_ / "one"),
              (std::map<std::string, std::string>{{"single.txt", kText + "\r\n"}}));

    // A failed source adds nothing; no per-source file is written.
    r = Run("-o all --merge='a/b:c*' b.html missing.html a.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "missing.html: No such file or directory")) << r.err;
    EXPECT_EQ(FolderFiles(dir_ / "all"),
              (std::map<std::string, std::string>{{"abc.txt", "b\r\n\r\nc\r\n" + kText + "\r\n"}}));

    // When no source gives a text, an earlier merged file stays as it was.
    r = Run("-o all --merge=abc missing.html gone.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "all/abc.txt: not written: no source gave a text")) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "all" / "abc.txt"), "b\r\n\r\nc\r\n" + kText + "\r\n");

    // An empty name falls back to the first item's name.
    r = Run("-o empty --merge= a.html b.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir_ / "empty" / "a.html__\xE5\x90\x88\xE5\xB9\xB6.txt"));
}

TEST_F(CliTest, AFailedSourceWritesNoFile) {
    WriteFile(dir_ / "b.html", "b");
    fs::create_directories(dir_ / "out");
    WriteFile(dir_ / "out" / "missing.txt", "good");
    int closedPort;
    {
        RawServer gone([](const RawRequest&) { return RawReply{}; });
        closedPort = gone.Port();
    }
    const std::string deadPage = "http://127.0.0.1:" + std::to_string(closedPort) + "/dead.htm";
    const std::string deadName = "dead.txt";
    WriteFile(dir_ / "out" / deadName, "good web");
    fs::create_directories(dir_ / "folder.html");
    const Result r =
        Run("--retries=0 -o out missing.html gone.html folder.html " + deadPage + " b.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(FolderFiles(dir_ / "out"), (std::map<std::string, std::string>{
                                             {"missing.txt", "good"},
                                             {deadName, "good web"},
                                             {"b.txt", "b"},
                                         }));
    EXPECT_TRUE(Has(r.err, "qoril-html2txt-cli: folder.html: Is a directory")) << r.err;
    EXPECT_TRUE(Has(r.err, "qoril-html2txt-cli: missing.html: No such file or directory")) << r.err;
    EXPECT_TRUE(Has(r.err, "qoril-html2txt-cli: gone.html: No such file or directory")) << r.err;
    EXPECT_TRUE(Has(r.err, "qoril-html2txt-cli: " + deadPage + ": could not connect")) << r.err;
}

TEST_F(CliTest, TheRunNeverWritesOverItsOwnSources) {
    // The tale of the new user: "notes.txt" is both the source and, by the
    // window's naming, its own output, whatever the path says.
    WriteFile(dir_ / "notes.txt", "my notes");
    fs::create_directories(dir_ / "sub");
    for (const char* args : {"-o . notes.txt", "-o ./sub/.. notes.txt", "-o . sub/../notes.txt"}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(Has(r.err, "notes.txt: not written: it is one of the sources")) << r.err;
        EXPECT_EQ(ReadFile(dir_ / "notes.txt"), "my notes") << args;
    }
    // Merged into a file of the same name, too.
    Result r = Run("--merge notes notes.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir_ / "notes.txt"), "my notes");
    // Nor under its name in another letter case, which a folder that
    // ignores case (exFAT, FAT, SMB) takes for the same file.
    fs::create_directories(dir_ / "usb");
    WriteFile(dir_ / "usb" / "Notes.TXT", "notes on the stick");
    for (const char* args : {"-o usb usb/Notes.TXT", "--merge=NOTES -o usb usb/Notes.TXT"}) {
        r = Run(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_TRUE(Has(r.err, ".txt: not written: it is one of the sources")) << r.err;
        EXPECT_EQ(FolderFiles(dir_ / "usb"),
                  (std::map<std::string, std::string>{{"Notes.TXT", "notes on the stick"}}))
            << args;
    }
}

TEST_F(CliTest, NamesTheFileSystemRefusesAreReportedAndTheRunGoesOn) {
    const std::string control = "bell\x07.html";
    WriteFile(dir_ / control, "c");
    WriteFile(dir_ / "b.html", "b");
    const Result r = Run("-o out '" + control + "' b.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err,
                    "out/bell\x07.txt: not written: the file name holds a control "
                    "character"))
        << r.err;
    EXPECT_EQ(FolderFiles(dir_ / "out"), (std::map<std::string, std::string>{{"b.txt", "b"}}));
}

// Long names are cut after a whole character so that a numbered name
// still fits: a 240-byte name twice keeps its whole name, a 250-byte one
// (254 bytes as .txt, too long once " (2)" is added) is cut, and so is an
// untitled page's last segment and the merged name offered for them.
TEST_F(CliTest, LongNamesAreCutSoThatEveryTextIsWritten) {
    const std::string name240(240, 'x');
    const std::string name250(250, 'y');
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    WriteFile(dir_ / "a" / (name240 + ".html"), "first");
    WriteFile(dir_ / "b" / (name240 + ".htm"), "second");
    WriteFile(dir_ / "a" / (name250 + ".htm"), "third");
    WriteFile(dir_ / "b" / (name250 + ".html"), "fourth");
    std::string chapters;  // 90 times 章, escaped: 270 bytes as a name
    for (int i = 0; i < 90; ++i)
        chapters += "%E7%AB%A0";
    std::atomic<int> requests{0};
    RawServer server([&requests](const RawRequest&) {
        ++requests;
        return RawReply{HttpReply(200, {}, "page")};
    });
    const std::string page = server.Url("/" + chapters + ".html");
    std::string cutChapters;  // 81 times 章, 243 bytes
    for (int i = 0; i < 81; ++i)
        cutChapters += "\xE7\xAB\xA0";

    Result r = Run("-o out a/" + name240 + ".html b/" + name240 + ".htm a/" + name250 + ".htm b/" +
                   name250 + ".html " + page + " " + page);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FolderFiles(dir_ / "out"), (std::map<std::string, std::string>{
                                             {name240 + ".txt", "first"},
                                             {name240 + " (2).txt", "second"},
                                             {std::string(243, 'y') + ".txt", "third"},
                                             {std::string(243, 'y') + " (2).txt", "fourth"},
                                             {cutChapters + ".txt", "page"},
                                             {cutChapters + " (2).txt", "page"},
                                         }));

    // The merged name offered for a long first source fits with "__合并.txt".
    r = Run("-o merged --merge= a/" + name250 + ".htm a/" + name240 + ".html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        FolderFiles(dir_ / "merged"),
        (std::map<std::string, std::string>{
            {std::string(243, 'y') + "__\xE5\x90\x88\xE5\xB9\xB6.txt", "third\r\nfirst\r\n"}}));

    // A merged name typed too long is refused before anything is read.
    r = Run("-o refused --merge=" + std::string(252, 'z') + " " + page);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.err,
                    "--merge: the name is too long: with .txt it may take at most 255 "
                    "bytes\nTry 'qoril-html2txt-cli --help'."))
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "refused"));
    EXPECT_EQ(requests.load(), 2);  // the two of the first call, none since
}

// What already stands under an output name is never written through: a
// link (dangling or not), a FIFO (which would block the open) and a folder
// are reported, and the run goes on.
TEST_F(CliTest, OutputNamesThatAreNotRegularFilesAreNotWrittenThrough) {
    for (const char* name : {"link", "dangling", "fifo", "folder", "b"})
        WriteFile(dir_ / (std::string(name) + ".html"), "<p>text");
    fs::create_directories(dir_ / "out");
    WriteFile(dir_ / "victim.conf", "precious");
    fs::create_symlink("../victim.conf", dir_ / "out" / "link.txt");
    fs::create_symlink("../created.conf", dir_ / "out" / "dangling.txt");
    ASSERT_EQ(::mkfifo((dir_ / "out" / "fifo.txt").c_str(), 0600), 0);
    fs::create_directories(dir_ / "out" / "folder.txt");
    const Result r = Run("-j 2 -o out link.html dangling.html fifo.html folder.html b.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFile(dir_ / "victim.conf"), "precious");
    EXPECT_FALSE(fs::exists(dir_ / "created.conf"));
    EXPECT_TRUE(fs::is_fifo(dir_ / "out" / "fifo.txt"));
    EXPECT_EQ(ReadFile(dir_ / "out" / "b.txt"), "text");
    EXPECT_TRUE(Has(r.err, "out/link.txt: not written: the name is a symbolic link")) << r.err;
    EXPECT_TRUE(Has(r.err, "out/dangling.txt: not written: the name is a symbolic link")) << r.err;
    EXPECT_TRUE(Has(r.err, "out/fifo.txt: not written: the name is not a regular file")) << r.err;
    EXPECT_TRUE(Has(r.err, "out/folder.txt: not written: the name is a folder")) << r.err;
}

// A full disk, played by a file-size limit, and a run stopped by SIGTERM
// while it writes large texts: every earlier text is either whole or
// replaced whole, and no temporary file stays behind.
TEST_F(CliTest, AFailedOrStoppedRunKeepsEveryEarlierTextWhole) {
    fs::create_directories(dir_ / "out");
    const std::string earlier(28000, 'e');
    WriteFile(dir_ / "page.html", std::string(40000, 'n'));
    WriteFile(dir_ / "out" / "page.txt", earlier);
    WriteFile(dir_ / "limited.sh", "trap '' XFSZ; ulimit -f 32; exec \"$@\"");
    const std::string limited = "cd \"" + dir_.string() +
                                "\" && bash limited.sh \"" QORIL_CLI "\" -o out page.html 2>stderr";
    const int raw = std::system(limited.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
    EXPECT_TRUE(Has(ReadFile(dir_ / "stderr"), "out/page.txt: not written: File too large"))
        << ReadFile(dir_ / "stderr");
    EXPECT_EQ(ReadFile(dir_ / "out" / "page.txt"), earlier);

    // Four large pages, stopped at several moments of the run.
    const std::string big(12 << 20, 'x');
    std::string args;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "big" + std::to_string(i);
        WriteFile(dir_ / (name + ".html"), std::string(1, static_cast<char>('a' + i)) + big);
        args += " " + name + ".html";
    }
    for (int delayMs : {100, 250, 400}) {
        for (int i = 0; i < 4; ++i)
            WriteFile(dir_ / "out" / ("big" + std::to_string(i) + ".txt"), "earlier text");
        const std::string command =
            "cd \"" + dir_.string() + "\" && (\"" QORIL_CLI "\" -j 4 -o out" + args +
            " 2>/dev/null & pid=$!; sleep " + std::to_string(delayMs / 1000.0) +
            "; kill -TERM $pid; wait $pid; exit 0)";
        ASSERT_EQ(std::system(command.c_str()), 0);
        for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
            const std::string name = entry.path().filename().string();
            EXPECT_NE(name.rfind(".qoril-tmp-", 0), 0u) << "left behind: " << name;
            if (name.rfind("big", 0) != 0) continue;
            const std::string text = ReadFile(entry.path());
            const char first = static_cast<char>('a' + (name[3] - '0'));
            EXPECT_TRUE(text == "earlier text" || text == std::string(1, first) + big)
                << name << " holds " << text.size() << " bytes after " << delayMs << " ms";
        }
    }
}

TEST_F(CliTest, OutputFolderIsCreatedWithItsParentsOrRefused) {
    WriteFile(dir_ / "a.html", kPage);
    Result r = Run("--output-dir=x/y/z a.html");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "x/y/z/a.txt"), kText);

    WriteFile(dir_ / "file", "not a folder");
    r = Run("-o file a.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "qoril-html2txt-cli: file: ")) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "file"), "not a folder");
}

TEST_F(CliTest, PipesAndDevicesAreReadLikeFiles) {
    // A FIFO with a writer waiting for the program, and a device. (A FIFO
    // that no writer holds open yet reads as empty.)
    const fs::path pipe = dir_ / "pipe.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string writer = "(printf '<p>piped' > '" + pipe.string() + "' &); sleep 0.2";
    ASSERT_EQ(std::system(writer.c_str()), 0);
    const Result r = Run("-o out pipe.html /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(FolderFiles(dir_ / "out"),
              (std::map<std::string, std::string>{{"pipe.txt", "piped"}, {"null.txt", ""}}));
}

// Sources that never end: a device and a FIFO whose writer goes on for
// ever. Each is read to the 512 MiB cap in little memory (here under a
// 300 MB limit) and fails, and the next source is still converted.
TEST_F(CliTest, EndlessSourcesStopAtTheCapInLittleMemory) {
#ifdef QORIL_TEST_SANITIZED
    GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
    WriteFile(dir_ / "b.html", "<p>b");
    const fs::path pipe = dir_ / "endless.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const char* options : {"--stdout", "-j 2 -o out"}) {
        SCOPED_TRACE(options);
        // Tags without text: the text stays empty while the bytes go on.
        // The writer holds none of the test's streams, and gives up after a
        // while if the program never opens the FIFO.
        const std::string writer = "(timeout 60 sh -c \"exec yes '<b></b>' > '" + pipe.string() +
                                   "'\" </dev/null >/dev/null 2>&1 &); sleep 0.2";
        ASSERT_EQ(std::system(writer.c_str()), 0);
        const Result r = Run(std::string(options) + " /dev/zero endless.html b.html", "",
                             "sh -c 'ulimit -v 307200 && exec \"$0\" \"$@\"'");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(Has(r.err, "/dev/zero: too large: reading stopped at 512 MiB")) << r.err;
        EXPECT_TRUE(Has(r.err, "endless.html: too large: reading stopped at 512 MiB")) << r.err;
        if (std::string(options) == "--stdout") {
            EXPECT_EQ(r.out, "b\r\n");
        } else {
            EXPECT_EQ(FolderFiles(dir_ / "out"),
                      (std::map<std::string, std::string>{{"b.txt", "b"}}));
        }
    }
}

TEST_F(CliTest, WithoutASourceThePageComesFromStandardInput) {
    const Result r = Run("", kPage);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kText);
}

TEST_F(CliTest, StandardOutputFollowsTheLocaleAndFilesStayGbk) {
    WriteFile(dir_ / "a.html", kPage);
    const std::string utf8Text = Utf8(kText);
    struct Case {
        const char* environment;
        const char* options;
        std::string out;
        std::string file;
    };
    const Case cases[] = {
        {"", "", kText, kText},
        {"LC_ALL=C.UTF-8", "", utf8Text, kText},
        {"LC_ALL=C.UTF-8", "--encoding=CP936", kText, kText},
        {"", "--encoding=UTF8", utf8Text, utf8Text},
        {"LC_ALL=C.UTF-8", "--encoding utf-8", utf8Text, utf8Text},
    };
    for (const Case& c : cases) {
        const std::string row = std::string(c.environment) + " " + c.options;
        Result r = Run(std::string(c.options) + " --stdout a.html", "", c.environment);
        EXPECT_EQ(r.out, c.out) << row;
        r = Run(std::string(c.options) + " -o out a.html", "", c.environment);
        EXPECT_EQ(r.status, 0) << row << r.err;
        EXPECT_EQ(ReadFile(dir_ / "out/a.txt"), c.file) << row;
    }
}

TEST_F(CliTest, ProgressLineOnlyOnATerminalAndNotWhenQuiet) {
    WriteFile(dir_ / "a.html", kPage);
    WriteFile(dir_ / "b.html", kPage);
    Result r = Run("-o out a.html b.html");
    EXPECT_EQ(r.err, "");
    // script(1) gives the program a terminal and copies what it shows.
    auto onTerminal = [&](const std::string& args) {
        const std::string command = "cd \"" + dir_.string() +
                                    "\" && LC_ALL=C script -qec \"'" QORIL_CLI "' " + args +
                                    "\" /dev/null >shown </dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0) << args;
        return ReadFile(dir_ / "shown");
    };
    EXPECT_TRUE(Has(onTerminal("-o out a.html b.html"), "[2/2] b.html"));
    EXPECT_FALSE(Has(onTerminal("-q -o out a.html b.html"), "[2/2]"));
}

TEST_F(CliTest, LocalWorkLoadsNoNetworkLibrary) {
    WriteFile(dir_ / "a.html", kPage);
    RawServer server(Site);
    // The dynamic loader names every library it loads.
    Result r = Run("-o out a.html", "", "LD_DEBUG=files");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Has(r.err, "libcurl")) << r.err;
    r = Run("-o out " + server.Url("/gbk.htm"), "", "LD_DEBUG=files");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Has(r.err, "libcurl"));
}

// Pages that answer after a delay that falls along the list, so that with
// several at once later pages end first.
RawReply SlowSite(const RawRequest& request) {
    const std::string target = request.Target();
    const int number = std::stoi(target.substr(target.find_last_of('/') + 1));
    RawReply reply{HttpReply(200, {}, "<p>page " + std::to_string(number) + "</p>")};
    reply.delay = std::chrono::milliseconds(5 * (12 - number % 12));
    return reply;
}

TEST_F(CliTest, SeveralAtOnceWriteWhatOneAtATimeWrites) {
    RawServer server(SlowSite);
    std::string args;
    for (int i = 0; i < 24; ++i) {
        // Some names repeat, one source in five fails.
        std::string name = "p";
        name += std::to_string(i % 18);
        name += i % 2 == 0 ? ".html" : ".htm";
        if (i % 5 != 4) WriteFile(dir_ / name, std::string(1000 * i, 'x') + "<br>" + name);
        args += " " + name + " " + server.Url("/page/" + std::to_string(i));
    }
    // Each run writes into "out", so that their messages match too.
    const Result one = Run("-j 1 -o out" + args);
    fs::rename(dir_ / "out", dir_ / "one");
    const Result many = Run("-j 6 -o out" + args);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(many.status, 1);
    EXPECT_EQ(one.err, many.err);
    EXPECT_TRUE(Has(one.err, "p9.htm: No such file or directory")) << one.err;
    EXPECT_EQ(FolderFiles(dir_ / "one"), FolderFiles(dir_ / "out"));
    // Sources p9.htm and p14.html are missing (p4.html and p1.htm, also
    // named once to fail, are written by a later source): no file for them.
    EXPECT_EQ(FolderFiles(dir_ / "one").size(), 22u + 24u);

    const Result mergedOne = Run("-j 1 -o m1 --merge m" + args);
    const Result mergedMany = Run("-j 6 -o m6 --merge m" + args);
    EXPECT_EQ(mergedOne.status, 1);
    EXPECT_EQ(mergedMany.status, 1);
    EXPECT_EQ(ReadFile(dir_ / "m1/m.txt"), ReadFile(dir_ / "m6/m.txt"));
    EXPECT_TRUE(Has(ReadFile(dir_ / "m1/m.txt"), "page 23"));
}

}  // namespace

namespace {

// Pages for --links: the pattern's own example anchors, relative and
// absolute links, entities in hrefs, links that are no web pages, a page
// that fails.
RawReply LinkSite(const RawRequest& request) {
    const std::string target = request.Target();
    if (target == "/dir/toc.html") {
        return {HttpReply(200, {},
                          "<a href=\"news/1.html\" target=\"_blank\">\xD0\xC2<b>\xCE\xC5</b></a>\n"
                          "<a href=page.htm>Page</a><a href=\"a b.html\">AB</a>"
                          "<a href=\"\">empty</a><a class=\"x\" href='#top'>top</a>"
                          "<a href=\"?p=2\">next</a><A HREF=\"x.html\">X</A>"
                          "<a\nhref=\"/up?a=1&amp;b=2\">two\r\nlines</a>"
                          "<a href=\"javascript:go()\">js</a><a href=\"mailto:a@b\">mail</a>"
                          "<a href=\"tel:110\">tel</a><a href=\"toc.html#end\">end</a>"
                          "<a href=\"http://other/x\">a\\b\tc</a>")};
    }
    if (target == "/plain.html") return {HttpReply(200, {}, "<p>no links</p>")};
    return {HttpReply(404, {}, "<a href=lost.html>lost</a>")};
}

}  // namespace

TEST_F(CliTest, LinksListsEachPageAndItsLinksAsTheImportDoes) {
    RawServer server(LinkSite);
    const std::string toc = server.Url("/dir/toc.html");
    const Result r = Run("--links " + toc + " " + server.Url("/plain.html"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string dir = server.Url("/dir/");
    // The C locale: the listing is in GBK.
    EXPECT_EQ(r.out, "page\t1\t" + toc + "\t" + toc + "\n" + "link\t0\t" + dir +
                         "news/1.html\t\xD0\xC2\xCE\xC5\n" + "link\t0\t" + dir +
                         "page.htm\tPage\n" + "link\t0\t" + dir + "a\tAB\n" + "link\t0\t" + toc +
                         "\tempty\n" + "link\t0\t" + server.Url("/up?a=1&b=2") +
                         "\ttwo\\r\\n\\r\\nlines\n" + "link\t0\thttp://other/x\ta\\\\b\\tc\n" +
                         "page\t1\t" + server.Url("/plain.html") + "\t" +
                         server.Url("/plain.html") + "\n");
    const Result utf8 = Run("--links --encoding=UTF-8 " + toc);
    EXPECT_NE(utf8.out.find("\t新闻\n"), std::string::npos) << utf8.out;
}

TEST_F(CliTest, LinksNamesAPageThatFailedAndStillListsIt) {
    RawServer server(LinkSite);
    const Result r = Run("--links " + server.Url("/missing"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "page\t1\t" + server.Url("/missing") + "\t" + server.Url("/missing") +
                         "\nlink\t0\t" + server.Url("/lost.html") + "\tlost\n");
    EXPECT_NE(r.err.find(server.Url("/missing") + ": the server answered with an error status"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Run("--links").status, 2);
    EXPECT_EQ(Run("--links -o out " + server.Url("/x")).status, 2);
}

TEST_F(CliTest, ErrorPagesAndBrokenGzipAreFailedFetches) {
    RawServer server([](const RawRequest& request) {
        if (request.Target() == "/gone") return RawReply{HttpReply(404, {}, "<p>gone</p>")};
        return RawReply{HttpReply(200, {"Content-Encoding: gzip"}, "not gzip")};
    });
    Result r = Run("--stdout " + server.Url("/gone"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");  // an error page is not the page's text
    r = Run("--stdout " + server.Url("/bad"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("compressed body"), std::string::npos) << r.err;
}
