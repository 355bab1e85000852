#include "cancellable_wait.h"

namespace qoril::wait {

bool CancellableWait::WaitUntil(WorkerDone& done, Clock::time_point deadline) {
    // The callback runs under the WorkerDone's own lock and takes ours; the
    // wait below therefore never asks the WorkerDone anything while holding
    // ours, only the flag the callback sets.
    bool ended = false;
    done.OnSignal([&] {
        std::lock_guard<std::mutex> lock(mutex_);
        ended = true;
        wake_.notify_all();
    });
    bool early = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        early = wake_.wait_until(lock, deadline, [&] { return ended || cancelled_; });
    }
    done.ClearCallback();
    return early;
}

bool CancellableWait::Pause(std::chrono::milliseconds delay) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, delay, [this] { return cancelled_; });
}

void CancellableWait::Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    wake_.notify_all();
}

bool CancellableWait::Cancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
}

}  // namespace qoril::wait
