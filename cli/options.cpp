#include "options.h"

#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "language.h"
#include "text/ansi_text.h"

namespace qoril::cli {

namespace {

// Each option once: its long name, its short letter (0 for none), whether
// it takes a value. A new option is one row here and one case in
// ParseOptions.
enum OptionId {
    kOutputDir = 'o',
    kJobs = 'j',
    kQuiet = 'q',
    kHelp = 'h',
    kMerge = 256,
    kEncoding,
    kStdout,
    kDecoded,
    kWeb,
    kTimeout,
    kVersion,
    kLinks,
    kRetries,
    kStyle,
    kReadable,
    kMain,
    kFollow,
    kPerHost,
    kDelay,
    kInputEncoding,
};

const option kLongOptions[] = {
    {"output-dir", required_argument, nullptr, kOutputDir},
    {"merge", required_argument, nullptr, kMerge},
    {"jobs", required_argument, nullptr, kJobs},
    {"encoding", required_argument, nullptr, kEncoding},
    {"stdout", no_argument, nullptr, kStdout},
    {"decoded", no_argument, nullptr, kDecoded},
    {"web", no_argument, nullptr, kWeb},
    {"timeout", required_argument, nullptr, kTimeout},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"links", optional_argument, nullptr, kLinks},
    {"retries", required_argument, nullptr, kRetries},
    {"style", required_argument, nullptr, kStyle},
    {"readable", no_argument, nullptr, kReadable},
    {"main", no_argument, nullptr, kMain},
    {"follow", no_argument, nullptr, kFollow},
    {"per-host", required_argument, nullptr, kPerHost},
    {"delay", required_argument, nullptr, kDelay},
    {"input-encoding", required_argument, nullptr, kInputEncoding},
    {nullptr, 0, nullptr, 0},
};
// The leading ":" makes getopt_long tell a missing value from an unknown
// option.
constexpr char kShortOptions[] = ":o:j:qh";

// A whole number from `low` to `high`, or nothing.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        return std::nullopt;
    }
    return value;
}

// A number of seconds from 0 to `most`, whole or with a decimal fraction
// ("1.5"), as milliseconds; nothing for anything else.
std::optional<std::chrono::milliseconds> Seconds(const std::string& text, int most) {
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value >= 0 && value <= most)) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<long long>(value * 1000 + 0.5));
}

// The option a getopt error is about, as the user typed it: a long option
// without its value, or the short letter.
std::string OffendingOption(char* const* argv, int index, int shortOption) {
    const std::string arg = index > 0 ? argv[index - 1] : "";
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    return std::string("-") + static_cast<char>(shortOption);
}

}  // namespace

std::optional<sources::TextEncoding> EncodingByName(const std::string& name) {
    auto is = [&](std::string_view known) { return text::EqualsIgnoreAsciiCase(name, known); };
    if (is("gbk") || is("cp936") || is("gb2312")) return sources::TextEncoding::kGbk;
    if (is("gb18030")) return sources::TextEncoding::kGb18030;
    if (is("utf-8") || is("utf8")) return sources::TextEncoding::kUtf8;
    return std::nullopt;
}

