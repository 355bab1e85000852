// The window as the commands' front: the source list with its ticks and the
// "合并" box, the dialogs (the window's own, see HostedWindow), the progress
// bar with the wait that lets the window's events through, and the preview
// boxes. The host drives the window's widgets itself and asks the window
// only for what HostedWindow names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/host.h"
#include "event_loop_wait.h"
#include "program_state.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;

namespace qoril::app {

// What the host asks of the window beyond its widgets: the window's own
// dialogs, offering or withholding its commands while one works, and the
// line under the preview tabs.
class HostedWindow : public sources::Dialogs {
  public:
    // While a command works (enabled false) the imports and the run are
    // not offered and "停止" is.
    virtual void SetCommandsEnabled(bool enabled) = 0;
    // The reason of a failed preview, in the failure's colour; empty hides
    // the line.
    virtual void ShowPreviewFailure(const std::string& reason) = 0;
    // A note on the preview in the text's colour; empty hides the line.
    virtual void ShowPreviewNote(const std::string& note) = 0;
};

// The window's widgets the host fills and reads; they outlive the host.
struct HostWidgets {
    QListWidget* sourceList = nullptr;
    QCheckBox* mergeBox = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;  // written over the progress bar
    QPlainTextEdit* htmlBox = nullptr;
    QPlainTextEdit* textBox = nullptr;
};

class WindowHost : public sources::Host {
  public:
    WindowHost(HostedWindow& window, const HostWidgets& widgets, ProgramState& state);

    // The window is going away: every wait ends, and commands stop at
    // their next one.
    void Close();

    // sources::SourceListEditor
    const sources::SourceList& Sources() const override { return state_.sourceList; }
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    bool ItemTicked(int index) const override;
    bool MergeTicked() const override;
    void SetItemTicked(int index, bool ticked) override;
    void ReplaceSources(sources::SourceList sources, const std::vector<std::string>& texts,
                        const std::vector<bool>& ticks) override;
    // New items go at the end; the selection and the current item stay.
    void AppendSources(sources::SourceList sources, const std::vector<std::string>& texts,
                       const std::vector<bool>& ticks) override;
    // The items move with their entries, keeping their selection; the
    // current item stays current while it stays listed. Only the rows
    // between the first and the last that change are taken out and put
    // back, so that a step in a long list costs little.
    void ReorderSources(const std::vector<int>& order) override;

    // sources::Dialogs: the window's own.
    std::string AskFolder(const std::string& title) override;
    std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                       const std::string& initialText) override;
    void ShowMessage(const std::string& text, const std::string& title,
                     sources::MessageIcon icon) override;
    bool AskConfirm(const std::string& question, const std::string& title) override;
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string& folder) override;
    bool AskRetryFailed(const std::string& text, const std::string& title,
                        const std::string& folder) override;

    // sources::Progress. SetProgress(0, 0) while busy with a status text
    // shows a moving bar: the amount of work is not known yet (an import's
    // first page loading). Any other maximum shows the position in it.
    void SetProgress(int maximum, int position) override;
    void ProcessPendingEvents() override;
    wait::WorkerWait& FetchWait() override { return fetchWait_; }
    bool Closing() const override { return closing_; }
    bool Busy() const override { return busy_; }
    // SetBusy(true) clears an earlier stop request; SetBusy(false) clears
    // the status text.
    void SetBusy(bool busy) override;
    // Shows the text on the progress bar; empty hides it.
    void SetStatus(const std::string& text) override;
    // True from a stop request (the "停止" button or menu item, Esc) until
    // the next SetBusy(true).
    bool StopRequested() const override { return stopRequested_; }
    // Asks what runs to stop; nothing while the window is not busy.
    void RequestStop();

    // sources::PreviewBoxes
    void SetHtmlBoxText(std::string_view utf8) override;
    void SetTextBoxText(std::string_view utf8) override;
    // A new preview hides the reason of a failed one.
    unsigned StartPreview() override;
    bool PreviewCurrent(unsigned number) const override { return number == previewNumber_; }
    // Empties the boxes and shows the reason in a line of the window until
    // the next preview or import.
    void ShowPreviewFailure(const std::string& reason) override;
    void ShowPreviewLoading(bool loading) override;

    // Shows UTF-8 text in a box a piece at a time, letting the window handle
    // its events between the pieces, so that a page of many megabytes does
    // not freeze it. Stops early, leaving the box to the newer text, when
    // the box is filled again meanwhile or the window closes.
    void FillBox(QPlainTextEdit* box, std::string_view utf8);

  private:
    // A list item for an entry, with its text, tooltip and tick.
    static QListWidgetItem* MakeItem(const std::string& text, const sources::Source& source,
                                     bool ticked);
    HostedWindow& window_;
    HostWidgets widgets_;
    ProgramState& state_;
    EventLoopWait fetchWait_;
    void ShowProgress();

    bool busy_ = false;
    bool closing_ = false;
    bool stopRequested_ = false;
    std::string status_;
    int maximum_ = 1;
    int position_ = 0;
    unsigned previewNumber_ = 0;
    unsigned fillNumber_[2] = {0, 0};  // fills of the two boxes begun so far
};

}  // namespace qoril::app
