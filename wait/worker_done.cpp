/*
 * Shared state sits behind a pointer to State; Signal sets the flag under its mutex, wakes blocked
 * waiters, then runs and drops any callback left by OnSignal. The waits block on the condition
 * variable with the flag as predicate, while the activity time is an atomic read and written
 * without the lock.
 */
#include "worker_done.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace qoril::wait {

struct WorkerDone::State {
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool signalled = false;
    std::function<void()> callback;
    // Kept as a raw tick count so it fits an atomic; it starts at construction time.
    std::atomic<std::chrono::steady_clock::rep> lastActivity{
        std::chrono::steady_clock::now().time_since_epoch().count()};
};

WorkerDone::WorkerDone() : state_(std::make_unique<State>()) {}
WorkerDone::~WorkerDone() = default;

void WorkerDone::Signal() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->signalled = true;
    state_->ended.notify_all();
    // Called under the lock, so that ClearCallback can promise the callback
    // is not running once it returns.
    if (state_->callback) state_->callback();
    // Dropping it after the call makes the callback run at most once.
    state_->callback = nullptr;
}

bool WorkerDone::IsSignalled() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->signalled;
}

bool WorkerDone::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->ended.wait_for(lock, limit, [this] { return state_->signalled; });
}

bool WorkerDone::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->ended.wait_until(lock, deadline, [this] { return state_->signalled; });
}

void WorkerDone::NoteActivity() {
    // Relaxed order suffices: only the time itself is shared, nothing else is published through
    // it.
    state_->lastActivity.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                               std::memory_order_relaxed);
}

std::chrono::steady_clock::time_point WorkerDone::LastActivity() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(state_->lastActivity.load(std::memory_order_relaxed)));
}

void WorkerDone::OnSignal(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->signalled) {
        // Runs under our lock, so the callback must not call back into this object.
        callback();
        return;
    }
    state_->callback = std::move(callback);
}

void WorkerDone::ClearCallback() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->callback = nullptr;
}

}  // namespace qoril::wait
