// The command line's encodings as a real process: each text whose output
// encoding lacks characters is named on standard error with how many, once
// followed by the way to keep them; --input-encoding reads every page as
// the label says, a byte-order mark excepted; an unknown label is a usage
// error.
#include <gtest/gtest.h>

#include <string>

#include "support/cli_run.h"
#include "support/files.h"

namespace {

using qoril::testing::Has;
using qoril::testing::ReadFile;
using qoril::testing::WriteFile;
using Result = qoril::testing::ProcessResult;

// The advice is expected once, after every per-source warning, not once per lossy source.
const std::string kAdvice =
    "qoril-html2txt-cli: to keep every character, write UTF-8 or GB18030 (--encoding=utf-8 or "
    "--encoding=gb18030)\n";

// Each test works in the fixture's own folder `dir_`: SetUp writes the shared pages there, and
// each case runs the program from that folder.
class CliEncodingsTest : public qoril::testing::CliTestBase {
  protected:
    void SetUp() override {
        // ä ¥ © and an emoji beside 中文; then a page GBK holds whole.
        WriteFile(dir_ / "lossy.html",
                  "<meta charset=utf-8><p>H\xC3\xA4ufig \xC2\xA5"
                  "30 \xC2\xA9 \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87</p>");
        // plain.html holds only ASCII text, so no case expects a warning for it.
        WriteFile(dir_ / "plain.html", "<p>plain</p>");
        // one.html loses exactly one character, so its warning must read "1 characters", with no
        // singular form.
        WriteFile(dir_ / "one.html", "<meta charset=utf-8><p>\xC2\xA9</p>");
        // 中文 in Big5, undeclared; a GBK reading gives "いゅ".
        WriteFile(dir_ / "big5.html", "<p>\xA4\xA4\xA4\xE5</p>");
    }
    // The arguments are joined to the command unquoted, so the shell splits them; relative source
    // names resolve against `dir_`.
    Result Run(const std::string& arguments) {
        return qoril::testing::RunInFolder(dir_,
                                           qoril::testing::CliCommand(dir_) + " " + arguments);
    }
};

TEST_F(CliEncodingsTest, LostCharactersAreCountedForEachSource) {
    struct Case {
        std::string arguments;
        bool lost;
    } cases[] = {
        {"-o out lossy.html plain.html one.html", true},
        {"--merge all lossy.html plain.html one.html", true},
        {"--encoding=gbk lossy.html plain.html one.html", true},
        {"--encoding=utf-8 -o out lossy.html plain.html one.html", false},
        {"--encoding=GB18030 --merge all lossy.html plain.html one.html", false},
        {"--encoding=utf-8 lossy.html plain.html one.html", false},
    };
    // Lost characters are only warnings, so every case must exit with status 0. The cases without
    // --encoding expect the same GBK warnings as --encoding=gbk.
    for (const Case& c : cases) {
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, 0) << c.arguments << "\n" << result.err;
        // Exact equality means the warnings come in source order, with lossy.html's count of 4
        // before one.html's 1. With UTF-8 or GB18030 output, standard error must stay empty.
        const std::string wanted =
            c.lost ? "qoril-html2txt-cli: warning: lossy.html: 4 characters written as \"?\" "
                     "(GBK cannot hold them)\n"
                     "qoril-html2txt-cli: warning: one.html: 1 characters written as \"?\" "
                     "(GBK cannot hold them)\n" +
                         kAdvice
                   : "";
        EXPECT_EQ(result.err, wanted) << c.arguments;
    }
    // -q: no warnings.
    EXPECT_EQ(Run("-q -o quiet lossy.html").err, "");
}

TEST_F(CliEncodingsTest, TheChosenSourceEncodingWinsOverDeclarationsNotOverAMark) {
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";
    // The Big5 bytes sit under a gbk declaration, so this case passes only if --input-encoding
    // outweighs the page's meta charset.
    WriteFile(dir_ / "meta.html", "<meta charset=gbk><p>\xA4\xA4\xA4\xE5</p>");
    // A UTF-8 byte-order mark outweighs the big5 label, so this page still reads as Chinese.
    WriteFile(dir_ / "marked.html", "\xEF\xBB\xBF<p>" + chinese + "</p>");
    struct Case {
        const char* arguments;
        bool readAsChinese;
    } cases[] = {
        {"--input-encoding=big5 big5.html", true},
        {"--input-encoding=BIG5-HKSCS big5.html", true},
        {"big5.html", false},
        {"--input-encoding=Big5 meta.html", true},
        {"--input-encoding=big5 marked.html", true},
        {"--input-encoding=big5 -o out big5.html", true},
    };
    for (const Case& c : cases) {
        // UTF-8 output lets the text be matched against the UTF-8 bytes in `chinese`.
        const Result result = Run(std::string("--encoding=utf-8 ") + c.arguments);
        ASSERT_EQ(result.status, 0) << c.arguments << "\n" << result.err;
        // The "-o out" case writes big5.txt into the out folder instead of standard output.
        const std::string text =
            Has(c.arguments, "-o out") ? ReadFile(dir_ / "out" / "big5.txt") : result.out;
        EXPECT_EQ(Has(text, chinese), c.readAsChinese) << c.arguments << ": " << text;
    }
}

TEST_F(CliEncodingsTest, AnUnknownSourceEncodingIsAUsageError) {
    // The cases are an unknown label, an empty value and the option with no "=value". Each must be
    // rejected with status 2, with nothing on standard output.
    for (const char* label : {"--input-encoding=big6", "--input-encoding=", "--input-encoding"}) {
        const Result result = Run(std::string(label) + " big5.html");
        EXPECT_EQ(result.status, 2) << label;
        EXPECT_EQ(result.out, "") << label;
        EXPECT_TRUE(Has(result.err, "Try 'qoril-html2txt-cli --help'.")) << result.err;
    }
}

}  // namespace
