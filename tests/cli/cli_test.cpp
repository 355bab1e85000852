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
        const std::string command = "cd \"" + dir_.string() + "\" && \"" QORIL_CLI "\" " + args +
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
