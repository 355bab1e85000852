#include "options.h"

#include <charconv>

#include "text/ansi_text.h"

namespace qoril::cli {

namespace {

// Splits "--name=value" into name and value; `hasValue` tells whether an
// '=' was there.
std::string OptionName(const std::string& arg, std::string* value, bool* hasValue) {
    const std::size_t eq = arg.find('=');
    *hasValue = arg.rfind("--", 0) == 0 && eq != std::string::npos;
    if (!*hasValue) return arg;
    *value = arg.substr(eq + 1);
    return arg.substr(0, eq);
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult result;
    Options& options = result.options;
    bool onlySources = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlySources || arg == "-" || arg.empty() || arg[0] != '-') {
            options.sources.push_back(arg);
            continue;
        }
        std::string value;
        bool hasValue = false;
        const std::string name = OptionName(arg, &value, &hasValue);
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= args.size()) {
                result.error = "option " + name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (name == "--") {
            onlySources = true;
        } else if (name == "-h" || name == "--help") {
            options.showHelp = true;
        } else if (name == "--version") {
            options.showVersion = true;
        } else if (name == "--stdout") {
            options.toStdout = true;
        } else if (name == "--decoded") {
            options.decodedOnly = true;
        } else if (name == "--encoding") {
            if (!takeValue()) return result;
            if (value == "gbk" || value == "GBK") {
                options.encoding = OutputEncoding::kGbk;
            } else if (value == "utf-8" || value == "UTF-8" || value == "utf8") {
                options.encoding = OutputEncoding::kUtf8;
            } else {
                result.error = "unknown encoding '" + value + "' (use gbk or utf-8)";
                return result;
            }
        } else if (name == "-o" || name == "--output-dir") {
            if (!takeValue()) return result;
            options.outputDir = value;
        } else if (name == "--web") {
            options.allWeb = true;
        } else if (name == "--timeout") {
            if (!takeValue()) return result;
            int seconds = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error != std::errc() || end != value.data() + value.size() || seconds <= 0) {
                result.error =
                    "--timeout needs a whole number of seconds above 0, not '" + value + "'";
                return result;
            }
            options.timeoutSeconds = seconds;
        } else {
            result.error = "unknown option '" + arg + "'";
            return result;
        }
        if (hasValue && name != "--encoding" && name != "--output-dir" && name != "--timeout") {
            result.error = "option " + name + " takes no value";
            return result;
        }
    }
    if (!options.showHelp && !options.showVersion && options.sources.empty()) {
        result.error = "no source given";
    }
    return result;
}

sources::Source SourceFromArgument(const std::string& argument, const Options& options) {
    auto startsWith = [&](std::string_view prefix) {
        return argument.size() >= prefix.size() &&
               text::EqualsIgnoreAsciiCase(std::string_view(argument).substr(0, prefix.size()),
                                           prefix);
    };
    const bool web = options.allWeb || startsWith("http://") || startsWith("https://");
    return {web ? sources::SourceKind::kWebPage : sources::SourceKind::kLocalFile, argument};
}

std::string UsageText() {
    return "Usage: qoril-html2txt-cli [OPTIONS] SOURCE...\n"
           "Turn HTML pages into plain text.\n"
           "\n"
           "SOURCE is an HTML file, - for standard input, or a web address starting\n"
           "with http:// or https:// (any letter case). Each page is decoded\n"
           "(UTF-16 and UTF-8 by byte-order mark or charset declaration, anything else\n"
           "taken as GBK) and converted to text with CR LF line breaks.\n"
           "\n"
           "Without --stdout, the text of each file goes to NAME.txt (the file name\n"
           "without its extension) in the output folder, the text of a web page to\n"
           "ADDRESS.txt (the address without \\ / : * ? \" < > |); standard input goes\n"
           "to standard output.\n"
           "\n"
           "Options:\n"
           "  --stdout             write the text to standard output; several sources\n"
           "                       are joined as in a merged file (each text + CR LF)\n"
           "  --decoded            write the decoded page instead of the converted text\n"
           "  --encoding ENC       encoding of what is written: gbk (default) or utf-8\n"
           "  -o, --output-dir DIR folder for the .txt files (default: current folder)\n"
           "      --web            take every SOURCE as a web address (\"example.com/a\")\n"
           "      --timeout SECS   give up a web page after SECS quiet seconds (default 90)\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n"
           "Exit status: 0 when every source was read, 1 when any could not be (its\n"
           "text is then empty, or holds what came before a broken transfer), 2 on a\n"
           "usage error.\n";
}

}  // namespace qoril::cli