ParseResult ParseOptions(const std::vector<std::string>& args, bool standardInputIsTerminal) {
    ParseResult result;
    Options& options = result.options;
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };

    // getopt_long wants a writable argv that ends in a null pointer.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.emplace_back("qoril-html2txt-cli");
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    bool outputDirGiven = false;
    bool toStdout = false;
    bool listLinks = false;
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages below are the program's own
    for (;;) {
        const int id = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (id == -1) break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (id) {
            case kOutputDir:
                if (value.empty()) return fail(Tr("the output folder (-o) must not be empty"));
                options.outputDir = value;
                outputDirGiven = true;
                break;
            case kMerge:
                options.mergeName = value;
                break;
            case kJobs: {
                const std::optional<int> jobs = WholeNumber(value, 1, 256);
                if (!jobs) {
                    return fail(Format(Tr("-j needs a whole number from 1 to 256, not '%s'"),
                                       value.c_str()));
                }
                options.jobs = *jobs;
                break;
            }
            case kEncoding:
                options.encoding = EncodingByName(value);
                if (!options.encoding) {
                    return fail(Format(Tr("unknown encoding '%s' (use gbk, utf-8 or gb18030)"),
                                       value.c_str()));
                }
                break;
            case kInputEncoding:
                // The Encoding Standard's labels, any letter case.
                options.inputEncoding = decode::EncodingForLabel(value);
                if (!options.inputEncoding) {
                    return fail(Format(Tr("unknown source encoding '%s' (use a label of the "
                                          "Encoding Standard: utf-8, gbk, big5, shift_jis...)"),
                                       value.c_str()));
                }
                break;
            case kStdout:
                toStdout = true;
                break;
            case kStyle:
                if (text::EqualsIgnoreAsciiCase(value, "rules")) {
                    options.style = sources::TextStyle::kRules;
                } else if (text::EqualsIgnoreAsciiCase(value, "readable")) {
                    options.style = sources::TextStyle::kReadable;
                } else if (text::EqualsIgnoreAsciiCase(value, "main")) {
                    options.style = sources::TextStyle::kMain;
                } else {
                    return fail(Format(Tr("unknown style '%s' (use rules, readable or main)"),
                                       value.c_str()));
                }
                break;
            case kReadable:
                options.style = sources::TextStyle::kReadable;
                break;
            case kMain:
                options.style = sources::TextStyle::kMain;
                break;
            case kDecoded:
                options.decodedOnly = true;
                break;
            case kWeb:
                options.allWeb = true;
                break;
            case kTimeout: {
                const std::optional<int> seconds = WholeNumber(value, 1, 24 * 3600);
                if (!seconds) {
                    return fail(
                        Format(Tr("--timeout needs a whole number of seconds above 0, not '%s'"),
                               value.c_str()));
                }
                options.timeoutSeconds = *seconds;
                break;
            }
            case kRetries: {
                const std::optional<int> retries = WholeNumber(value, 0, 10);
                if (!retries) {
                    return fail(Format(Tr("--retries needs a whole number from 0 to 10, not '%s'"),
                                       value.c_str()));
                }
                options.retries = *retries;
                break;
            }
            case kQuiet:
                options.quiet = true;
                break;
            case kHelp:
                options.showHelp = true;
                break;
            case kVersion:
                options.showVersion = true;
                break;
            case kLinks:
                listLinks = true;
                // "--links=main": only the main block's links; "--links" alone: all.
                if (optarg != nullptr) {
                    if (!text::EqualsIgnoreAsciiCase(value, "main")) {
                        return fail(Format(Tr("unknown value '%s' of --links (use --links or "
                                              "--links=main)"),
                                           value.c_str()));
                    }
                    options.mainLinksOnly = true;
                }
                break;
            case kFollow:
                options.follow = true;
                break;
            case kPerHost: {
                const std::optional<int> perHost = WholeNumber(value, 1, 16);
                if (!perHost) {
                    return fail(Format(Tr("--per-host needs a whole number from 1 to 16, not '%s'"),
                                       value.c_str()));
                }
                options.perHost = *perHost;
                break;
            }
            case kDelay: {
                const std::optional<std::chrono::milliseconds> delay = Seconds(value, 3600);
                if (!delay) {
                    return fail(Format(
                        Tr("--delay needs a number of seconds from 0 to 3600 (such as 1.5), not "
                           "'%s'"),
                        value.c_str()));
                }
                options.delay = *delay;
                break;
            }
            case ':':
                return fail(Format(Tr("option %s needs a value"),
                                   OffendingOption(argv.data(), optind, optopt).c_str()));
            default: {
                const std::string name = OffendingOption(argv.data(), optind, optopt);
                const bool known = std::any_of(
                    std::begin(kLongOptions), std::end(kLongOptions), [&](const option& o) {
                        return o.name != nullptr && name == std::string("--") + o.name;
                    });
                if (known) return fail(Format(Tr("option %s takes no value"), name.c_str()));
                return fail(Format(Tr("unknown option '%s'"), name.c_str()));
            }
        }
    }
    for (int i = optind; i < argc; ++i)
        options.sources.emplace_back(argv[static_cast<std::size_t>(i)]);
    if (options.showHelp || options.showVersion) return result;

    const bool intoFiles = outputDirGiven || options.mergeName.has_value();
    if (listLinks && options.follow) {
        return fail(Tr("--links lists the links and --follow converts them: give one of them"));
    }
    if (options.follow) {
        if (options.sources.empty()) {
            return fail(Tr("--follow needs the address or file of a table of contents"));
        }
        if (std::find(options.sources.begin(), options.sources.end(), "-") !=
            options.sources.end()) {
            return fail(
                Tr("--follow cannot take standard input (-): its links would lead "
                   "nowhere"));
        }
    }
    if (listLinks) {
        if (options.sources.empty()) return fail(Tr("--links needs the address of a page"));
        if (intoFiles || toStdout || options.decodedOnly) {
            return fail(
                Tr("--links lists pages and links: drop -o, --merge, --stdout and --decoded"));
        }
        options.mode = Mode::kLinks;
        return result;
    }
    if (options.sources.empty()) {
        if (standardInputIsTerminal) return fail(Tr("no source given"));
        options.sources.push_back("-");
    }
    // Texts go to standard output unless a folder or a merged file is
    // named: a call never writes files the user did not ask for.
    if (!intoFiles) {
        options.mode = Mode::kStdout;
        return result;
    }
    if (toStdout || options.decodedOnly) {
        return fail(Tr("--stdout and --decoded write no files: drop -o and --merge"));
    }
    if (std::find(options.sources.begin(), options.sources.end(), "-") != options.sources.end()) {
        return fail(Tr("standard input (-) is converted to standard output: drop -o and --merge"));
    }
    options.mode = Mode::kFiles;
    return result;
}

