// Parsing the command line (options.h): the table of options getopt_long
// reads, the values each option takes (whole numbers, seconds, encodings,
// styles, orders) and the usage errors for what does not fit, then the
// checks of the options against one another that pick the call's mode.
// The help is help.cpp's; what a SOURCE names is source_argument.cpp's.
#include "options.h"

#include <getopt.h>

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
    // A short option's id is its own letter, so getopt_long returns the same value for "-o" and
    // "--output-dir". The ids of options without a letter start at 256, above any char, so none
    // can collide with a letter or with ':' and '?', which getopt_long returns on errors.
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
    kSort,
};

// getopt_long reads the table up to the all-null last row, which the default case's search skips
// by its null name. Because --links has optional_argument, it only gets a value written as
// "--links=main"; a separate word after it is a source.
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
    {"sort", required_argument, nullptr, kSort},
    {nullptr, 0, nullptr, 0},
};
// The leading ":" makes getopt_long tell a missing value from an unknown
// option.
constexpr char kShortOptions[] = ":o:j:qh";

// A whole number from `low` to `high`, or nothing.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
    int value = 0;
    // from_chars takes no leading '+' or blank. The end check turns down trailing text such as
    // "4x", and a value out of int's range fails with an error. So for 1 to 256, "0", "4x" and ""
    // all give nothing.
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
    // The fixed format takes no exponent, so "1e3" stops at "1" and fails the end check. The
    // negated range test also fails a NaN, whose comparisons are all false.
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(value >= 0 && value <= most)) {
        return std::nullopt;
    }
    // Rounded to the nearest millisecond: 1.5 gives 1500.5, which becomes 1500 ms, and 0.0004
    // gives 0.9, which becomes 0 ms.
    return std::chrono::milliseconds(static_cast<long long>(value * 1000 + 0.5));
}

// The option a getopt error is about, as the user typed it: a long option
// without its value, or the short letter.
std::string OffendingOption(char* const* argv, int index, int shortOption) {
    // After an error, getopt_long has already moved optind past the offending word, so that word
    // is argv[index - 1]. A long option is cut at '=', so "--quiet=1" names "--quiet". A short
    // letter is rebuilt from optopt because the word may be a group such as "-qx".
    const std::string arg = index > 0 ? argv[index - 1] : "";
    if (arg.rfind("--", 0) == 0) return arg.substr(0, arg.find('='));
    return std::string("-") + static_cast<char>(shortOption);
}

}  // namespace

// Several names map to one encoding: "gbk", "CP936" and "GB2312" all give kGbk. A name such as
// "latin1" gives nothing, which ParseOptions turns into a usage error.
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
    // Returns the whole result with the error set; fields filled before the error stay set, so
    // callers must test the error first, as main does.
    auto fail = [&](std::string error) {
        result.error = std::move(error);
        return result;
    };

    // getopt_long wants a writable argv that ends in a null pointer.
    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    // getopt_long starts its scan at index 1, so a program name fills argv[0].
    storage.emplace_back("qoril-html2txt-cli");
    storage.insert(storage.end(), args.begin(), args.end());
    // The pointers point into storage's strings, so argv must not be used once storage is gone.
    std::vector<char*> argv;
    for (std::string& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(storage.size());

    bool outputDirGiven = false;
    bool toStdout = false;
    bool listLinks = false;
    // With glibc, 0 also resets the scanner's hidden state, which 1 would not.
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages below are the program's own
    for (;;) {
        const int id = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
        if (id == -1) break;
        // optarg is null for an option without a value and for "--links" alone, which is why the
        // links case tests optarg and not this empty string.
        const std::string value = optarg != nullptr ? optarg : "";
        // Each case overwrites its field, so the last of a repeated option wins: "--readable
        // --style=rules" ends in the rules style.
        switch (id) {
            case kOutputDir:
                // An empty folder name is refused; any -o, even "-o .", makes the call write
                // files.
                if (value.empty()) return fail(Tr("the output folder (-o) must not be empty"));
                options.outputDir = value;
                outputDirGiven = true;
                break;
            case kMerge:
                // --merge alone also makes the call write files, into outputDir, which defaults to
                // ".".
                options.mergeName = value;
                break;
            case kJobs: {
                // 0 is refused here, so jobs can only be 0, meaning one per core, when -j is not
                // given.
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
                // Standard output is already the default; this flag only matters to the conflict
                // checks below.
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
                // --readable and --main set the same field as --style, so the last of them wins.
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
                // 1 to 86400 seconds (24 × 3600): "0" fails.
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
                // 0 allows no further attempt after the first; at most 10.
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
                // At most 16 requests to one host at once.
                const std::optional<int> perHost = WholeNumber(value, 1, 16);
                if (!perHost) {
                    return fail(Format(Tr("--per-host needs a whole number from 1 to 16, not '%s'"),
                                       value.c_str()));
                }
                options.perHost = *perHost;
                break;
            }
            case kDelay: {
                // Up to 3600 s, that is 3 600 000 ms.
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
            case kSort:
                if (text::EqualsIgnoreAsciiCase(value, "natural")) {
                    options.sortNatural = true;
                } else if (text::EqualsIgnoreAsciiCase(value, "given")) {
                    options.sortNatural = false;
                } else {
                    return fail(
                        Format(Tr("unknown order '%s' (use given or natural)"), value.c_str()));
                }
                break;
            // ':' comes back only because kShortOptions starts with ':', for an option missing its
            // required value.
            case ':':
                return fail(Format(Tr("option %s needs a value"),
                                   OffendingOption(argv.data(), optind, optopt).c_str()));
            // getopt_long returns '?' both for an unknown option and for a value given to an
            // option that takes none. The name, cut at '=', is looked up in the table to tell them
            // apart. "--quiet=yes" is known, so it "takes no value". "--qiet", "-x" and an
            // ambiguous prefix such as "--d" match no full name, so they are unknown.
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
    // GNU getopt_long moves the non-option words to the end of argv, so the sources are read from
    // there and not from args.
    for (int i = optind; i < argc; ++i)
        options.sources.emplace_back(argv[static_cast<std::size_t>(i)]);
    // Help and version skip the checks below, so "--help --links" with no address shows the help.
    if (options.showHelp || options.showVersion) return result;

    // A merged file counts as writing files even without -o.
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
    // Links mode returns before standard input can become a source, so piped input does not stand
    // in for a missing address.
    if (listLinks) {
        if (options.sources.empty()) return fail(Tr("--links needs the address of a page"));
        if (intoFiles || toStdout || options.decodedOnly) {
            return fail(
                Tr("--links lists pages and links: drop -o, --merge, --stdout and --decoded"));
        }
        options.mode = Mode::kLinks;
        return result;
    }
    // With --follow, empty sources were already refused above, so only the other modes get here.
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
    // Both flags stand for output that is not files: -o with --stdout is a usage error.
    if (toStdout || options.decodedOnly) {
        return fail(Tr("--stdout and --decoded write no files: drop -o and --merge"));
    }
    // This also catches standard input taken as the source by default: "cat page |
    // qoril-html2txt-cli -o out" fails here.
    if (std::find(options.sources.begin(), options.sources.end(), "-") != options.sources.end()) {
        return fail(Tr("standard input (-) is converted to standard output: drop -o and --merge"));
    }
    options.mode = Mode::kFiles;
    return result;
}

}  // namespace qoril::cli
