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

#include "run/progress.h"
#include "sources/source.h"

namespace qoril::cli {

class CliHost : public sources::HeadlessProgress {
  public:
    // `names`: what the line shows for each source, in the run's order;
    // `progress`: where the line goes, or null for none.
    CliHost(std::vector<std::string> names, std::FILE* progress);

    // The text of an item, as the window lists it: a file's name, a web
    // page's address.
    static std::string ItemTextOf(const sources::Source& source);

    void SetProgress(int maximum, int position) override;
    // Clears the progress line, then hands the notice to `retries`.
    void RetryWaiting(int index, const sources::RetryNotice& notice) override;

    // Told of each wait before a retry, with the entry's place; empty: none.
    std::function<void(int index, const sources::RetryNotice& notice)> retries;

  private:
    std::vector<std::string> names_;
    std::FILE* progress_;
    std::chrono::steady_clock::time_point lastShown_{};
    bool lineShown_ = false;
};

}  // namespace qoril::cli
