// What a run needs of the front it runs in: where it shows how far it is
// and what it does, how the front's thread waits for a worker, and whether
// the front goes away or asks it to stop. The run reports values (a step,
// a retry's notice); each front words them in its own language.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "sources/fetch_settings.h"
#include "wait/worker_wait.h"

namespace qoril::sources {

// What a run or a link import is doing, for the front to word ("正在下载
// 3/120：第二章" in the window).
struct RunStep {
    enum Kind {
        kNone,          // nothing: the front clears what it showed
        kFetching,      // a web page is being fetched
        kConverting,    // a local file is being read and converted
        kWaitingRetry,  // a web page waits to be fetched again: see `retry`
    };
    Kind kind = kNone;
    int number = 0;  // the entry's place among those of the pass, from 1
    int count = 0;   // the entries of the pass
    // The entry as the front lists it: its item text, or else its address
    // or its file's name. UTF-8.
    std::string name = {};
    RetryNotice retry = {};
};

// A wait in whole seconds, rounded to the nearest: how every front words
// the wait before a retry.
inline long long WholeSeconds(std::chrono::milliseconds delay) {
    return std::chrono::round<std::chrono::seconds>(delay).count();
}

// How a run shows its progress and waits while it works. A role of the
// window's host (commands/host.h); the headless fronts start from
// HeadlessProgress.
class Progress {
  public:
    virtual ~Progress() = default;
    virtual void SetProgress(int maximum, int position) = 0;
    // Lets the front handle the events that are waiting.
    virtual void ProcessPendingEvents() = 0;
    // How the front's thread waits for a worker, handling its events
    // meanwhile.
    virtual wait::WorkerWait& FetchWait() = 0;
    // True once the front is going away: a running command stops at its
    // next wait and touches the front no more.
    virtual bool Closing() const = 0;
    // True once the user asked the import or run in progress to stop: it
    // ends at its next step, keeping what it has done.
    virtual bool StopRequested() const = 0;
    // What is being done, shown with the progress; kNone when nothing is.
    // A front without a status line takes nothing here.
    virtual void ShowStep(const RunStep& step) { static_cast<void>(step); }
    // A run's entry `index` (its place in the list) waits to be fetched
    // again, on the front's thread; the step already says so. A front
    // that words it otherwise (the command line) takes it here.
    virtual void RetryWaiting(int index, const RetryNotice& notice) {
        static_cast<void>(index);
        static_cast<void>(notice);
    }
};

// A front without a window (the command line, the tests' fronts): no
// progress shown, no events, no stop, and a wait that blocks. A front
// overrides only what it uses. Progress is a virtual base, so that a front
// that is also the commands' host (commands/host.h) takes these defaults.
class HeadlessProgress : public virtual Progress {
  public:
    void SetProgress(int maximum, int position) override {
        static_cast<void>(maximum);
        static_cast<void>(position);
    }
    void ProcessPendingEvents() override {}
    wait::WorkerWait& FetchWait() override { return wait_; }
    bool Closing() const override { return false; }
    bool StopRequested() const override { return false; }

  private:
    wait::BlockingWait wait_;
};

// Waits on the front's thread until `done` is signalled, letting the
// front's events through; false when the front is going away first, or when
// a stop is requested before the worker ends (looked at every 100 ms).
// `slice`, when set, is called on the front's thread after each look.
bool WaitForWorker(Progress& progress, wait::WorkerDone& done,
                   const std::function<void()>& slice = {});

}  // namespace qoril::sources
