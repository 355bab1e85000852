// The pages of a link import fetched and searched: the pipeline fetches
// later pages while the run's thread searches earlier ones.
#include "web_links.h"

#include <iterator>
#include <memory>

#include "entry_outputs.h"
#include "main_links.h"

namespace qoril::sources {

WebLinks CollectWebLinks(const std::vector<std::string>& pieces, Progress& progress,
                         const LinkImportOptions& options) {
    SourceList pages;
    for (const std::string& piece : pieces) {
        if (!IsBlankPiece(piece, options.form)) pages.push_back({SourceKind::kWebPage, piece});
    }
    return CollectPageLinks(pages, progress, options);
}

namespace {

// A local page's entries as the link search gave them under its stand-in
// address: the page as the local file, the links beside it as local files.
void BackToLocal(std::vector<ImportedEntry>& entries, const std::string& path) {
    for (ImportedEntry& entry : entries) {
        if (entry.kind == SourceKind::kWebPage) {
            entry = {SourceKind::kLocalFile, path, path, entry.ticked};
        } else if (std::optional<std::string> local = LocalPathOf(entry.location)) {
            entry.kind = SourceKind::kLocalFile;
            entry.location = std::move(*local);
        }
    }
}

}  // namespace

WebLinks CollectPageLinks(const SourceList& pages, Progress& progress,
                          const LinkImportOptions& options) {
    WebLinks links;
    // Each page is searched whole, once it is in: it is collected, decoded,
    // in the import's text form.
    std::vector<std::unique_ptr<CollectedOutput>> collected(pages.size());
    const PipelineOptions pipelineOptions{
        .workers = options.workers,
        .chain = {.encoding = options.form == decode::TextForm::kGbk ? TextEncoding::kGbk
                                                                     : TextEncoding::kUtf8,
                  .convert = false,
                  .keepFailedPages = true,
                  .inputEncoding = options.inputEncoding},
        .output = [&collected](int index) -> EntryOutput* {
            collected[static_cast<std::size_t>(index)] = std::make_unique<CollectedOutput>();
            return collected[static_cast<std::size_t>(index)].get();
        }};
    Pipeline pipeline(pages, pipelineOptions);
    const int count = static_cast<int>(pages.size());
    // No amount of work is known until the first page is in: a moving bar.
    progress.SetProgress(0, 0);
    for (int i = 0; i < count; ++i) {
        const Source& source = pages[static_cast<std::size_t>(i)];
        const std::string& address = source.location;
        if (progress.StopRequested()) {
            links.complete = false;
            links.stopped = true;
            break;
        }
        progress.ShowStep(
            {.kind = RunStep::kFetching, .number = i + 1, .count = count, .name = address});
        const auto every = [](int) { return true; };
        pipeline.Prefetch(i, every);
        // A page waiting for a retry lets the ones after it be fetched.
        if (!WaitForWorker(progress, pipeline.Start(i), [&] { pipeline.Prefetch(i, every); })) {
            links.complete = false;
            links.stopped = !progress.Closing();
            if (!links.stopped) return links;
            break;
        }
        const EntryResult page = pipeline.Take(i);
        if (page.fault) links.failures.push_back({address, page.fault});
        std::unique_ptr<CollectedOutput> text = std::move(collected[static_cast<std::size_t>(i)]);
        // A page that failed is listed with the links its text held.
        const std::string_view html = text ? std::string_view(text->text) : std::string_view();
        const decode::Encoding encoding = text ? text->encoding : decode::Encoding::kUtf8;
        const std::string base = source.IsWeb() ? address : StandInAddress(address);
        std::vector<ImportedEntry> entries =
            PageEntries(base, html, options.form, page.finalAddress, encoding);
        if (options.markMainLinks) {
            const std::vector<bool> marks =
                MainBlockMarks(entries, base, html, options.form, page.finalAddress, encoding);
            links.inMainBlock.insert(links.inMainBlock.end(), marks.begin(), marks.end());
        }
        if (!source.IsWeb()) BackToLocal(entries, address);
        progress.SetProgress(count, i + 1);
        std::move(entries.begin(), entries.end(), std::back_inserter(links.entries));
    }
    progress.ShowStep({});
    progress.SetProgress(count, 0);
    return links;
}

}  // namespace qoril::sources
