// How the waiting side waits for a worker thread (WorkerWait), and the plain
// wait that blocks the calling thread (BlockingWait). The window has a wait
// of its own that handles events meanwhile, the run's pipeline one that can
// be cancelled (cancellable_wait.h); the fetches, the pipeline and the
// command line all wait through this interface.
//
// A wait gives up after a quiet spell: a span in which the worker neither
// ended nor noted activity (WorkerDone::NoteActivity, on every byte from a
// server), nor did the waiting side see activity of its own (the window's
// input events). Every wait shares the one loop that keeps that spell
// (WorkerWait::Wait); a wait only says how it blocks until a given time.
#pragma once

#include <chrono>

#include "worker_done.h"

namespace qoril::wait {

class WorkerWait {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~WorkerWait() = default;

    // Returns true when the worker ended, false when a quiet spell of
    // `quietSpell` passed first, or the wait was cancelled. The spell runs
    // from the start of the wait, the worker's last activity or the waiting
    // side's own, whichever came latest: a page still arriving is never
    // given up.
    bool Wait(WorkerDone& done, std::chrono::seconds quietSpell);

    // Returns when the worker ended or `limit` passed, whatever the
    // activity meanwhile, or when the wait was cancelled; true when the
    // worker ended. A caller that must look at something else now and then
    // (a stop request) waits in such slices.
    bool WaitFor(WorkerDone& done, std::chrono::milliseconds limit);

  protected:
    // Blocks until the worker ends, `deadline` passes or the wait is
    // cancelled; false only when the deadline passed first. Returns at once
    // when the worker has ended already.
    virtual bool WaitUntil(WorkerDone& done, Clock::time_point deadline) = 0;
    // The waiting side's own last sign of life; none by default.
    virtual Clock::time_point LastOwnActivity() const { return {}; }
};

// Blocks the calling thread; no events are handled meanwhile, and nothing
// cancels it.
class BlockingWait : public WorkerWait {
  protected:
    bool WaitUntil(WorkerDone& done, Clock::time_point deadline) override;
};

}  // namespace qoril::wait
