// The waits without a window, through the quiet-spell loop they share: the
// worker's end ends them, signs of life keep them going past their spell, a
// slice (WaitFor) ends whatever the activity, and a cancel ends the
// cancellable one at once. The worker is a real thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "wait/cancellable_wait.h"
#include "wait/worker_wait.h"

namespace {

using namespace std::chrono_literals;
using qoril::wait::CancellableWait;
using qoril::wait::WorkerDone;
using qoril::wait::WorkerWait;
using Clock = std::chrono::steady_clock;

struct WaitKind {
    std::string name;
    std::function<std::unique_ptr<WorkerWait>()> make;
};

const std::vector<WaitKind>& WaitKinds() {
    static const std::vector<WaitKind> kinds = {
        {"BlockingWait", [] { return std::make_unique<qoril::wait::BlockingWait>(); }},
        {"CancellableWait", [] { return std::make_unique<CancellableWait>(); }},
    };
    return kinds;
}

// A worker that notes a sign of life every `every` for `count` times, then
// ends unless told to go silent.
class Worker {
  public:
    Worker(WorkerDone& done, std::chrono::milliseconds every, int count, bool ends)
        : thread_([&done, every, count, ends, this] {
              for (int i = 0; i < count && !stop_; ++i) {
                  std::this_thread::sleep_for(every);
                  done.NoteActivity();
              }
              if (ends) done.Signal();
          }) {}
    ~Worker() {
        stop_ = true;
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(WaitTest, AWorkerThatEndedEndsTheWait) {
    for (const WaitKind& kind : WaitKinds()) {
        SCOPED_TRACE(kind.name);
        const auto wait = kind.make();
        WorkerDone done;
        done.Signal();
        EXPECT_TRUE(wait->Wait(done, 0s));
        EXPECT_TRUE(wait->Wait(done, 60s));
        EXPECT_TRUE(wait->WaitFor(done, 60s));

        WorkerDone later;
        Worker worker(later, 50ms, 1, true);
        EXPECT_TRUE(wait->Wait(later, 60s));
    }
}

// Five signs of life 300 ms apart keep a 1 s spell going for 1.5 s until
// the worker ends; a worker that then goes silent is given up one spell
// after its last sign, not one spell after the wait began.
TEST(WaitTest, SignsOfLifeKeepTheWaitGoing) {
    for (const WaitKind& kind : WaitKinds()) {
        SCOPED_TRACE(kind.name);
        const auto wait = kind.make();
        {
            WorkerDone done;
            Worker worker(done, 300ms, 5, true);
            EXPECT_TRUE(wait->Wait(done, 1s));
        }
        {
            WorkerDone done;
            Worker worker(done, 300ms, 3, false);
            const auto start = Clock::now();
            EXPECT_FALSE(wait->Wait(done, 1s));
            EXPECT_GE(Clock::now() - start, 1800ms);
        }
    }
}

// The slice WaitForWorker polls with: signs of life do not stretch it.
TEST(WaitTest, ASliceEndsWhateverTheActivity) {
    for (const WaitKind& kind : WaitKinds()) {
        SCOPED_TRACE(kind.name);
        const auto wait = kind.make();
        WorkerDone done;
        Worker worker(done, 20ms, 1000, false);
        const auto start = Clock::now();
        EXPECT_FALSE(wait->WaitFor(done, 300ms));
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, 300ms);
        EXPECT_LT(elapsed, 20s) << "the slice followed the worker's activity";
    }
}

TEST(WaitTest, ACancelEndsTheWaitWhileSignsOfLifeStillCome) {
    CancellableWait wait;
    WorkerDone done;
    Worker worker(done, 50ms, 1000000, false);
    std::thread canceller([&] {
        std::this_thread::sleep_for(300ms);
        wait.Cancel();
    });
    EXPECT_FALSE(wait.Wait(done, 60s));
    EXPECT_TRUE(wait.Cancelled());
    canceller.join();
    // Every later wait, slice and pause returns at once.
    EXPECT_FALSE(wait.Wait(done, 60s));
    EXPECT_FALSE(wait.WaitFor(done, 60s));
    EXPECT_FALSE(wait.Pause(60s));
}

}  // namespace
