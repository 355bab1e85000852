// The command line's order, closing line and hint, run as a real process in
// a temporary folder: --sort=natural takes the sources as the window lists
// files, a call ends with "N written, M failed", and an address typed
// without http:// is told how to be fetched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/typed_address.h"
#include "support/cli_run.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using qoril::testing::Has;
using qoril::testing::WriteFile;
using Result = qoril::testing::ProcessResult;

class CliOrderTest : public qoril::testing::CliTestBase {
  protected:
    Result Run(const std::string& args) {
        return qoril::testing::RunInFolder(dir_, qoril::testing::CliCommand(dir_) + " " + args);
    }
    // A page whose text is its own name, in UTF-8.
    void WritePage(const std::string& name) {
        WriteFile(dir_ / (name + ".html"), "<meta charset=utf-8><p>" + name);
    }
};

// The texts of `names` in the order given, as the program writes them to
// standard output and into a merged file: each followed by CR LF.
std::string Texts(const std::vector<std::string>& names) {
    std::string texts;
    for (const std::string& name : names)
        texts += name + "\r\n";
    return texts;
}

TEST_F(CliOrderTest, NaturalOrderIsTheWindowsAndTheDefaultIsTheGivenOne) {
    const struct {
        const char* what;
        const char* option;
        std::vector<std::string> given;  // as the shell lists a glob
        std::vector<std::string> converted;
    } cases[] = {
        {"digits",
         "--sort=natural",
         {"第10章", "第11章", "第12章", "第1章", "第2章"},
         {"第1章", "第2章", "第10章", "第11章", "第12章"}},
        {"Chinese numerals",
         "--sort=natural",
         {"第一章", "第七章", "第三章", "第二章", "第十一章", "第十章"},
         {"第一章", "第二章", "第三章", "第七章", "第十章", "第十一章"}},
        {"case ignored, numbers by value",
         "--sort=NATURAL",
         {"b10", "B2", "a"},
         {"a", "B2", "b10"}},
        {"as given by default", "", {"第10章", "第1章", "第2章"}, {"第10章", "第1章", "第2章"}},
        {"as given when asked", "--sort=given", {"第10章", "第1章"}, {"第10章", "第1章"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string args = std::string("-q --encoding=utf-8 ") + c.option;
        for (const std::string& name : c.given) {
            WritePage(name);
            args += " '" + name + ".html'";
        }
        const Result toOutput = Run(args);
        EXPECT_EQ(toOutput.status, 0) << toOutput.err;
        EXPECT_EQ(toOutput.out, Texts(c.converted));
        // The merged file follows the same order.
        fs::remove_all(dir_ / "out");
        const Result merged = Run(args + " -o out --merge all");
        EXPECT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(qoril::testing::ReadFile(dir_ / "out" / "all.txt"), Texts(c.converted));
    }
}

// The last line on standard error counts sources: merged, every source
// whose text went into the merged file is written.
TEST_F(CliOrderTest, ACallEndsWithWhatItWroteAndWhatFailed) {
    WritePage("a");
    WritePage("b");
    WriteFile(dir_ / "taken", "a file where the folder would go");
    const struct {
        std::string args;
        int status;
        std::string last;  // the closing line, or nothing with -q
    } cases[] = {
        {"-o out a.html b.html", 0, "2 written, 0 failed"},
        {"-o out a.html missing.html", 1, "1 written, 1 failed"},
        {"--merge all a.html missing.html b.html", 1, "2 written, 1 failed"},
        {"--merge all missing.html", 1, "0 written, 1 failed"},
        {"a.html missing.html b.html", 1, "2 written, 1 failed"},
        {"-o taken/out a.html b.html", 1, "0 written, 2 failed"},
        {"-q -o out a.html missing.html", 1, ""},
        {"-q a.html", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string line = "qoril-html2txt-cli: " + c.last + "\n";
        if (c.last.empty()) {
            EXPECT_FALSE(Has(r.err, " written, ")) << r.err;
        } else {
            ASSERT_GE(r.err.size(), line.size()) << r.err;
            EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line) << r.err;
            EXPECT_EQ(r.err.find(" written, "), r.err.rfind(" written, ")) << "one line only";
        }
    }
}

TEST(AddressHintTest, AnAddressTypedWithoutItsSchemeIsKnown) {
    const struct {
        const char* argument;
        bool address;
    } cases[] = {
        {"127.0.0.1:8765/index.html", true},
        {"127.0.0.1/x", true},
        {"localhost:8765/x", true},
        {"localhost:8080", true},
        {"example.com/a", true},
        {"Book.Example.COM/第1章.html?p=2", true},
        {"www.example.com", true},
        {"example.com:443", true},
        {"page.html", false},
        {"notes/page.html", false},
        {"chapter.html/x", false},  // a file's ending, not a domain
        {"index.cn", false},        // a bare name: a file as often as a site
        {"第1章.html", false},
        {"C:/x", false},
        {"http://example.com/a", false},
        {"mailto:a@b", false},
        {"a.b/c", false},  // a one-letter ending
        {"256.1.1.1/x", false},
        {"localhost:/x", false},
        {"", false},
        {"-", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qoril::cli::LooksLikeAddress(c.argument), c.address) << c.argument;
}

// Only a missing source that reads as an address gets the hint; a file of
// that name is read as the file it is.
TEST_F(CliOrderTest, AMissingSourceThatLooksLikeAnAddressSaysHowToFetchIt) {
    const std::string hint =
        ": no such file; to fetch it as a web page, add http:// or use --web\n";
    const struct {
        std::string args;
        std::string err;
    } cases[] = {
        {"-q 127.0.0.1:8765/index.html", "qoril-html2txt-cli: 127.0.0.1:8765/index.html" + hint},
        {"-q -o out localhost:8765/x", "qoril-html2txt-cli: localhost:8765/x" + hint},
        {"-q example.com/a", "qoril-html2txt-cli: example.com/a" + hint},
        {"-q missing.html", "qoril-html2txt-cli: missing.html: No such file or directory\n"},
        {"-q notes/page.html", "qoril-html2txt-cli: notes/page.html: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
    fs::create_directories(dir_ / "example.com");
    WriteFile(dir_ / "example.com" / "a", "<p>kept");
    const Result file = Run("-q example.com/a");
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "kept");
}

}  // namespace
