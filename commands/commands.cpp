// The waits and the small commands: the local import and the ticks.
#include <algorithm>
#include <chrono>
#include <utility>

#include "commands.h"

namespace qoril::sources {

namespace {

// How often a wait for a worker looks whether a stop was asked for.
constexpr std::chrono::milliseconds kStopPoll{100};

}  // namespace

bool WaitForWorker(Progress& progress, wait::WorkerDone& done, const std::function<void()>& slice) {
    // A worker that has ended gives its result, stop or not: what is done
    // stays.
    if (done.IsSignalled()) return !progress.Closing();
    while (!done.IsSignalled()) {
        if (progress.Closing() || progress.StopRequested()) return false;
        // The worker keeps its own time-out; this slice only lets the
        // front's events through until the worker ends or the next look at
        // the stop request. The front's wait keeps the time itself (the
        // window's with a timer in its event loop), so no thread wakes it.
        progress.FetchWait().WaitFor(done, kStopPoll);
        if (slice) slice();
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

void TickSourcesByAddress(SourceListEditor& list, std::string_view needle) {
    const SourceList& sources = list.Sources();
    const int count = std::min(list.ItemCount(), static_cast<int>(sources.size()));
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto same = [&](char a, char b) { return lower(a) == lower(b); };
    for (int i = 0; i < count; ++i) {
        if (list.ItemTicked(i)) continue;
        const std::string& location = sources[static_cast<std::size_t>(i)].location;
        if (std::search(location.begin(), location.end(), needle.begin(), needle.end(), same) !=
                location.end() ||
            needle.empty()) {
            list.SetItemTicked(i, true);
        }
    }
}

void InvertSourceTicks(SourceListEditor& list) {
    const int count = list.ItemCount();
    for (int i = 0; i < count; ++i)
        list.SetItemTicked(i, !list.ItemTicked(i));
}

}  // namespace qoril::sources
