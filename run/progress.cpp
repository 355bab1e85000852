// The wait for a worker on the front's thread.
#include "progress.h"

#include <chrono>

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

}  // namespace qoril::sources
