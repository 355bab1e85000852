#include "follow.h"

#include <cstdio>
#include <set>

#include "cli_host.h"
#include "language.h"
#include "reasons.h"
#include "run/web_links.h"
#include "web_module.h"

namespace qoril::cli {

std::vector<Input> ArgumentInputs(const Options& options) {
    std::vector<Input> inputs;
    inputs.reserve(options.sources.size());
    for (const std::string& argument : options.sources) {
        sources::Source source = SourceFromArgument(argument, options);
        std::string itemText = CliHost::ItemTextOf(source);
        inputs.push_back({std::move(source), std::move(itemText), argument});
    }
    return inputs;
}

std::vector<Input> FollowedInputs(const Options& options, std::shared_ptr<sources::HostGate> gate,
                                  bool& failed) {
    const std::vector<Input> pages = ArgumentInputs(options);
    sources::SourceList list;
    for (const Input& page : pages)
        list.push_back(page.source);
    // The pages are searched in UTF-8, the form addresses are kept in.
    sources::HeadlessProgress progress;
    sources::LinkImportOptions linkOptions{.workers = {.maxPerHost = options.perHost,
                                                       .timeoutSeconds = options.timeoutSeconds,
                                                       .retries = options.retries,
                                                       // The program fetches through the web module
                                                       // and links no network code.
                                                       .fetcher = FetchThroughWebModule,
                                                       .hostGate = std::move(gate)},
                                           .markMainLinks = true,
                                           .inputEncoding = options.inputEncoding};
    const sources::WebLinks links = sources::CollectPageLinks(list, progress, linkOptions);

    // A page that could not be read is named with its reason, as the
    // argument was typed.
    std::set<std::string> failedPages;
    for (const sources::PageFailure& failure : links.failures) {
        failedPages.insert(failure.address);
        for (const Input& page : pages) {
            if (page.source.location != failure.address) continue;
            std::fprintf(stderr, Tr("%s: %s: %s\n"), "qoril-html2txt-cli", page.shown.c_str(),
                         SourceReason(failure.fault).c_str());
            break;
        }
        failed = true;
    }
    std::vector<Input> inputs;
    std::set<std::pair<sources::SourceKind, std::string>> taken;
    std::size_t page = 0;  // pages whose entries have begun
    int found = 0;         // links in the last one's main block
    auto pageEnds = [&] {
        if (page == 0 || found > 0) return;
        const Input& ended = pages[page - 1];
        if (failedPages.count(ended.source.location) != 0) return;
        std::fprintf(stderr, Tr("%s: %s: %s\n"), "qoril-html2txt-cli", ended.shown.c_str(),
                     Tr("its main block holds no links to follow"));
        failed = true;
    };
    for (std::size_t i = 0; i < links.entries.size(); ++i) {
        const sources::ImportedEntry& entry = links.entries[i];
        // Each page's entries open with its own, the one entry ticked.
        if (entry.ticked) {
            pageEnds();
            ++page;
            found = 0;
            continue;
        }
        if (!links.inMainBlock[i]) continue;
        ++found;
        // A page lists each link once; a chapter that two pages list is
        // converted once, at its first place.
        const bool local = entry.kind == sources::SourceKind::kLocalFile;
        const sources::SourceKind kind =
            local ? sources::SourceKind::kLocalFile : sources::SourceKind::kWebLink;
        if (!taken.insert({kind, entry.location}).second) continue;
        const std::string shown = local ? entry.location : InLocaleCharset(entry.location);
        inputs.push_back({{kind, entry.location}, entry.itemText, shown});
    }
    pageEnds();
    return inputs;
}

}  // namespace qoril::cli
