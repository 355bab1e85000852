// qoril-html2txt-cli: the command-line companion. Parses its options, then
// runs each source through the same chain as the window: read the bytes,
// decode them to GBK text, convert the text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "decode/decode.h"
#include "options.h"
#include "source_file.h"
#include "text/ansi_text.h"
#include "web/fetch.h"

#ifndef QORIL_VERSION
#define QORIL_VERSION "0"
#endif

namespace {

using qoril::cli::Options;
using qoril::cli::OutputEncoding;

constexpr const char* kProgram = "qoril-html2txt-cli";

void ReportError(const std::string& name, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgram, name.c_str(), reason.c_str());
}

// Writes ANSI text to a stream in the chosen encoding, piece by piece. A
// double-byte character cut between two pieces is held back and joined with
// the next piece, so the UTF-8 output never splits one.
class TextWriter {
  public:
    TextWriter(std::FILE* file, OutputEncoding encoding) : file_(file), encoding_(encoding) {}

    void Write(std::string_view piece) {
        if (encoding_ == OutputEncoding::kGbk) {
            Put(piece);
            return;
        }
        std::string joined;
        if (!pending_.empty()) {
            joined = pending_ + std::string(piece);
            pending_.clear();
            piece = joined;
        }
        std::size_t pos = 0;
        while (pos < piece.size()) {
            const std::size_t length = qoril::text::CharLengthAt(piece, pos);
            if (length == 1 && qoril::text::IsLeadByte(static_cast<unsigned char>(piece[pos]))) {
                break;  // a lead byte ends the piece
            }
            pos += length;
        }
        Put(qoril::decode::AnsiToUtf8(piece.substr(0, pos)));
        pending_.assign(piece.substr(pos));
    }

    // Writes out a lone lead byte left at the very end.
    void Finish() {
        if (!pending_.empty()) Put(qoril::decode::AnsiToUtf8(pending_));
        pending_.clear();
    }

    bool Failed() const { return failed_; }

  private:
    void Put(std::string_view bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
            failed_ = true;
        }
    }

    std::FILE* file_;
    OutputEncoding encoding_;
    std::string pending_;
    bool failed_ = false;
};

// Decodes (and unless --decoded, converts) one page into `writer`. Both
// steps stream, so a large page is never held again as a whole.
void WritePage(std::string_view bytes, const Options& options, TextWriter& writer) {
    if (options.decodedOnly) {
        qoril::decode::DecodeHtmlBytes(bytes, [&](std::string_view piece) { writer.Write(piece); });
        return;
    }
    qoril::convert::StreamConverter converter([&](std::string_view slice) { writer.Write(slice); });
    qoril::decode::DecodeHtmlBytes(bytes, [&](std::string_view piece) { converter.Feed(piece); });
    converter.Finish();
}

// The name of a web page's text file: its address without the characters
// that file names may not hold (\ / : * ? " < > |), double-byte characters
// stepped over as units, as the window names a page entry.
std::string WebOutputName(std::string_view address) {
    static constexpr std::string_view kIllegal = "\\/:*?\"<>|";
    std::string name;
    for (std::size_t pos = 0; pos < address.size();) {
        const std::size_t length = qoril::text::CharLengthAt(address, pos);
        if (length != 1 || kIllegal.find(address[pos]) == std::string_view::npos) {
            name.append(address.substr(pos, length));
        }
        pos += length;
    }
    return name;
}

std::string OutputPathFor(const std::string& source, bool web, const Options& options) {
    const std::filesystem::path folder(options.outputDir);
    if (web) return (folder / (WebOutputName(source) + ".txt")).string();
    return (folder / std::filesystem::path(source).stem()).string() + ".txt";
}

int Run(const Options& options) {
    int status = 0;
    TextWriter out(stdout, options.encoding);
    for (const std::string& source : options.sources) {
        const bool web = qoril::cli::IsWebSource(source, options);
        qoril::cli::SourceBytes local;
        std::string page;
        std::string_view bytes;
        if (web) {
            qoril::web::Failure failure = qoril::web::Failure::kNone;
            page = qoril::web::FetchUrl(source, &failure, options.timeoutSeconds);
            if (failure != qoril::web::Failure::kNone) {
                // What came before a failure (a cut or broken body) is kept.
                ReportError(source, qoril::web::DescribeFailure(failure));
                status = 1;
            }
            bytes = page;
        } else {
            std::string reason;
            if (!local.Open(source, reason)) {
                ReportError(source, reason);
                status = 1;
                // An unreadable source still yields its (empty) text.
            }
            bytes = local.Bytes();
        }
        if (options.toStdout || (!web && source == "-")) {
            WritePage(bytes, options, out);
            if (options.toStdout && options.sources.size() > 1) out.Write("\r\n");
            continue;
        }
        const std::string target = OutputPathFor(source, web, options);
        std::FILE* file = std::fopen(target.c_str(), "wb");
        if (!file) {
            ReportError(target, std::strerror(errno));
            status = 1;
            continue;
        }
        TextWriter writer(file, options.encoding);
        WritePage(bytes, options, writer);
        writer.Finish();
        if (writer.Failed() | (std::fclose(file) != 0)) {
            ReportError(target, "could not write the file");
            status = 1;
        }
    }
    out.Finish();
    if (out.Failed() || std::fflush(stdout) != 0) {
        ReportError("standard output", "could not write");
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const qoril::cli::ParseResult parsed = qoril::cli::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, parsed.error.c_str(),
                     kProgram);
        return 2;
    }
    if (parsed.options.showHelp) {
        std::fputs(qoril::cli::UsageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.showVersion) {
        std::printf("%s %s\n", kProgram, QORIL_VERSION);
        return 0;
    }
    return Run(parsed.options);
}
