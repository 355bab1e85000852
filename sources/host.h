// What the commands need of the window they run in: the source list with
// its ticks, the two preview boxes, the progress bar, the "合并" box, a way
// to let pending window events through, the wait used while fetching, and
// the dialogs. The Qt window implements it with real widgets; the command
// line implements the part a run needs.
//
// Texts of list items, dialogs and messages are UTF-8; the preview boxes
// take and give code page 936 text, as the chain produces it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "source.h"
#include "web/http_request.h"

namespace qoril::sources {

// The product's home page: opened from the window's "关于..." and banner,
// and the example address of the link import.
inline constexpr char kHomePage[] = "https://qoril.example";

enum class MessageIcon { kNone, kError };

class Host {
  public:
    virtual ~Host() = default;

    // The program-wide source list; entry i belongs to item i.
    virtual SourceList& Sources() = 0;

    // The source list control.
    virtual int ItemCount() const = 0;
    virtual std::string ItemText(int index) const = 0;
    virtual bool ItemTicked(int index) const = 0;
    virtual void SetItemTicked(int index, bool ticked) = 0;
    virtual void AddItem(std::string_view text, bool ticked) = 0;
    virtual void ClearItems() = 0;
    // The current item, or -1 when there is none.
    virtual int CurrentItem() const = 0;
    // While locked, the list is not repainted; unlocking repaints it.
    virtual void LockListDrawing(bool locked) = 0;

    // The preview boxes: "HTML" (the decoded page) and "TXT" (its text).
    virtual void SetHtmlBoxText(std::string_view ansi) = 0;
    virtual void SetTextBoxText(std::string_view ansi) = 0;

    virtual void SetProgress(int maximum, int position) = 0;
    virtual bool MergeTicked() const = 0;

    // Lets the window handle the events that are waiting.
    virtual void ProcessPendingEvents() = 0;
    // How the window's thread waits for a worker, handling its events
    // meanwhile.
    virtual web::WorkerWait& FetchWait() = 0;
    // True once the window is going away: a running command stops at its
    // next wait and touches the window no more.
    virtual bool Closing() const = 0;
    // Busy while an import or a run is in progress: the window then offers
    // neither the imports nor the run, and those commands refuse to start.
    virtual bool Busy() const = 0;
    virtual void SetBusy(bool busy) = 0;

    // The dialogs. AskOpenFiles gives native paths, none on cancel;
    // AskFolder a native path, empty on cancel; AskText nothing on cancel.
    struct OpenFilesRequest {
        std::string title;
        std::string filterName;                   // "HTML文件"
        std::vector<std::string> filterPatterns;  // "*.html", ...
    };
    virtual std::vector<std::string> AskOpenFiles(const OpenFilesRequest& request) = 0;
    virtual std::string AskFolder(const std::string& title) = 0;
    virtual std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                               const std::string& initialText) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& title,
                             MessageIcon icon) = 0;
};

}  // namespace qoril::sources
