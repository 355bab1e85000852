// The waits and the small commands: the local import and the ticks.
#include <chrono>
#include <utility>

#include "commands.h"

namespace qoril::sources {

bool WaitForWorker(Progress& progress, web::WorkerDone& done) {
    while (!done.IsSignalled()) {
        if (progress.Closing()) return false;
        // The worker keeps its own time-out; this only lets events through.
        progress.FetchWait().Wait(done, std::chrono::hours(1));
    }
    return !progress.Closing();
}

void ClearPreview(PreviewBoxes& boxes) {
    boxes.StartPreview();
    boxes.SetHtmlBoxText({});
    boxes.SetTextBoxText({});
}

void ImportLocalPaths(SourceListEditor& list, PreviewBoxes& boxes, Progress& progress,
                      std::vector<std::string> paths) {
    if (progress.Busy() || paths.empty()) return;
    BusyScope busy(progress);
    SortPaths(paths);
    SourceList sources;
    std::vector<std::string> texts;
    sources.reserve(paths.size());
    texts.reserve(paths.size());
    for (std::string& path : paths) {
        texts.emplace_back(FileNameOf(path));
        sources.push_back({SourceKind::kLocalFile, std::move(path)});
    }
    ClearPreview(boxes);
    const std::vector<bool> ticks(texts.size(), true);
    list.ReplaceSources(std::move(sources), texts, ticks);
    progress.SetProgress(static_cast<int>(texts.size()), 0);
}

void TickAllSources(SourceListEditor& list) {
    const int count = list.ItemCount();
    for (int i = 0; i < count; ++i)
        list.SetItemTicked(i, true);
}

void UntickAllSources(SourceListEditor& list) {
    const int count = list.ItemCount();
    for (int i = 0; i < count; ++i)
        list.SetItemTicked(i, false);
}

void InvertSourceTicks(SourceListEditor& list) {
    const int count = list.ItemCount();
    for (int i = 0; i < count; ++i)
        list.SetItemTicked(i, !list.ItemTicked(i));
}

}  // namespace qoril::sources
