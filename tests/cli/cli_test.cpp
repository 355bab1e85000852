// The command line, run as a real process on files in a temporary folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "convert/convert.h"
#include "options.h"
#include "support/gzip.h"
#include "support/raw_server.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Result {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qoril-cli-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program in the temporary folder with `args` (already quoted
    // where needed) and optional standard input.
    Result Run(const std::string& args, const std::string& input = "") {
        WriteFile(dir_ / "stdin", input);
        // Cookies of web requests go to a data folder of the test's own.
        const std::string command = "cd \"" + dir_.string() + "\" && XDG_DATA_HOME=\"" +
                                    dir_.string() + "/data\" \"" QORIL_CLI "\" " + args +
                                    " <stdin >stdout 2>stderr";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir_ / "stdout"),
                ReadFile(dir_ / "stderr")};
    }

    fs::path dir_;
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

TEST_F(CliTest, UnreadableSourceGivesEmptyTextAMessageAndStatusOne) {
    WriteFile(dir_ / "b.html", "b");
    const Result r = Run("--stdout missing.html b.html");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\r\nb\r\n");
    EXPECT_NE(r.err.find("qoril-html2txt-cli: missing.html: "), std::string::npos) << r.err;
}

TEST_F(CliTest, UsageErrorsExitWithTwo) {
    const char* const cases[] = {"", "--bogus a.html", "--encoding latin1 a.html", "--encoding",
                                 "--stdout=yes a.html"};
    for (const char* args : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.err.rfind("qoril-html2txt-cli: ", 0), 0u) << args << ": " << r.err;
    }
    EXPECT_EQ(Run("--help").status, 0);
    EXPECT_NE(Run("--version").out.find("qoril-html2txt-cli"), std::string::npos);
}

TEST(CliOptionsTest, DoubleDashEndsOptions) {
    const auto parsed = qoril::cli::ParseOptions({"--stdout", "--", "--decoded", "-"});
    EXPECT_TRUE(parsed.error.empty());
    EXPECT_TRUE(parsed.options.toStdout);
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

TEST_F(CliTest, WebPageTextGoesToAFileNamedByItsAddress) {
    RawServer server(Site);
    fs::create_directories(dir_ / "out");
    const Result r = Run("-o out " + server.Url("/gbk.htm"));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string name = "http127.0.0.1" + std::to_string(server.Port()) + "gbk.htm.txt";
    EXPECT_EQ(ReadFile(dir_ / "out" / name), kText);
}

TEST_F(CliTest, UnfetchablePagesGiveEmptyTextAReasonAndStatusOne) {
    RawServer server(Site);
    Result r = Run("--timeout 1 --stdout " + server.Url("/never"));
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
    r = Run("--stdout http://127.0.0.1:" + std::to_string(closedPort) + "/");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("could not connect"), std::string::npos) << r.err;
    EXPECT_EQ(Run("--timeout 0 x").status, 2);
    EXPECT_EQ(Run("--timeout 1.5 x").status, 2);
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
