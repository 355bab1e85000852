// What a worker thread signals when it ends, and the signs of life it gives
// meanwhile. The waits of worker_wait.h wait on it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qoril::wait {

// What a worker signals when it ends. The waiting side either blocks on it
// or asks to be called back; the callback runs on the worker's thread.
class WorkerDone {
  public:
    WorkerDone();
    ~WorkerDone();
    WorkerDone(const WorkerDone&) = delete;
    WorkerDone& operator=(const WorkerDone&) = delete;

    // Marks the worker as ended and wakes the waiter.
    void Signal();
    bool IsSignalled() const;
    // Notes that bytes came from the server just now: a sign of life that
    // starts the waiter's quiet spell afresh. Cheap; callable from any
    // thread.
    void NoteActivity();
    // When NoteActivity was last called; the time of construction before.
    std::chrono::steady_clock::time_point LastActivity() const;
    // Blocks until signalled or `limit` has passed; true when signalled.
    bool WaitFor(std::chrono::milliseconds limit);
    // Blocks until signalled or `deadline`; true when signalled.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Calls `callback` once, when signalled (at once if already signalled).
    // The callback runs on the signalling thread and must be cheap.
    void OnSignal(std::function<void()> callback);
    // Drops the callback; after this returns it is not running and will not
    // run.
    void ClearCallback();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qoril::wait
