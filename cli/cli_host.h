// The command line's host for the window's conversion run: the list is the
// sources given, all ticked; the "合并" box is --merge; the folder dialog
// answers the output folder and the name box the merge name. There is no
// window: no events, no messages; the progress bar becomes a progress line
// on standard error.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "sources/host.h"
#include "web/http_request.h"

namespace qoril::cli {

class CliHost : public sources::SourceListView, public sources::Dialogs, public sources::Progress {
  public:
    // `progress`: where the progress line goes, or null for none.
    CliHost(sources::SourceList sources, std::string folder, std::optional<std::string> mergeName,
            std::FILE* progress);

    // The text of an item, as the window lists it: a file's name, a web
    // page's address.
    static std::string ItemTextOf(const sources::Source& source);

    // sources::SourceListView: every source, ticked; "合并" is --merge.
    const sources::SourceList& Sources() const override { return sources_; }
    int ItemCount() const override { return static_cast<int>(sources_.size()); }
    std::string ItemText(int index) const override;
    bool ItemTicked(int) const override { return true; }
    bool MergeTicked() const override { return mergeName_.has_value(); }

    // sources::Dialogs: the folder is -o, the merged name --merge.
    std::string AskFolder(const std::string&) override { return folder_; }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return mergeName_;
    }
    void ShowMessage(const std::string&, const std::string&, sources::MessageIcon) override {}
    bool AskRetryFailed(const std::string&, const std::string&) override { return false; }

    // sources::Progress
    void SetProgress(int maximum, int position) override;
    void ProcessPendingEvents() override {}
    wait::WorkerWait& FetchWait() override { return wait_; }
    bool Closing() const override { return false; }
    bool Busy() const override { return busy_; }
    void SetBusy(bool busy) override { busy_ = busy; }
    void SetStatus(const std::string&) override {}
    bool StopRequested() const override { return false; }

  private:
    sources::SourceList sources_;
    std::string folder_;
    std::optional<std::string> mergeName_;
    std::FILE* progress_;
    std::chrono::steady_clock::time_point lastShown_{};
    bool lineShown_ = false;
    bool busy_ = false;
    wait::BlockingWait wait_;
};

}  // namespace qoril::cli
