// A wait for workers on a thread without a window (the run's pipeline):
// blocks until the worker ends, its quiet spell passes, or Cancel() is
// called, whichever is first.
#pragma once

#include <condition_variable>
#include <mutex>

#include "worker_wait.h"

namespace qoril::wait {

class CancellableWait : public WorkerWait {
  public:
    // Waits `delay`, or less when cancelled meanwhile; true when the whole
    // delay passed uncancelled.
    bool Pause(std::chrono::milliseconds delay);
    // Every wait, now and later, returns at once.
    void Cancel();
    bool Cancelled() const;

  protected:
    bool WaitUntil(WorkerDone& done, Clock::time_point deadline) override;

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
};

}  // namespace qoril::wait
