// Command-line options of qoril-html2txt-cli, parsed into a plain struct
// before any work is done.
#pragma once

#include <string>
#include <vector>

#include "sources/source.h"

namespace qoril::cli {

enum class OutputEncoding { kGbk, kUtf8 };

struct Options {
    bool toStdout = false;     // --stdout: text to standard output
    bool decodedOnly = false;  // --decoded: the decoded page, not the text
    OutputEncoding encoding = OutputEncoding::kGbk;
    std::string outputDir = ".";  // -o/--output-dir: where .txt files go
    bool allWeb = false;          // --web: every source is a web address
    int timeoutSeconds = 90;      // --timeout: quiet spell of a web request
    bool showHelp = false;
    bool showVersion = false;
    std::vector<std::string> sources;  // files, "-" for standard input, addresses
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty on a usage error
};

ParseResult ParseOptions(const std::vector<std::string>& args);

// The entry an argument names: a web page when it starts with "http://" or
// "https://" in any letter case, or when --web was given; a local file
// otherwise.
sources::Source SourceFromArgument(const std::string& argument, const Options& options);

std::string UsageText();

}  // namespace qoril::cli
