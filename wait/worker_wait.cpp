#include "worker_wait.h"

#include <algorithm>

namespace qoril::wait {

bool WorkerWait::Wait(WorkerDone& done, std::chrono::seconds quietSpell) {
    const auto start = Clock::now();
    for (;;) {
        // The end of the spell moves with every sign of life, so it is read
        // anew each time the wait wakes; the signs themselves never wake it.
        const auto end = std::max({start, done.LastActivity(), LastOwnActivity()}) + quietSpell;
        if (Clock::now() >= end) break;
        if (WaitUntil(done, end)) break;
    }
    return done.IsSignalled();
}

bool WorkerWait::WaitFor(WorkerDone& done, std::chrono::milliseconds limit) {
    WaitUntil(done, Clock::now() + limit);
    return done.IsSignalled();
}

bool BlockingWait::WaitUntil(WorkerDone& done, Clock::time_point deadline) {
    return done.WaitUntil(deadline);
}

}  // namespace qoril::wait
