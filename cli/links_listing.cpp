#include "links_listing.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decode/decode.h"
#include "sources/commands.h"
#include "sources/host.h"
#include "text/ansi_text.h"

namespace qoril::cli {

namespace {

// A host that only keeps the list the import builds.
class ListingHost : public sources::Host {
  public:
    struct Item {
        std::string text;  // UTF-8, as the window shows it
        bool ticked;
    };
    std::vector<Item> items;

    sources::SourceList& Sources() override { return sources_; }
    int ItemCount() const override { return static_cast<int>(items.size()); }
    std::string ItemText(int index) const override {
        return items[static_cast<std::size_t>(index)].text;
    }
    bool ItemTicked(int index) const override {
        return items[static_cast<std::size_t>(index)].ticked;
    }
    void SetItemTicked(int index, bool ticked) override {
        items[static_cast<std::size_t>(index)].ticked = ticked;
    }
    void AddItem(std::string_view text, bool ticked) override {
        items.push_back({std::string(text), ticked});
    }
    void ClearItems() override { items.clear(); }
    int CurrentItem() const override { return -1; }
    void LockListDrawing(bool) override {}
    void SetHtmlBoxText(std::string_view) override {}
    void SetTextBoxText(std::string_view) override {}
    void SetProgress(int, int) override {}
    bool MergeTicked() const override { return false; }
    void ProcessPendingEvents() override {}
    web::WorkerWait& FetchWait() override { return wait_; }
    bool Closing() const override { return false; }
    bool Busy() const override { return false; }
    void SetBusy(bool) override {}
    std::vector<std::string> AskOpenFiles(const OpenFilesRequest&) override { return {}; }
    std::string AskFolder(const std::string&) override { return {}; }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return std::nullopt;
    }
    void ShowMessage(const std::string&, const std::string&, sources::MessageIcon) override {}

  private:
    sources::SourceList sources_;
    web::BlockingWait wait_;
};

// Escapes the GBK text `field` character by character: the second byte of
// a double-byte character may be a backslash or another ASCII byte (95 5C
// is a character), and is copied with its lead byte, never escaped. A lead
// byte before a control byte is no character: the control byte is escaped,
// so that a listing line never breaks.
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
    ListingHost host;
    sources::LinkImportOptions options;
    options.pipeline.timeoutSeconds = request.timeoutSeconds;
    const std::vector<sources::PageFailure> failures = sources::FillWebLinks(host, pieces, options);
    std::string out;
    const sources::SourceList& list = host.Sources();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string line =
            ListingLine(list[i], host.items[i].ticked, decode::Utf8ToAnsi(host.items[i].text)) +
            "\n";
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
