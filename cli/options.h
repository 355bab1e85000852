// Command-line options of qoril-html2txt-cli, parsed into a plain struct
// before any work is done.
#pragma once

#include <string>
#include <vector>

namespace qoril::cli {

enum class OutputEncoding { kGbk, kUtf8 };

struct Options {
    bool toStdout = false;     // --stdout: text to standard output
    bool decodedOnly = false;  // --decoded: the decoded page, not the text
    OutputEncoding encoding = OutputEncoding::kGbk;
    std::string outputDir = ".";  // -o/--output-dir: where .txt files go
    bool showHelp = false;
    bool showVersion = false;
    std::vector<std::string> sources;  // files, or "-" for standard input
};

struct ParseResult {
    Options options;
    std::string error;  // non-empty on a usage error
};

ParseResult ParseOptions(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace qoril::cli
