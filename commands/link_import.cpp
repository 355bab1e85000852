// The window's link import: the addresses asked for, the pages fetched and
// searched (run/web_links.h), the list replaced, and what failed said.
#include <optional>

#include "commands.h"
#include "decode/decode.h"
#include "run/web_links.h"

namespace qoril::sources {

void ImportWebLinks(Host& host, TextEncoding encoding) {
    if (host.Busy()) return;
    const std::string prompt = std::string("请输入完整的网页路径(URL)。\r\n例如：") + kHomePage +
                               "\r\n多个网址以分号分隔，如果页面链接太多建议分批转换。";
    const std::optional<std::string> typed = host.AskText(prompt, "输入网页路径", "");
    if (!typed || host.Closing()) return;
    // Busy from here on: while the address is asked for, nothing runs.
    BusyScope busy(host);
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
    ClearPreview(host);
    const WebLinks links = CollectWebLinks(SplitAddresses(addresses, decode::TextForm::kUtf8), host,
                                           LinkImportOptions{});
    // A stopped import lists what it gathered so far.
    if ((!links.complete && !links.stopped) || host.Closing()) return;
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
        host.ReplaceSources(std::move(sources), texts, ticks);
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

}  // namespace qoril::sources
