#include "links_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decode/decode.h"
#include "language.h"
#include "reasons.h"
#include "run/progress.h"
#include "run/web_links.h"
#include "sources/links.h"
#include "text/ansi_text.h"

namespace qoril::cli {

namespace {

// Escapes by characters: a byte of a double-byte GBK character is never
// taken for a backslash. (UTF-8 holds no ASCII byte inside a character.)
void AppendEscaped(std::string& line, std::string_view field, decode::TextForm form) {
    const bool gbk = form == decode::TextForm::kGbk;
    for (std::size_t pos = 0; pos < field.size();) {
        const std::size_t length = gbk ? text::CharLengthAt(field, pos) : 1;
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

std::string ListingLine(const sources::Source& source, bool ticked, std::string_view itemText,
                        decode::TextForm form) {
    std::string line = source.kind == sources::SourceKind::kWebLink ? "link\t" : "page\t";
    line += ticked ? "1\t" : "0\t";
    AppendEscaped(line, source.location, form);
    line += '\t';
    AppendEscaped(line, itemText, form);
    return line;
}

int ListWebLinks(const LinksRequest& request) {
    // The addresses come in, and the failed ones go out, in the locale's
    // encoding; inside, everything is UTF-8, and the lines are written in
    // the output's encoding ("?" in GBK for what it lacks).
    const decode::TextForm form = decode::TextForm::kUtf8;
    const bool gbkArguments = request.argumentEncoding == sources::TextEncoding::kGbk;
    std::vector<std::string> pieces;
    for (const std::string& address : request.addresses)
        pieces.push_back(gbkArguments ? decode::AnsiToUtf8(address) : address);
    // No window: no progress to show, a blocking wait for the fetches.
    sources::HeadlessProgress progress;
    const sources::LinkImportOptions options{.workers = {.maxPerHost = request.perHost,
                                                         .timeoutSeconds = request.timeoutSeconds,
                                                         .retries = request.retries,
                                                         .hostSpacing = request.delay},
                                             .markMainLinks = request.mainOnly};
    const sources::WebLinks links = sources::CollectWebLinks(pieces, progress, options);
    const std::vector<sources::PageFailure>& failures = links.failures;
    // With mainOnly, the pages (each opens its entries, the one ticked)
    // whose main block gave no link, as the page was given.
    std::vector<std::string> withoutMainLinks;
    std::string out;
    for (std::size_t i = 0; i < links.entries.size(); ++i) {
        const sources::ImportedEntry& entry = links.entries[i];
        if (request.mainOnly && entry.ticked) {
            withoutMainLinks.push_back(entry.location);
        } else if (request.mainOnly && !links.inMainBlock[i]) {
            continue;
        } else if (request.mainOnly && !withoutMainLinks.empty()) {
            withoutMainLinks.back().clear();  // it has one
        }
        const std::string line =
            ListingLine({entry.kind, entry.location}, entry.ticked, entry.itemText, form) + "\n";
        sources::TextEncoder encoder(request.outputEncoding, form,
                                     [&out](std::string_view bytes) { out.append(bytes); });
        encoder.Feed(line);
        encoder.Finish();
    }
    int status = 0;
    if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) status = 1;
    if (std::fflush(stdout) != 0) status = 1;
    if (status != 0) {
        std::fprintf(stderr, Tr("%s: %s: %s\n"), "qoril-html2txt-cli", Tr("standard output"),
                     ErrorText(errno).c_str());
    }
    const bool chinese = InChinese();
    for (const std::string& page : withoutMainLinks) {
        const bool failed = std::any_of(failures.begin(), failures.end(), [&](const auto& failure) {
            return failure.address == page;
        });
        if (page.empty() || failed) continue;
        const std::string address = gbkArguments ? decode::Utf8ToAnsi(page) : page;
        std::fprintf(stderr, Tr("%s: %s: %s\n"), "qoril-html2txt-cli", address.c_str(),
                     Tr("its main block holds no links to follow"));
        status = 1;
    }
    for (const sources::PageFailure& failure : failures) {
        // In English the failure's short text; in Chinese the window's reason.
        const std::string reason = chinese ? SourceReason(failure.fault)
                                   : failure.fault.kind == sources::SourceFault::kNotFetched
                                       ? web::DescribeFailure(failure.fault.web)
                                       : "could not be fetched";
        const std::string address =
            gbkArguments ? decode::Utf8ToAnsi(failure.address) : failure.address;
        std::fprintf(stderr, Tr("%s: %s: %s\n"), "qoril-html2txt-cli", address.c_str(),
                     reason.c_str());
        status = 1;
    }
    return status;
}

}  // namespace qoril::cli
