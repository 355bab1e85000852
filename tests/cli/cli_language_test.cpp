// The command line's messages in the user's language, run as a real
// process in a temporary folder, with pages from a server on 127.0.0.1:
// every message in Chinese under a zh_* locale, in the window's wording, in
// the locale's character set (UTF-8, GBK), and in English under C and any
// other locale. A locale the machine lacks is made with localedef into the
// test's folder and found through LOCPATH.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "decode/decode.h"
#include "support/cli_run.h"
#include "support/files.h"
#include "support/raw_server.h"

namespace {

namespace fs = std::filesystem;
using qoril::testing::Has;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;
using qoril::testing::ReadFile;
using qoril::testing::WriteFile;
using Result = qoril::testing::ProcessResult;

// What a shell command printed on standard output.
std::string Output(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, n);
    return out;
}

// "zh_CN.UTF-8" as `locale -a` lists it: "zh_CN.utf8".
std::string ListedName(const std::string& name) {
    const std::size_t dot = name.find('.');
    std::string codeset = name.substr(dot + 1);
    codeset.erase(std::remove(codeset.begin(), codeset.end(), '-'), codeset.end());
    std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.substr(0, dot + 1) + codeset;
}

class CliLanguageTest : public qoril::testing::CliTestBase {
  protected:
    void SetUp() override { fs::create_directories(dir_ / "locales"); }

    // The environment that selects locale `name` ("zh_CN.UTF-8"): the
    // system's when it has it, else one made by localedef from the
    // machine's locale sources into the test's folder; nothing when it
    // cannot be made (`why` then says why). LANGUAGE is emptied: it would
    // choose the catalogue over LC_ALL.
    std::optional<std::string> Locale(const std::string& name, std::string* why) {
        std::string listed = "\n";
        listed += Output("locale -a 2>/dev/null");
        std::string line = ListedName(name);
        line += '\n';
        if (Has(listed, '\n' + line)) return "LANGUAGE= LC_ALL=" + name;
        const std::string input = name.substr(0, name.find('.'));
        const std::string charmap = name.substr(name.find('.') + 1);
        const fs::path folder = dir_ / "locales";
        const std::string made = Output("localedef -i " + input + " -f " + charmap + " \"" +
                                        (folder / name).string() + "\" 2>&1");
        // glibc's newlocale, which a library of the web module calls when it
        // is loaded, keeps the list of folders it made of LOCPATH with
        // argz_add_sep (where a sanitizer's fast unwinding stops): a leak of
        // the C library's own that a sanitizer build must not count. The
        // patterns match anywhere in a frame's name, as the symbolizer may
        // give the public name (argz_add_sep) or the internal one
        // (__argz_add_sep).
        const fs::path suppressions = dir_ / "leaks.supp";
        WriteFile(suppressions, "leak:newlocale\nleak:argz_add_sep\n");
        const std::string environment =
            "LANGUAGE= LOCPATH=\"" + folder.string() + "\" LC_ALL=" + name +
            " LSAN_OPTIONS=\"${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=" + suppressions.string() +
            "\"";
        // localedef may warn and still make it: the locale is taken when
        // the C library takes it.
        if (Output(environment + " locale charmap 2>&1") != charmap + "\n") {
            *why = "locale " + name + " is missing and localedef could not make it: " + made;
            return std::nullopt;
        }
        return environment;
    }

    // Runs `program` with `args` (already quoted where needed) in the
    // test's folder under `environment`.
    Result Run(const std::string& environment, const std::string& args,
               const std::string& program = QORIL_CLI) {
        return qoril::testing::RunInFolder(
            dir_, qoril::testing::CliCommand(dir_, environment, program) + " " + args);
    }
};

// Pages: /missing answers 404, /busy 503 with Retry-After: 0.
RawReply Site(const RawRequest& request) {
    RawReply reply;
    reply.close = true;
    if (request.Target() == "/busy") {
        reply.bytes = HttpReply(503, {"Retry-After: 0"}, "busy", "Service Unavailable");
    } else {
        reply.bytes = HttpReply(404, {}, "gone", "Not Found");
    }
    return reply;
}

