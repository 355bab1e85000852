// What the command line shows of a run: the progress line on standard
// error, "[3/120] chapter003.html", redrawn at most ten times a second.
// There is no window: no events, no stop, no status text. The waits before
// retries go to a notifier of the caller's.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "sources/host.h"
#include "wait/worker_wait.h"

namespace qoril::cli {

class CliHost : public sources::Progress {
  public:
    // `names`: what the line shows for each source, in the run's order;
    // `progress`: where the line goes, or null for none.
    CliHost(std::vector<std::string> names, std::FILE* progress);

    // The text of an item, as the window lists it: a file's name, a web
    // page's address.
    static std::string ItemTextOf(const sources::Source& source);

    void SetProgress(int maximum, int position) override;
    void ProcessPendingEvents() override {}
    wait::WorkerWait& FetchWait() override { return wait_; }
    bool Closing() const override { return false; }
    bool Busy() const override { return false; }
    void SetBusy(bool) override {}
    void SetStatus(const std::string&) override {}
    bool StopRequested() const override { return false; }
    // Clears the progress line, then hands the notice to `retries`.
    void RetryWaiting(int index, const sources::RetryNotice& notice) override;

    // Told of each wait before a retry, with the entry's place; empty: none.
    std::function<void(int index, const sources::RetryNotice& notice)> retries;

  private:
    std::vector<std::string> names_;
    std::FILE* progress_;
    std::chrono::steady_clock::time_point lastShown_{};
    bool lineShown_ = false;
    wait::BlockingWait wait_;
};

}  // namespace qoril::cli