namespace {

// A URI scheme and its colon: a letter, then letters, digits, "+", "-" or
// ".". One letter alone is not taken for a scheme ("C:").
bool StartsWithScheme(const std::string& argument) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(argument[0])) return false;
    return std::all_of(
        argument.begin() + 1, argument.begin() + static_cast<long>(colon), [&](char c) {
            return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        });
}

}  // namespace

sources::Source SourceFromArgument(const std::string& argument, const Options& options) {
    struct stat info {};
    const bool web =
        argument != "-" && (options.allWeb || text::StartsWithIgnoreCase(argument, "http://") ||
                            text::StartsWithIgnoreCase(argument, "https://") ||
                            (StartsWithScheme(argument) && ::stat(argument.c_str(), &info) != 0));
    // Addresses are kept in UTF-8; a path names its file by its bytes.
    if (web) return {sources::SourceKind::kWebPage, FromLocaleCharset(argument)};
    return {sources::SourceKind::kLocalFile, argument};
}

std::string UsageText() {
    // The merged file's offered name is the window's, Chinese in every
    // language: UTF-8 bytes, as it is written, in the locale's set under
    // the Chinese catalogue.
    const std::string merged = "__合并";
    const std::string mergedShown = InChinese() ? InLocaleCharset(merged) : merged;
    std::string usage =
        Tr("Usage: qoril-html2txt-cli [OPTION]... [SOURCE]...\n"
           "Turn HTML pages into plain text.\n");
    usage += "\n";
    usage +=
        Tr("SOURCE is an HTML file, - for standard input, or a web address starting\n"
           "with http:// or https:// (any letter case). Each page is decoded as a browser\n"
           "decides its encoding (a byte-order mark, the server's charset, a <meta>\n"
           "declaration, well-formed UTF-8, and failing these GBK) and converted to text\n"
           "with CR LF line breaks. Without SOURCE, the page is read from standard input,\n"
           "unless that is a terminal.\n");
    usage += "\n";
    usage +=
        Tr("Without -o or --merge, the texts go to standard output, one after another,\n"
           "each followed by CR LF when there are several.\n");
    usage += "\n";
    usage +=
        Tr("With -o DIR, each text goes into DIR as the window writes it: a file's text\n"
           "to NAME.txt (its name up to the last dot), a web page's to TITLE.txt, after\n"
           "the page's <title> (decoded, white space collapsed, cut at 200 bytes) or,\n"
           "without a title, after the address's last path segment without its extension,\n"
           "or else its host. Every name loses \\ / : * ? \" < > | and its leading dots.\n"
           "A later source whose name an earlier one of the call took is written as\n"
           "NAME (2).txt, NAME (3).txt ..., with a warning; files from earlier calls are\n"
           "replaced. Each file is written whole or not at all: it is written beside its\n"
           "name and then renamed, so a failed write or an interrupted call never leaves\n"
           "a text cut short, and a name that is a symbolic link, a FIFO, a folder or a\n"
           "device is not written through. A source that cannot be read or fetched (an\n"
           "error status, a broken body, an address that is not http or https) is named\n"
           "with the reason on standard error and writes no file; nor is its text written\n"
           "to standard output.\n");
    usage += "\n";
    usage += Format(
        Tr("Options:\n"
           "  -o, --output-dir=DIR  write the texts into DIR, created when missing\n"
           "      --merge=NAME      write all texts into one file NAME.txt, in DIR or,\n"
           "                        without -o, in the current folder; each text is\n"
           "                        followed by CR LF (in the readable and main styles\n"
           "                        each opens with its title on a line of its own, and\n"
           "                        two empty lines set texts apart). NAME is cleaned as\n"
           "                        every name is;\n"
           "                        an empty NAME takes the first source's name followed\n"
           "                        by %s (for a web page, its address's last segment\n"
           "                        or host). When no source gives a text, no file is\n"
           "                        written and an earlier one stays\n"
           "  -j, --jobs=N          convert N sources at once (default: one per core);\n"
           "                        the files are the same as with -j 1\n"
           "      --encoding=ENC    encoding of what is written: gbk (also cp936, gb2312),\n"
           "                        utf-8 (also utf8) or gb18030, any letter case. GBK\n"
           "                        has \"?\" for what it lacks; UTF-8 and GB18030 keep\n"
           "                        every character of the page. Default: files in GBK,\n"
           "                        as the window writes them; standard output in the\n"
           "                        locale's character set (UTF-8 under a UTF-8 locale,\n"
           "                        GBK otherwise, the C locale too)\n"
           "      --input-encoding=LABEL\n"
           "                        read every page as LABEL (a label of the WHATWG\n"
           "                        Encoding Standard, any letter case: utf-8, gbk,\n"
           "                        gb18030, big5, shift_jis, euc-kr, windows-1252...)\n"
           "                        whatever it declares; a byte-order mark still wins\n"
           "      --style=STYLE     how a page becomes text: rules (the default: the\n"
           "                        thirteen rules of the window, byte for byte),\n"
           "                        readable (the page read as a browser reads it: blocks,\n"
           "                        list items and table rows on lines of their own,\n"
           "                        paragraphs set apart by one empty line, every\n"
           "                        character reference decoded, hidden parts left out)\n"
           "                        or main (only the page's main text, laid out as\n"
           "                        readable and opened by its title: no menus, bars,\n"
           "                        sidebars, footers, comments or ads)\n"
           "      --readable        the same as --style=readable\n"
           "      --main            the same as --style=main\n"
           "      --stdout          write the texts to standard output (the default\n"
           "                        without -o and --merge)\n"
           "      --decoded         write the decoded page instead of its text, to\n"
           "                        standard output\n"
           "      --web             take every SOURCE as a web address (\"example.com/a\")\n"
           "      --timeout=SECS    give up a web page after SECS quiet seconds (default 90)\n"
           "      --retries=N       try a web page up to N more times (0 to 10, default 3)\n"
           "                        when it could not be reached, broke off, timed out\n"
           "                        or answered 429, 500, 502, 503 or 504, after 1, 2,\n"
           "                        4... seconds, or the wait its Retry-After asks for\n"
           "                        when that is 60 seconds or less; 0: no retries\n"
           "      --links           list each page ADDRESS and every link on it, as the\n"
           "                        window's link import lists them, one per line: kind\n"
           "                        (page or link), TAB, tick (1 or 0), TAB, address, TAB,\n"
           "                        link text; \\ TAB CR LF in the last two written as\n"
           "                        \\\\ \\t \\r \\n. Links are resolved against their page\n"
           "  -q, --quiet           no warnings and no progress line; errors are still shown\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"),
        mergedShown.c_str());
    usage += "\n";
    usage +=
        Tr("Following a table of contents:\n"
           "      --follow          convert, instead of each SOURCE (a web address or an\n"
           "                        HTML file), the links inside its main block, in page\n"
           "                        order, each once: the chapters of a table of\n"
           "                        contents. Every other option works as for the\n"
           "                        sources themselves. A file's links are resolved\n"
           "                        against the file. A page whose main block holds no\n"
           "                        link is named on standard error and fails the call\n"
           "      --links=main      as --links, with only the links inside each page's\n"
           "                        main block: what --follow would convert\n"
           "      --per-host=N      at most N requests to one host at once, 1 to 16\n"
           "                        (default 2), however large -j is\n"
           "      --delay=SECS      wait at least SECS seconds (0 to 3600, such as 1.5)\n"
           "                        between the starts of two requests to one host\n");
    usage += "\n";
    usage +=
        Tr("While it works, a progress line (count, total, current name) is shown on\n"
           "standard error when that is a terminal.\n");
    usage += "\n";
    usage +=
        Tr("Examples:\n"
           "  qoril-html2txt-cli page.html | less\n"
           "      read the text of one page\n"
           "  qoril-html2txt-cli -o texts *.html\n"
           "      convert every page of this folder into texts/, in GBK\n"
           "  qoril-html2txt-cli -j 4 -o news --merge all https://example.com/a.htm b.html\n"
           "      fetch and convert both, four at a time, into the one file news/all.txt\n"
           "  curl -s https://example.com/ | qoril-html2txt-cli --encoding=utf-8 | less\n"
           "      convert a page from standard input and read it as UTF-8\n");
    usage += "\n";
    usage +=
        Tr("Messages are in Chinese under a zh_* locale in UTF-8 or a GB character set\n"
           "(GBK, GB2312, GB18030) and in English under any other; scripts that read them\n"
           "set LC_ALL=C.\n");
    usage += "\n";
    usage +=
        Tr("Exit status: 0 when every source was read and every file written, 1 when\n"
           "anything failed, 2 on a usage error.\n");
    return usage;
}

}  // namespace qoril::cli
