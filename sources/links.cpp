#include "links.h"

#include <iterator>
#include <optional>
#include <set>

#include "character_references.h"
#include "commands.h"
#include "convert/convert.h"
#include "decode/decode.h"
#include "decode/url_query.h"
#include "entry_names.h"
#include "link_search.h"
#include "text/ansi_text.h"
#include "web/uri_reference.h"

namespace qoril::sources {

namespace {

// Nothing but blanks: spaces and ideographic spaces (U+3000), in `form`.
bool IsBlankPiece(std::string_view piece, decode::TextForm form) {
    if (form == decode::TextForm::kGbk) return text::IsBlankText(piece);
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    while (!piece.empty()) {
        if (piece.front() == ' ') {
            piece.remove_prefix(1);
        } else if (piece.substr(0, 3) == kIdeographicSpace) {
            piece.remove_prefix(3);
        } else {
            return false;
        }
    }
    return true;
}

// A link's text that shows nothing: blanks, tabs and line breaks only. No
// byte of these is part of a double-byte character.
bool IsBlankLabel(std::string_view label, decode::TextForm form) {
    std::string kept;
    for (const char c : label) {
        if (c != '\t' && c != '\r' && c != '\n' && c != '\f') kept += c;
    }
    return IsBlankPiece(kept, form);
}

}  // namespace

std::string LinkLocation(std::string_view pageAddress, std::string_view href,
                         decode::TextForm form) {
    const std::string decoded = DecodeCharacterReferences(href, form);
    if (const auto scheme = web::SchemeOf(decoded)) {
        const std::string lower = text::ToLowerAscii(*scheme);
        if (lower != "http" && lower != "https") return std::string(href);
    }
    std::string base(text::TrimBlanks(pageAddress));
    if (!text::StartsWithIgnoreCase(base, "http://") &&
        !text::StartsWithIgnoreCase(base, "https://")) {
        base.insert(0, "http://");
    }
    return web::ResolveReference(base, decoded);
}

std::vector<std::string> SplitAddresses(std::string_view typed, decode::TextForm form) {
    std::vector<std::string> pieces;
    if (form == decode::TextForm::kGbk) {
        // "；" in code page 936, found character by character.
        const std::string semicolons = text::ReplaceAll(typed, "\xA3\xBB", ";");
        pieces = text::Split(semicolons, ";");
    } else {
        // In UTF-8 no byte of a character is ASCII, and "；" cannot start
        // inside another character: plain byte searches serve.
        constexpr std::string_view kFullWidth = "\xEF\xBC\x9B";
        std::string piece;
        for (std::size_t at = 0; at < typed.size();) {
            const bool fullWidth = typed.substr(at, kFullWidth.size()) == kFullWidth;
            if (fullWidth || typed[at] == ';') {
                pieces.push_back(std::move(piece));
                piece.clear();
                at += fullWidth ? kFullWidth.size() : 1;
            } else {
                piece += typed[at++];
            }
        }
        pieces.push_back(std::move(piece));
    }
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

namespace {

// The query of a link (UTF-8) in the page's encoding, as browsers send it:
// the path stays UTF-8.
std::string EncodeLinkQuery(const std::string& location, decode::Encoding pageEncoding) {
    const std::size_t query = location.find('?');
    if (query == std::string::npos) return location;
    const std::size_t fragment = location.find('#', query);
    const std::size_t end = fragment == std::string::npos ? location.size() : fragment;
    const std::string_view whole(location);
    std::string encoded(whole.substr(0, query + 1));
    encoded += decode::EncodeQuery(whole.substr(query + 1, end - query - 1), pageEncoding);
    encoded += whole.substr(end);
    return encoded;
}

}  // namespace

std::vector<ImportedEntry> PageEntries(std::string_view address, std::string_view page,
                                       decode::TextForm form, std::string_view finalAddress,
                                       decode::Encoding pageEncoding) {
    std::string base(finalAddress.empty() ? address : finalAddress);
    if (const std::optional<std::string_view> baseHref = FindBaseHref(page)) {
        // A base that is no web address (javascript:, a broken one) is
        // ignored, as browsers ignore it.
        std::string resolved = LinkLocation(base, *baseHref, form);
        const std::optional<std::string_view> scheme = web::SchemeOf(resolved);
        if (scheme && (text::EqualsIgnoreAsciiCase(*scheme, "http") ||
                       text::EqualsIgnoreAsciiCase(*scheme, "https"))) {
            base = std::move(resolved);
        }
    }
    std::vector<ImportedEntry> entries;
    entries.push_back({SourceKind::kWebPage, std::string(address), std::string(address), true});
    // A table of contents often links a chapter twice (its title and a
    // "next" link): the first stays, with its text.
    std::set<std::string> listed;
    for (const LinkMatch& link : FindLinks(page)) {
        if (!link.href.empty() && (link.href[0] == '#' || link.href[0] == '?')) continue;
        std::string location = LinkLocation(base, link.href, form);
        if (form == decode::TextForm::kUtf8) location = EncodeLinkQuery(location, pageEncoding);
        if (!listed.insert(location).second) continue;
        // A link without text (an image, an empty anchor) is listed by
        // its address's last segment, not as a blank row.
        std::string label = convert::ConvertHtmlToText(link.inner);
        if (IsBlankLabel(label, form)) label = AddressName(location);
        entries.push_back({SourceKind::kWebLink, std::move(location), std::move(label), false});
    }
    return entries;
}

WebLinks CollectWebLinks(const std::vector<std::string>& pieces, Progress& progress,
                         const LinkImportOptions& options) {
    WebLinks links;
    SourceList pages;
    for (const std::string& piece : pieces) {
        if (!IsBlankPiece(piece, options.form)) pages.push_back({SourceKind::kWebPage, piece});
    }
    // Each page is searched whole, once it is in: it is collected, decoded,
    // in the import's text form.
    std::vector<std::unique_ptr<CollectedOutput>> collected(pages.size());
    PipelineOptions pipelineOptions = options.pipeline;
    pipelineOptions.chain.encoding =
        options.form == decode::TextForm::kGbk ? TextEncoding::kGbk : TextEncoding::kUtf8;
    pipelineOptions.chain.convert = false;
    pipelineOptions.chain.keepFailedPages = true;
    pipelineOptions.output = [&collected](int index) -> EntryOutput* {
        collected[static_cast<std::size_t>(index)] = std::make_unique<CollectedOutput>();
        return collected[static_cast<std::size_t>(index)].get();
    };
    Pipeline pipeline(pages, pipelineOptions);
    const int count = static_cast<int>(pages.size());
    // No amount of work is known until the first page is in: a moving bar.
    progress.SetProgress(0, 0);
    for (int i = 0; i < count; ++i) {
        const std::string& address = pages[static_cast<std::size_t>(i)].location;
        if (progress.StopRequested()) {
            links.complete = false;
            links.stopped = true;
            break;
        }
        progress.SetStatus("正在下载 " + std::to_string(i + 1) + "/" + std::to_string(count) +
                           "：" + address);
        pipeline.Prefetch(i, [](int) { return true; });
        if (!WaitForWorker(progress, pipeline.Start(i))) {
            links.complete = false;
            links.stopped = !progress.Closing();
            if (!links.stopped) return links;
            break;
        }
        const EntryResult page = pipeline.Take(i);
        if (page.fault) links.failures.push_back({address, page.fault});
        std::unique_ptr<CollectedOutput> text = std::move(collected[static_cast<std::size_t>(i)]);
        // A page that failed is listed with the links its text held.
        std::vector<ImportedEntry> entries = PageEntries(
            address, text ? std::string_view(text->text) : std::string_view(), options.form,
            page.finalAddress, text ? text->encoding : decode::Encoding::kUtf8);
        progress.SetProgress(count, i + 1);
        std::move(entries.begin(), entries.end(), std::back_inserter(links.entries));
    }
    progress.SetStatus("");
    progress.SetProgress(count, 0);
    return links;
}

void ImportWebLinks(SourceListEditor& list, Dialogs& dialogs, PreviewBoxes& boxes,
                    Progress& progress, TextEncoding encoding) {
    if (progress.Busy()) return;
    const std::string prompt = std::string("请输入完整的网页路径(URL)。\r\n例如：") + kHomePage +
                               "\r\n多个网址以分号分隔，如果页面链接太多建议分批转换。";
    const std::optional<std::string> typed = dialogs.AskText(prompt, "输入网页路径", "");
    if (!typed || progress.Closing()) return;
    // Busy from here on: while the address is asked for, nothing runs.
    BusyScope busy(progress);
    // Addresses, pages and labels are UTF-8 throughout, as the front
    // gives and takes them. A label shows what the chosen encoding keeps:
    // in GBK, "?" for what code page 936 lacks, as its file name and text
    // will have.
    auto shown = [encoding](const std::string& label) {
        return encoding == TextEncoding::kGbk ? decode::AnsiToUtf8(decode::Utf8ToAnsi(label))
                                              : label;
    };
    const std::string& addresses = *typed;
    if (IsBlankPiece(addresses, decode::TextForm::kUtf8)) return;
    // The list is replaced in one go when the pages are in; until then the
    // front shows the old entries, locked.
    ClearPreview(boxes);
    const WebLinks links = CollectWebLinks(SplitAddresses(addresses, decode::TextForm::kUtf8),
                                           progress, LinkImportOptions{});
    // A stopped import lists what it gathered so far.
    if ((!links.complete && !links.stopped) || progress.Closing()) return;
    SourceList sources;
    std::vector<std::string> texts;
    std::vector<bool> ticks;
    sources.reserve(links.entries.size());
    texts.reserve(links.entries.size());
    ticks.reserve(links.entries.size());
    for (const ImportedEntry& entry : links.entries) {
        sources.push_back({entry.kind, entry.location});
        texts.push_back(entry.kind == SourceKind::kWebLink ? shown(entry.itemText)
                                                           : entry.itemText);
        ticks.push_back(entry.ticked);
    }
    // An import stopped before its first page came leaves the list as it
    // was.
    if (!links.entries.empty() || !links.stopped) {
        list.ReplaceSources(std::move(sources), texts, ticks);
    }
    if (links.failures.empty() && !links.stopped) return;
    std::string message;
    if (links.stopped) {
        message = "已停止：已列出 " + std::to_string(links.entries.size()) + " 项。";
    }
    if (!links.failures.empty()) {
        if (!message.empty()) message += "\r\n";
        message += "以下网页无法下载：";
    }
    for (const PageFailure& failure : links.failures) {
        message += "\r\n" + failure.address + "：" + DescribeSourceFault(failure.fault);
    }
    dialogs.ShowMessage(message, "提示", MessageIcon::kNone);
}

}  // namespace qoril::sources
