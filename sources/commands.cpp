// The waits and the small commands: the local import and the ticks.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "commands.h"

namespace qoril::sources {

namespace {

// How often a wait for a worker looks whether a stop was asked for.
constexpr std::chrono::milliseconds kStopPoll{100};

// Signals the tick it is given after kStopPoll, on a thread of its own,
// so that the front's wait returns that often although the worker has not
// ended; the front's own wait (an event loop) keeps handling events in
// between.
class StopPoll {
  public:
    StopPoll() : thread_([this] { Loop(); }) {}
    ~StopPoll() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    StopPoll(const StopPoll&) = delete;
    StopPoll& operator=(const StopPoll&) = delete;

    void Arm(std::shared_ptr<web::WorkerDone> tick) {
        std::lock_guard<std::mutex> lock(mutex_);
        tick_ = std::move(tick);
        changed_.notify_all();
    }

  private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!ending_) {
            if (!tick_) {
                changed_.wait(lock);
                continue;
            }
            std::shared_ptr<web::WorkerDone> tick = tick_;
            if (changed_.wait_for(lock, kStopPoll, [&] { return ending_ || tick_ != tick; })) {
                continue;
            }
            tick->Signal();
            tick_.reset();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::shared_ptr<web::WorkerDone> tick_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace

bool WaitForWorker(Progress& progress, web::WorkerDone& done) {
    // A worker that has ended gives its result, stop or not: what is done
    // stays.
    if (done.IsSignalled()) return !progress.Closing();
    StopPoll poll;
    while (!done.IsSignalled()) {
        if (progress.Closing() || progress.StopRequested()) return false;
        // The worker keeps its own time-out; this only lets events through
        // until the worker ends or the next look at the stop request.
        auto tick = std::make_shared<web::WorkerDone>();
        done.OnSignal([tick] { tick->Signal(); });
        poll.Arm(tick);
        progress.FetchWait().Wait(*tick, std::chrono::hours(1));
        done.ClearCallback();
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
