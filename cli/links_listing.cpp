#include "links_listing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decode/decode.h"
#include "sources/commands.h"
#include "sources/host.h"
#include "sources/links.h"
#include "text/ansi_text.h"

namespace qoril::cli {

namespace {

// No window: no progress to show, a blocking wait for the fetches.
class QuietProgress : public sources::Progress {
  public:
    void SetProgress(int, int) override {}
    void ProcessPendingEvents() override {}
    web::WorkerWait& FetchWait() override { return wait_; }
    bool Closing() const override { return false; }
    bool Busy() const override { return false; }
    void SetBusy(bool) override {}

  private:
    web::BlockingWait wait_;
};

void AppendEscaped(std::string& line, std::string_view field) {
    for (std::size_t pos = 0; pos < field.size();) {
        const std::size_t length = text::CharLengthAt(field, pos);
        if (length > 1 && static_cast<unsigned char>(field[pos + 1]) >= 0x40) {
            line.append(field.substr(pos, length));
            pos += length;
            continue;
        }
        const char c = field[pos++];
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            default:
                line += c;
        }
    }
}

}  // namespace

std::string ListingLine(const sources::Source& source, bool ticked, std::string_view itemText) {
    std::string line = source.kind == sources::SourceKind::kWebLink ? "link\t" : "page\t";
    line += ticked ? "1\t" : "0\t";
    AppendEscaped(line, source.location);
    line += '\t';
    AppendEscaped(line, itemText);
    return line;
}

int ListWebLinks(const LinksRequest& request) {
    std::vector<std::string> pieces;
    for (const std::string& address : request.addresses) {
        pieces.push_back(request.argumentEncoding == sources::TextEncoding::kUtf8
                             ? decode::Utf8ToAnsi(address)
                             : address);
    }
    QuietProgress progress;
    sources::LinkImportOptions options;
    options.pipeline.timeoutSeconds = request.timeoutSeconds;
    const sources::WebLinks links = sources::CollectWebLinks(pieces, progress, options);
    const std::vector<sources::PageFailure>& failures = links.failures;
    std::string out;
    for (const sources::ImportedEntry& entry : links.entries) {
        const std::string line =
            ListingLine({entry.kind, entry.location}, entry.ticked, entry.itemText) + "\n";
        out += sources::EncodeText(line, request.outputEncoding);
    }
    int status = 0;
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) status = 1;
    if (std::fflush(stdout) != 0) status = 1;
    if (status != 0) {
        std::fprintf(stderr, "qoril-html2txt-cli: standard output: %s\n", std::strerror(errno));
    }
    for (const sources::PageFailure& failure : failures) {
        const char* reason = failure.fault.kind == sources::SourceFault::kNotFetched
                                 ? web::DescribeFailure(failure.fault.web)
                                 : "could not be fetched";
        const std::string address = sources::EncodeText(failure.address, request.argumentEncoding);
        std::fprintf(stderr, "qoril-html2txt-cli: %s: %s\n", address.c_str(), reason);
        status = 1;
    }
    return status;
}

}  // namespace qoril::cli
