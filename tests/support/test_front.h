// A front without a window for the commands: the list is what the test
// gives, the dialogs answer what the test set, and a stop comes when the
// test says. Every message, offer, status and preview failure is recorded.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/host.h"
#include "commands/messages.h"
#include "run/progress.h"
#include "sources/retry.h"
#include "sources/source.h"

namespace qoril::testing {

using sources::Source;
using sources::SourceList;

// A front without a window: the list is what the test gives, the dialogs
// answer what the test set, and a stop comes when the test says. The rest
// of the progress is HeadlessProgress's.
class TestFront : public sources::Host, public sources::HeadlessProgress {
  public:
    // SourceListEditor
    const SourceList& Sources() const override { return sources_; }
    int ItemCount() const override { return static_cast<int>(sources_.size()); }
    std::string ItemText(int index) const override { return texts_[Index(index)]; }
    bool ItemTicked(int index) const override { return ticks_[Index(index)]; }
    bool MergeTicked() const override { return merge; }
    void SetItemTicked(int index, bool ticked) override { ticks_[Index(index)] = ticked; }
    void ReplaceSources(SourceList sources, const std::vector<std::string>& texts,
                        const std::vector<bool>& ticks) override {
        sources_ = std::move(sources);
        texts_ = texts;
        ticks_ = ticks;
    }
    // Web entries named by their address, files by their name, all ticked.
    void SetList(const SourceList& sources) {
        std::vector<std::string> texts;
        for (const Source& source : sources) {
            texts.push_back(source.IsWeb() ? source.location
                                           : std::string(sources::FileNameOf(source.location)));
        }
        ReplaceSources(sources, texts, std::vector<bool>(sources.size(), true));
    }

    // Dialogs
    std::string AskFolder(const std::string&) override {
        ++foldersAsked;
        return folder;
    }
    std::optional<std::string> AskText(const std::string&, const std::string&,
                                       const std::string&) override {
        return typed;
    }
    void ShowMessage(const std::string& text, const std::string& title,
                     sources::MessageIcon) override {
        messages.push_back(text);
        titles.push_back(title);
    }
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string& folder) override {
        messages.push_back(text);
        titles.push_back(title);
        reportFolders.push_back(folder);
    }
    bool AskConfirm(const std::string& question, const std::string&) override {
        questions.push_back(question);
        return confirm;
    }
    bool AskRetryFailed(const std::string& text, const std::string& title,
                        const std::string& folder) override {
        EXPECT_EQ(title, "完成");
        offers.push_back(text);
        reportFolders.push_back(folder);
        return retryAnswers-- > 0;
    }

    // Progress
    void ProcessPendingEvents() override {
        if (onEvents) onEvents();
    }
    bool Busy() const override { return busy_; }
    void SetBusy(bool busy) override { busy_ = busy; }
    void SetStatus(const std::string& text) override {
        statuses.push_back(text);
        if (stopAtStatus > 0 && static_cast<int>(statuses.size()) >= stopAtStatus) stop = true;
    }
    bool StopRequested() const override { return stop; }
    void RetryWaiting(int index, const sources::RetryNotice& notice) override {
        retriesTold.push_back(std::to_string(index) + " " + std::to_string(notice.retry) + "/" +
                              std::to_string(notice.retries) + " " +
                              sources::DescribeSourceFault(notice.why));
    }

    // PreviewBoxes
    void SetHtmlBoxText(std::string_view utf8) override { html = utf8; }
    void SetTextBoxText(std::string_view utf8) override { text = utf8; }
    unsigned StartPreview() override { return ++preview_; }
    bool PreviewCurrent(unsigned number) const override { return number == preview_; }
    void ShowPreviewFailure(const std::string& reason) override { failures.push_back(reason); }
    void ShowPreviewLoading(bool loading) override {
        loadingTold.push_back(loading);
        if (onLoading) onLoading(loading);
    }
    std::vector<bool> loadingTold;
    std::function<void(bool)> onLoading;

    std::string folder;
    bool merge = false;
    std::function<void()> onEvents;  // called where the front would handle its events
    std::optional<std::string> typed;
    int retryAnswers = 0;  // how many offers to retry are taken
    bool confirm = false;  // the answer to every question
    std::vector<std::string> questions;
    int stopAtStatus = 0;  // the status text at which the user stops; 0: never
    std::atomic<bool> stop{false};
    std::vector<std::string> messages;
    std::vector<std::string> titles;         // of the messages
    std::vector<std::string> reportFolders;  // of the closing messages and offers
    std::vector<std::string> retriesTold;    // "INDEX RETRY/RETRIES REASON"
    int foldersAsked = 0;
    std::vector<std::string> offers;
    std::vector<std::string> statuses;
    std::vector<std::string> failures;
    std::string html = "old";
    std::string text = "old";

  private:
    static std::size_t Index(int index) { return static_cast<std::size_t>(index); }
    SourceList sources_;
    std::vector<std::string> texts_;
    std::vector<bool> ticks_;
    bool busy_ = false;
    unsigned preview_ = 0;
};

}  // namespace qoril::testing
