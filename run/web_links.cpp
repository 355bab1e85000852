// The pages of a link import fetched and searched: the pipeline fetches
// later pages while the run's thread searches earlier ones.
#include "web_links.h"

#include <iterator>
#include <memory>

#include "entry_outputs.h"

namespace qoril::sources {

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
    const PipelineOptions pipelineOptions{
        .workers = options.workers,
        .chain = {.encoding = options.form == decode::TextForm::kGbk ? TextEncoding::kGbk
                                                                     : TextEncoding::kUtf8,
                  .convert = false,
                  .keepFailedPages = true},
        .output = [&collected](int index) -> EntryOutput* {
            collected[static_cast<std::size_t>(index)] = std::make_unique<CollectedOutput>();
            return collected[static_cast<std::size_t>(index)].get();
        }};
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
        progress.ShowStep(
            {.kind = RunStep::kFetching, .number = i + 1, .count = count, .name = address});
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
    progress.ShowStep({});
    progress.SetProgress(count, 0);
    return links;
}

}  // namespace qoril::sources
