// Command-line options of qoril-html2txt-cli, parsed into a plain struct
// before any work is done. The parsing is getopt_long's, so options behave
// as in GNU tools: "-oDIR", "-o DIR", "--output-dir=DIR", "--output-dir DIR",
// grouped short flags ("-qj4"), options after sources, and "--" ending
// options.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "decode/encoding_label.h"
#include "sources/chain.h"
#include "sources/source.h"

namespace qoril::cli {

// What the call does with its sources.
enum class Mode {
    kFiles,   // the window's conversion run into a folder (-o or --merge)
    kStdout,  // texts (or decoded pages) to standard output, the default
    kLinks,   // each page and its links listed, as the window's link import
};

struct Options {
    Mode mode = Mode::kStdout;
    bool decodedOnly = false;  // --decoded: the decoded page, not the text
    // --encoding; unset: files in GBK, standard output in the locale's set.
    std::optional<sources::TextEncoding> encoding;
    // --input-encoding: what every page is read as (a byte-order mark
    // still wins); unset: each page decides.
    std::optional<decode::Encoding> inputEncoding;
    // --style (--readable): the thirteen rules, or laid out for reading.
    sources::TextStyle style = sources::TextStyle::kRules;
    std::string outputDir = ".";             // -o/--output-dir; --merge alone: here
    std::optional<std::string> mergeName;    // --merge
    int jobs = 0;                            // -j/--jobs; 0: one per core
    bool allWeb = false;                     // --web: every source is a web address
    int timeoutSeconds = 90;                 // --timeout: quiet spell of a web request
    int retries = sources::kDefaultRetries;  // --retries: further attempts at a web page
    bool quiet = false;                      // -q/--quiet: no warnings, no progress
    // --links=main: only the links inside each page's main block.
    bool mainLinksOnly = false;
    // --follow: the links inside each source's main block are the sources.
    bool follow = false;
    // --sort=natural: the sources as the window lists files
    // (sources::SortLikeFileManager); --sort=given, the default: as typed.
    bool sortNatural = false;
    int perHost = 2;                     // --per-host: requests to one host at once
    std::chrono::milliseconds delay{0};  // --delay: between starts of requests to one host
    bool showHelp = false;
    bool showVersion = false;
    std::vector<std::string> sources;  // files, "-" for standard input, addresses
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty on a usage error
};

// `args` without the program name. Without a SOURCE, standard input is the
// source ("-") unless it is a terminal, which is a usage error.
ParseResult ParseOptions(const std::vector<std::string>& args, bool standardInputIsTerminal);

// The encoding of a name given to --encoding (any letter case); nothing
// for a name not known.
std::optional<sources::TextEncoding> EncodingByName(const std::string& name);

// The entry an argument names: a web page when it starts with "http://" or
// "https://" in any letter case, or when --web was given; also when it
// starts with another scheme ("ftp://x/y", "mailto:a@b") and names no file
// that exists, so that it fails as not a web address rather than as a
// missing file; a local file otherwise. An address typed without its
// scheme (LooksLikeAddress: "localhost:8765/x") is a local file too, which
// fails as missing with a hint to add http://. (source_argument.cpp)
sources::Source SourceFromArgument(const std::string& argument, const Options& options);

// The text of --help, in the messages' language. (help.cpp)
std::string UsageText();

}  // namespace qoril::cli
