// Waiting for a worker thread: what the worker signals when it ends
// (WorkerDone), how the waiting side waits for it (WorkerWait), and the
// plain wait that blocks the calling thread (BlockingWait). The window has a
// wait of its own that handles events meanwhile; the fetches, the run's
// pipeline and the command line all wait through these.
//
// A wait gives up after a quiet spell: a span in which the worker neither
// ended nor noted activity (NoteActivity, on every byte from a server).
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace qoril::web {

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

// How the caller waits for the worker.
class WorkerWait {
  public:
    virtual ~WorkerWait() = default;
    // Returns true when the worker ended, false when a quiet spell of
    // `quietSpell` passed first: a spell in which the worker neither ended
    // nor received a byte (done.LastActivity()), nor, where the wait handles
    // events, any input event arrived.
    virtual bool Wait(WorkerDone& done, std::chrono::seconds quietSpell) = 0;
};

// Blocks the calling thread; no events are handled meanwhile. Bytes from
// the server start the quiet spell afresh.
class BlockingWait : public WorkerWait {
  public:
    bool Wait(WorkerDone& done, std::chrono::seconds quietSpell) override;
};

}  // namespace qoril::web