// One row per message: the call, then what it shows under LC_ALL=C and
// under zh_CN.UTF-8 (UTF-8). Each part must be found on standard error
// (standard output for --help), whole lines with their line breaks. Under
// zh_CN.GBK the program writes exactly what it writes under zh_CN.UTF-8,
// converted to GBK.
TEST_F(CliLanguageTest, EveryMessageInTheLocalesLanguage) {
    std::string why;
    const std::optional<std::string> chinese = Locale("zh_CN.UTF-8", &why);
    if (!chinese) GTEST_SKIP() << why;
    const std::optional<std::string> gbk = Locale("zh_CN.GBK", &why);

    RawServer server(Site);
    const std::string missing = server.Url("/missing");
    const std::string busy = server.Url("/busy");
    WriteFile(dir_ / "a.html", "<p>a");
    fs::create_directories(dir_ / "sub");
    WriteFile(dir_ / "sub" / "a.html", "<p>b");
    WriteFile(dir_ / "zero.html", std::string("<p>a\0b", 6));
    fs::create_directories(dir_ / "taken" / "a.txt");  // a folder where a.txt goes
    // The program without its web module, beside its catalogues.
    fs::create_directories(dir_ / "alone");
    fs::copy_file(QORIL_CLI, dir_ / "alone" / "qoril-html2txt-cli");
    fs::copy(fs::path(QORIL_CLI).parent_path() / "locale", dir_ / "alone" / "locale",
             fs::copy_options::recursive);
    const std::string alone = (dir_ / "alone" / "qoril-html2txt-cli").string();

    struct Case {
        const char* what;
        std::string args;
        int status;
        std::vector<std::string> english;
        std::vector<std::string> chinese;
        std::string program = QORIL_CLI;
        bool onStandardOutput = false;
    };
    const std::string p = "qoril-html2txt-cli: ";
    const std::vector<Case> cases = {
        {"help",
         "--help",
         0,
         {"Usage: qoril-html2txt-cli [OPTION]... [SOURCE]...\nTurn HTML pages into plain text.\n",
          "  -h, --help            show this help and exit\n",
          "a web page's to TITLE.txt, after\nthe page's <title>",
          "takes the first source's name followed\n                        by __合并",
          "in English under any other; scripts that read them\nset LC_ALL=C.\n",
          "      --sort=ORDER      the order the sources are converted and merged in:\n",
          "a call ends with one line on standard error, \"N written,\nM failed\""},
         {"用法：qoril-html2txt-cli [选项]... [源]...\n把 HTML 网页转换为纯文本。\n",
          "  -h, --help                显示此帮助并退出\n",
          "网页的文本写入 标题.txt，以网页的\n<title> 去掉网站名后的部分命名",
          "取第一个源的名称后接 __合并", "GB18030）的 zh_* 区域设置下，消息为中文",
          "      --sort=顺序       源的转换与合并顺序：", "“写入 N 项，失败 M 项”"},
         QORIL_CLI,
         true},
        {"usage",
         "--bogus a.html",
         2,
         {p + "unknown option '--bogus'\nTry 'qoril-html2txt-cli --help'.\n"},
         {p + "未知的选项“--bogus”\n请运行“qoril-html2txt-cli --help”查看帮助。\n"}},
        {"value",
         "-j 0 a.html",
         2,
         {p + "-j needs a whole number from 1 to 256, not '0'\n"},
         {p + "-j 需要 1 到 256 之间的整数，而不是“0”\n"}},
        {"missing file",
         "-o out nothing.html",
         1,
         {p + "nothing.html: No such file or directory\n"},
         {p + "nothing.html：文件不存在\n"}},
        {"an address typed without http://",
         "-o out 127.0.0.1:8765/index.html",
         1,
         {p + "127.0.0.1:8765/index.html: no such file; to fetch it as a web page, add http:// "
              "or use --web\n"},
         {p + "127.0.0.1:8765/index.html：文件不存在；要作为网页获取，请加上 http:// 或使用 "
              "--web\n"}},
        {"unknown order",
         "--sort=random a.html",
         2,
         {p + "unknown order 'random' (use given or natural)\n"},
         {p + "未知的顺序“random”（请使用 given 或 natural）\n"}},
        {"summary of a run into files",
         "-o out a.html nothing.html",
         1,
         {p + "1 written, 1 failed\n"},
         {p + "写入 1 项，失败 1 项\n"}},
        {"summary of a run to standard output",
         "a.html sub/a.html nothing.html",
         1,
         {p + "2 written, 1 failed\n"},
         {p + "写入 2 项，失败 1 项\n"}},
        {"system error",
         "a.html/x",
         1,
         {p + "a.html/x: Not a directory\n"},
         {p + "a.html/x：无法读取（"}},
        {"404",
         "-o out " + missing,
         1,
         {p + missing + ": HTTP 404 Not Found\n"},
         {p + missing + "：服务器返回错误状态 404（Not Found）\n"}},
        {"not web",
         "ftp://x/y",
         1,
         {p + "ftp://x/y: not a web address\n"},
         {p + "ftp://x/y：不是网页地址\n"}},
        {"write",
         "-o taken a.html",
         1,
         {p + "taken/a.txt: not written: the name is a folder\n"},
         {p + "taken/a.txt：已有同名文件夹\n"}},
        {"renamed",
         "-j 1 -o out a.html sub/a.html",
         0,
         {p + "warning: sub/a.html: written as out/a (2).txt, as an earlier source took its "
              "name\n"},
         {p + "警告：sub/a.html：与本次转换的其他文件同名，已另存为 out/a (2).txt\n"}},
        {"nothing merged",
         "--merge=all nothing.html",
         1,
         {p + "./all.txt: not written: no source gave a text\n"},
         {p + "./all.txt：没有得到任何文本，未写入\n"}},
        {"retry",
         "--retries=1 " + busy,
         1,
         {p + "retrying " + busy + " in 0 s (1/1): HTTP 503 Service Unavailable\n",
          p + busy + ": HTTP 503 Service Unavailable\n"},
         {p + "等待重试（第 1/1 次，0 秒）：" + busy +
              "：服务器返回错误状态 503（Service Unavailable）\n",
          p + busy + "：服务器返回错误状态 503（Service Unavailable）\n"}},
        {"links",
         "--links " + missing,
         1,
         {p + missing + ": the server answered with an error status\n"},
         {p + missing + "：服务器返回错误状态 404（Not Found）\n"}},
        {"text ended at a zero byte",
         "-o zero zero.html",
         0,
         {p + "warning: zero.html: the text ends at a zero byte at byte 5\n"},
         {p + "警告：zero.html：文本在第 5 字节的零字节处结束\n"}},
        {"links not web",
         "--links ftp://x/y",
         1,
         {p + "ftp://x/y: not a web address\n"},
         {p + "ftp://x/y：不是网页地址\n"}},
        {"no web module",
         "--retries=0 " + missing,
         1,
         {p + "cannot load qoril-html2txt-web.so (not found beside the program nor in ../lib/",
          "): web pages cannot be fetched\n", p + missing + ": request failed\n"},
         {p + "无法加载 qoril-html2txt-web.so（程序所在的文件夹和 ../lib/",
          " 中都没有），无法下载网页\n", p + missing + "：下载失败（请求失败）\n"},
         alone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result english = Run("LANGUAGE= LC_ALL=C", c.args, c.program);
        const Result utf8 = Run(*chinese, c.args, c.program);
        EXPECT_EQ(english.status, c.status) << english.err;
        EXPECT_EQ(utf8.status, c.status) << utf8.err;
        const std::string& shownEnglish = c.onStandardOutput ? english.out : english.err;
        const std::string& shownChinese = c.onStandardOutput ? utf8.out : utf8.err;
        for (const std::string& part : c.english)
            EXPECT_TRUE(Has(shownEnglish, part)) << part << "\nin:\n" << shownEnglish;
        for (const std::string& part : c.chinese)
            EXPECT_TRUE(Has(shownChinese, part)) << part << "\nin:\n" << shownChinese;
        if (gbk) {
            const Result inGbk = Run(*gbk, c.args, c.program);
            EXPECT_EQ(inGbk.status, c.status);
            EXPECT_EQ(inGbk.err, qoril::decode::Utf8ToAnsi(utf8.err));
            EXPECT_EQ(inGbk.out, qoril::decode::Utf8ToAnsi(utf8.out));
        }
    }
    if (!gbk) GTEST_SKIP() << "no GBK row: " << why;
}

// The catalogue serves every zh_* locale, through gettext's fall-back from
// zh_TW to zh, whose character set holds simplified Chinese; any other
// locale keeps every text English, the system's error texts too. Big5 lacks
// most simplified characters: there Chinese would be a message full of "?".
TEST_F(CliLanguageTest, EveryChineseLocaleAndNoOther) {
    struct Case {
        const char* locale;
        std::string err;
    };
    const std::string english =
        "qoril-html2txt-cli: nothing.html: No such file or directory\n"
        "qoril-html2txt-cli: 0 written, 1 failed\n";
    const std::string chinese =
        "qoril-html2txt-cli: nothing.html：文件不存在\n"
        "qoril-html2txt-cli: 写入 0 项，失败 1 项\n";
    const Case cases[] = {
        {"zh_TW.UTF-8", chinese}, {"zh_SG.GBK", qoril::decode::Utf8ToAnsi(chinese)},
        {"zh_TW.BIG5", english},  {"zh_HK.BIG5-HKSCS", english},
        {"fr_FR.UTF-8", english}, {"C.UTF-8", english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        std::string why;
        const std::optional<std::string> environment = Locale(c.locale, &why);
        if (!environment) GTEST_SKIP() << why;
        const Result r = Run(*environment, "nothing.html");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace

namespace {

// A web address typed in the locale's character set is taken as the text
// it is: under zh_CN.GBK its GBK bytes name the same page as the UTF-8
// bytes under zh_CN.UTF-8 and C, and the request asks for its path in
// UTF-8 escapes either way, as --links does.
TEST_F(CliLanguageTest, AnAddressTypedInTheLocalesCharsetIsRequestedInUtf8) {
    std::string why;
    const std::optional<std::string> gbk = Locale("zh_CN.GBK", &why);
    if (!gbk) GTEST_SKIP() << why;
    RawServer server([](const RawRequest&) {
        RawReply reply;
        reply.bytes = HttpReply(200, {}, "<title>t</title>x");
        return reply;
    });
    const std::string utf8 = server.Url("/目录");
    const struct {
        std::string environment;
        std::string address;
    } cases[] = {
        {*gbk, qoril::decode::Utf8ToAnsi(utf8)},
        {"LANGUAGE= LC_ALL=C", utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment);
        for (const std::string& mode :
             {std::string("--stdout"), std::string("-o out"), std::string("--links")}) {
            const std::size_t before = server.Requests().size();
            const Result r = Run(c.environment, mode + " '" + c.address + "'");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(server.Targets(before), std::vector<std::string>{"/%E7%9B%AE%E5%BD%95"});
        }
        // On a terminal (script gives the program one), the progress line
        // shows the address as it was typed, in the terminal's set.
        WriteFile(dir_ / "progress.sh", qoril::testing::CliCommand(dir_, c.environment) +
                                            " -o shown '" + c.address + "'\n");
        const Result terminal =
            qoril::testing::RunInFolder(dir_, "script -qec 'sh progress.sh' /dev/null");
        EXPECT_EQ(terminal.status, 0) << terminal.err;
        EXPECT_TRUE(Has(terminal.out, "[1/1] " + c.address)) << terminal.out;
    }
}

}  // namespace
