// What the window's commands need of the front they run in: the source
// list, the dialogs, the preview boxes and the progress, each a role of the
// one Host a front hands over. The run's own part, Progress, is in
// run/progress.h; the command line, which runs no command, implements only
// that.
//
// Every text a front is given or gives is UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run/progress.h"
#include "sources/source.h"

namespace qoril::sources {

// The product's home page: opened from the window's "关于..." and banner,
// and the example address of the link import.
inline constexpr char kHomePage[] = "https://qoril.example";

enum class MessageIcon { kNone, kError };

// The source list as a run reads it: the entries, the items' texts and
// ticks, and the "合并" box. Entry i belongs to item i.
class SourceListView {
  public:
    virtual ~SourceListView() = default;
    virtual const SourceList& Sources() const = 0;
    virtual int ItemCount() const = 0;
    virtual std::string ItemText(int index) const = 0;
    virtual bool ItemTicked(int index) const = 0;
    virtual bool MergeTicked() const = 0;
};

// The source list as the imports and the tick commands change it.
class SourceListEditor : public SourceListView {
  public:
    virtual void SetItemTicked(int index, bool ticked) = 0;
    // Replaces the entries and the items, whole: entry i gets item i, with
    // the text and tick of texts[i] and ticks[i].
    virtual void ReplaceSources(SourceList sources, const std::vector<std::string>& texts,
                                const std::vector<bool>& ticks) = 0;
    // Adds entries after the last one, each with the item of texts[i] and
    // ticks[i]; the entries listed already keep their items as they are.
    // By default through ReplaceSources; a front whose items carry more
    // (a selection) adds them in place.
    virtual void AppendSources(SourceList sources, const std::vector<std::string>& texts,
                               const std::vector<bool>& ticks);
    // Keeps the entries that `order` names, in its order: entry order[i]
    // becomes entry i, its item (text, tick) with it; an entry not named
    // goes. `order` names each entry at most once. By default through
    // ReplaceSources; a front with a selection keeps it on the entries
    // that stay.
    virtual void ReorderSources(const std::vector<int>& order);
};

// The dialogs a command asks. AskFolder gives a native path, empty on
// cancel; AskText nothing on cancel.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual std::string AskFolder(const std::string& title) = 0;
    virtual std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                               const std::string& initialText) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& title,
                             MessageIcon icon) = 0;
    // A question answered 是 or 否, 否 the default: true for 是.
    virtual bool AskConfirm(const std::string& question, const std::string& title) = 0;
    // The closing message of a run, with "打开文件夹" that opens the run's
    // `folder` in the desktop's file manager.
    virtual void ShowRunReport(const std::string& text, const std::string& title,
                               const std::string& folder) = 0;
    // The closing message of a run that had failures, offering "重试失败项"
    // beside "确定" and "打开文件夹": true when the user asks to retry.
    virtual bool AskRetryFailed(const std::string& text, const std::string& title,
                                const std::string& folder) = 0;
};

// The preview boxes: "HTML" (the decoded page) and "TXT" (its text). Each
// preview is numbered, so that one that ends after a newer one started (or
// after the boxes were emptied) leaves the boxes alone.
class PreviewBoxes {
  public:
    virtual ~PreviewBoxes() = default;
    virtual void SetHtmlBoxText(std::string_view utf8) = 0;
    virtual void SetTextBoxText(std::string_view utf8) = 0;
    // Starts a new preview, and returns its number; an older preview is
    // over from here on.
    virtual unsigned StartPreview() = 0;
    virtual bool PreviewCurrent(unsigned number) const = 0;
    // A preview that could not be made: `reason` says why, in place of
    // the boxes' text ("无法预览：文件不存在").
    virtual void ShowPreviewFailure(const std::string& reason) = 0;
    // A web page is being fetched for the preview: the line under the tabs
    // says so ("正在加载预览…") until the preview ends, fails, or a newer one
    // starts.
    virtual void ShowPreviewLoading(bool loading) = 0;
};

// The front of the window's commands, handed over once: every role above,
// the run's progress, whether the front is busy, and its status line,
// where the run's steps show in the window's words (StepStatus).
// Progress is a virtual base, so that a front without a window takes the
// defaults of HeadlessProgress (the tests' fronts).
class Host : public SourceListEditor, public Dialogs, public PreviewBoxes, public virtual Progress {
  public:
    // Busy while an import or a run is in progress: the front then offers
    // neither the imports nor the run, and those commands refuse to start.
    virtual bool Busy() const = 0;
    virtual void SetBusy(bool busy) = 0;
    // What is being done, shown with the progress ("正在下载 3/120：第二章");
    // empty when nothing is.
    virtual void SetStatus(const std::string& text) = 0;
    // The run's step, worded for the status line.
    void ShowStep(const RunStep& step) override;
};

}  // namespace qoril::sources
