// qoril-html2txt-cli: the command-line companion. Parses its options, then
// runs each source through the same chain as the window: read the bytes,
// decode them to GBK text, convert the text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert.h"
#include "decode/decode.h"
#include "options.h"
#include "sources/chain.h"
#include "sources/source.h"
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
    // Writes to `file`, or appends to `collected` when that is given.
    TextWriter(std::FILE* file, OutputEncoding encoding, std::string* collected = nullptr)
        : file_(file), encoding_(encoding), collected_(collected) {}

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
        if (collected_ != nullptr) {
            collected_->append(bytes);
            return;
        }
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
            failed_ = true;
        }
    }

    std::FILE* file_;
    OutputEncoding encoding_;
    std::string* collected_;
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

std::string DescribeSourceFault(const qoril::sources::SourceFault& fault) {
    switch (fault.kind) {
        case qoril::sources::SourceFault::kCannotRead:
            return std::strerror(fault.error);
        case qoril::sources::SourceFault::kTooLarge:
            return "too large";
        case qoril::sources::SourceFault::kNotFetched:
            return qoril::web::DescribeFailure(fault.web);
        case qoril::sources::SourceFault::kNone:
            break;
    }
    return {};
}

std::string DescribeWriteFault(const qoril::sources::WriteFault& fault) {
    using qoril::sources::WriteFault;
    switch (fault.kind) {
        case WriteFault::kBadName:
            return fault.name == qoril::sources::NameFault::kTooLong
                       ? "file name too long"
                       : "file name holds a control character";
        case WriteFault::kOwnSource:
            return "would write over one of its own sources";
        case WriteFault::kSystem:
            return std::strerror(fault.error);
        case WriteFault::kExists:
        case WriteFault::kNone:
            break;
    }
    return {};
}

// The path of a source's text file: the window's output name in the output
// folder.
std::string OutputPathFor(const qoril::sources::Source& source, const Options& options) {
    const bool local = !source.IsWeb();
    const std::string name =
        qoril::sources::DeriveOutputName(
            local ? std::string(qoril::sources::FileNameOf(source.location)) : source.location,
            local) +
        ".txt";
    const std::string& folder = options.outputDir;
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

int Run(const Options& options) {
    int status = 0;
    TextWriter out(stdout, options.encoding);
    qoril::sources::FetchSettings settings;
    settings.timeoutSeconds = options.timeoutSeconds;
    for (const std::string& argument : options.sources) {
        const qoril::sources::Source source = qoril::cli::SourceFromArgument(argument, options);
        qoril::sources::SourceFault fault;
        // What came before a failure (a cut or broken body) is kept; an
        // unreadable source still yields its (empty) text.
        const qoril::text::ByteBlock bytes = qoril::sources::SourceBytes(source, settings, &fault);
        if (fault) {
            ReportError(argument, DescribeSourceFault(fault));
            status = 1;
        }
        if (options.toStdout || (!source.IsWeb() && argument == "-")) {
            WritePage(bytes, options, out);
            if (options.toStdout && options.sources.size() > 1) out.Write("\r\n");
            continue;
        }
        std::string text;
        TextWriter collect(nullptr, options.encoding, &text);
        WritePage(bytes, options, collect);
        collect.Finish();
        const std::string target = OutputPathFor(source, options);
        // A source that failed never replaces an earlier good text.
        const qoril::sources::WriteFault written = qoril::sources::WriteFileBytes(
            target, text,
            fault ? qoril::sources::WriteMode::kCreateNew : qoril::sources::WriteMode::kReplace);
        if (written && written.kind != qoril::sources::WriteFault::kExists) {
            ReportError(target, DescribeWriteFault(written));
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
