// The small commands: the local import and the ticks; and the host's
// status line.
#include <algorithm>
#include <utility>

#include "commands.h"
#include "list_edit.h"

namespace qoril::sources {

// The step reaches the status line only as the text StepStatus makes of it.
void Host::ShowStep(const RunStep& step) {
    SetStatus(StepStatus(step));
}

// A new preview is started first so that any preview still fetching is no longer current and
// cannot refill the boxes emptied just after.
void ClearPreview(PreviewBoxes& boxes) {
    boxes.StartPreview();
    boxes.SetHtmlBoxText({});
    boxes.SetTextBoxText({});
}

// Each path's file name is copied into its item text before the path itself moves into its entry.
// The new entries all go in ticked, and locations listed already are left out.
void ImportLocalPaths(Host& host, std::vector<std::string> paths) {
    if (host.Busy() || paths.empty()) return;
    BusyScope busy(host);
    SourceList sources;
    std::vector<std::string> texts;
    sources.reserve(paths.size());
    texts.reserve(paths.size());
    for (std::string& path : paths) {
        texts.emplace_back(FileNameOf(path));
        sources.push_back({SourceKind::kLocalFile, std::move(path)});
    }
    ClearPreview(host);
    const std::vector<bool> ticks(texts.size(), true);
    AddSources(host, std::move(sources), texts, ticks);
    host.SetProgress(host.ItemCount(), 0);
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

// std::search with an empty needle matches at the start of any non-empty location, but an empty
// location gives back its end. The needle.empty() test ticks those too, so an empty needle ticks
// every entry not ticked yet.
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
