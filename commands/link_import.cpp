// The window's link import: the addresses asked for (or dropped), the
// pages fetched and searched (run/web_links.h), their entries added, and
// what failed said; and the ticks of the links in the pages' main blocks.
#include "link_import.h"

#include <optional>
#include <set>

#include "commands.h"
#include "decode/decode.h"
#include "run/web_links.h"

namespace qoril::sources {

namespace {

// What `links` listed, and which of its links lie in a main block.
MainBlockLinks MainBlockLinksOf(const WebLinks& links) {
    MainBlockLinks found;
    for (std::size_t i = 0; i < links.entries.size(); ++i) {
        found.listed.insert(links.entries[i].location);
        if (i < links.inMainBlock.size() && links.inMainBlock[i]) {
            found.inMain.insert(links.entries[i].location);
        }
    }
    return found;
}

}  // namespace

void ImportWebLinks(Host& host, TextEncoding encoding, const WorkerOptions& workers) {
    MainBlockLinks found;
    ImportWebLinks(host, encoding, found, workers);
}

void ImportWebLinks(Host& host, TextEncoding encoding, MainBlockLinks& found,
                    const WorkerOptions& workers) {
    if (host.Busy()) return;
    const std::string prompt = std::string("请输入完整的网页路径(URL)。\r\n例如：") + kHomePage +
                               "\r\n多个网址以分号、空格或换行分隔，如果页面链接太多建议分批转换。";
    const std::optional<std::string> typed = host.AskText(prompt, "输入网页路径", "");
    if (!typed || host.Closing()) return;
    ImportWebAddresses(host, SplitAddresses(*typed, decode::TextForm::kUtf8), encoding, found,
                       workers);
}

void ImportWebAddresses(Host& host, const std::vector<std::string>& addresses,
                        TextEncoding encoding, MainBlockLinks& found,
                        const WorkerOptions& workers) {
    if (host.Busy() || addresses.empty()) return;
    // Busy from here on: while the addresses were asked for, nothing ran.
    BusyScope busy(host);
    // Addresses, pages and labels are UTF-8 throughout, as the front
    // gives and takes them. A label shows what the chosen encoding keeps:
    // in GBK, "?" for what code page 936 lacks, as its file name and text
    // will have.
    auto shown = [encoding](const std::string& label) {
        return encoding == TextEncoding::kGbk ? decode::AnsiToUtf8(decode::Utf8ToAnsi(label))
                                              : label;
    };
    // The new entries are added in one go when the pages are in; until
    // then the front shows the old entries, locked.
    ClearPreview(host);
    const WebLinks links = CollectWebLinks(
        addresses, host, LinkImportOptions{.workers = workers, .markMainLinks = true});
    // A stopped import lists what it gathered so far.
    if ((!links.complete && !links.stopped) || host.Closing()) return;
    // A page that could not be fetched is not listed, nor the links its
    // error page held: the message names it, and the list keeps only what
    // can be converted.
    std::set<std::string> failed;
    for (const PageFailure& failure : links.failures)
        failed.insert(failure.address);
    SourceList sources;
    std::vector<std::string> texts;
    std::vector<bool> ticks;
    bool skipping = false;
    for (const ImportedEntry& entry : links.entries) {
        if (entry.kind == SourceKind::kWebPage) skipping = failed.count(entry.location) != 0;
        if (skipping) continue;
        sources.push_back({entry.kind, entry.location});
        texts.push_back(entry.kind == SourceKind::kWebLink ? shown(entry.itemText)
                                                           : entry.itemText);
        ticks.push_back(entry.ticked);
    }
    AddSources(host, std::move(sources), texts, ticks);
    // What the pages hold is remembered with what earlier imports found,
    // as their entries stay listed beside the new ones.
    if (!links.entries.empty()) {
        MainBlockLinks now = MainBlockLinksOf(links);
        found.listed.merge(now.listed);
        found.inMain.merge(now.inMain);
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
    host.ShowMessage(message, "提示", MessageIcon::kNone);
}

void TickMainBlockLinks(Host& host, MainBlockLinks& found) {
    if (host.Busy()) return;
    const SourceList& sources = host.Sources();
    const int count = std::min(host.ItemCount(), static_cast<int>(sources.size()));
    bool known = true;
    for (int i = 0; i < count && known; ++i)
        known = found.listed.count(sources[static_cast<std::size_t>(i)].location) != 0;
    if (!known) {
        std::vector<std::string> pages;
        for (int i = 0; i < count; ++i) {
            const Source& source = sources[static_cast<std::size_t>(i)];
            if (source.kind == SourceKind::kWebPage) pages.push_back(source.location);
        }
        if (pages.empty()) {
            host.ShowMessage("列表中没有网页，无法找出正文中的链接。", "提示", MessageIcon::kNone);
            return;
        }
        BusyScope busy(host);
        const WebLinks links =
            CollectWebLinks(pages, host, LinkImportOptions{.markMainLinks = true});
        if (!links.complete || host.Closing()) return;
        found = MainBlockLinksOf(links);
        // The list's own entries stand, whether the pages still list them.
        for (int i = 0; i < count; ++i)
            found.listed.insert(sources[static_cast<std::size_t>(i)].location);
    }
    for (int i = 0; i < std::min(host.ItemCount(), static_cast<int>(host.Sources().size())); ++i) {
        const Source& source = host.Sources()[static_cast<std::size_t>(i)];
        const bool tick =
            source.kind == SourceKind::kWebLink && found.inMain.count(source.location) != 0;
        if (host.ItemTicked(i) != tick) host.SetItemTicked(i, tick);
    }
}

}  // namespace qoril::sources
