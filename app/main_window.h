// The main window: a fixed-size frame with the banner, the source list, the
// toolbar, the "合并" box, the two preview tabs and the progress bar. The
// class builds the widgets, routes their events to the handlers below and
// serves the commands of the sources library as their host; the work behind
// the commands lives in the libraries.
#pragma once

#include <QMainWindow>
#include <QUrl>
#include <string>
#include <string_view>
#include <vector>

#include "event_loop_wait.h"
#include "program_state.h"
#include "sources/host.h"

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QTabWidget;
class QToolBar;

namespace qoril::app {

// Size of the client area below the menu bar: the controls keep the margins
// of a 744 x 572 window with a thin frame.
inline constexpr int kClientWidth = 738;
inline constexpr int kClientHeight = 526;

// Height of the tab strip above the preview boxes.
inline constexpr int kTabStripHeight = 20;

// The product's home page (sources::kHomePage); the banner opens it with
// kBannerSuffix appended.
using sources::kHomePage;
inline constexpr char kBannerSuffix[] = "/?p=1";

// Modifier bits of OnEditBoxKey.
inline constexpr int kModCtrl = 1;
inline constexpr int kModShift = 2;
inline constexpr int kModAlt = 4;

// Virtual-key code of the A key.
inline constexpr int kKeyA = 65;

class MainWindow : public QMainWindow, public sources::Host {
    Q_OBJECT

  public:
    explicit MainWindow(ProgramState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramState& State() { return state_; }

    QLabel* Banner() const { return 画板1_; }
    QListWidget* SourceListBox() const { return 选择列表框1_; }
    QToolBar* Toolbar() const { return 工具条1_; }
    QCheckBox* MergeBox() const { return 选择框1_; }
    QTabWidget* PreviewTabs() const { return 高级选择夹1_; }
    QPlainTextEdit* HtmlBox() const { return 编辑框1_; }
    QPlainTextEdit* TextBox() const { return 编辑框2_; }
    QProgressBar* Progress() const { return 进度条1_; }

    // Shows ANSI text in an edit box, and reads it back as ANSI text.
    static void SetBoxText(QPlainTextEdit* box, std::string_view ansi);
    // Shows ANSI text in an edit box a piece at a time, letting the window
    // handle its events between the pieces, so that a page of many
    // megabytes does not freeze it. Stops early, leaving the box to the
    // newer text, when the box is set again meanwhile or the window closes.
    void FillBox(QPlainTextEdit* box, std::string_view ansi);
    static std::string BoxText(const QPlainTextEdit* box);

    // Runs once, after every control exists: lays out the preview boxes and
    // routes the TXT box's key events to the HTML box's handler.
    void OnMainWindowCreated();

    // Toolbar dispatch by button index: 0 web links, 1 local files,
    // 2 conversion; any other index does nothing.
    void OnToolbarClick(int index);

    // The commands of the menus and the toolbar, run by the sources library
    // with this window as their host.
    void ImportWebLinks();
    void ImportLocalFiles();
    // The local import with files named another way (the program's command
    // line, a drop on the source list): native paths, those that are not
    // files left out.
    void OpenLocalFiles(const std::vector<std::string>& paths);
    void RunConversion();
    void PreviewSource();
    void ExitProgram();
    void TickAllSources();
    void UntickAllSources();
    void InvertSourceTicks();
    void OpenHomePage();
    void OnBannerClick();

    // A key pressed in either preview box: `keyCode` is a virtual-key code
    // (65 for A, whatever the case), `modifiers` the sum of kModCtrl,
    // kModShift and kModAlt. Ctrl+A alone selects the whole text of the box
    // that raised the event (KeyEventBox). Returns true when it used the key.
    bool OnEditBoxKey(int keyCode, int modifiers);

    // The edit box whose key event is being handled; null outside one.
    QPlainTextEdit* KeyEventBox() const { return keyEventBox_; }

    // sources::Host
    sources::SourceList& Sources() override { return state_.sourceList; }
    int ItemCount() const override;
    std::string ItemText(int index) const override;
    bool ItemTicked(int index) const override;
    void SetItemTicked(int index, bool ticked) override;
    void AddItem(std::string_view text, bool ticked) override;
    void ClearItems() override;
    int CurrentItem() const override;
    void LockListDrawing(bool locked) override;
    void SetHtmlBoxText(std::string_view ansi) override;
    void SetTextBoxText(std::string_view ansi) override;
    void SetProgress(int maximum, int position) override;
    bool MergeTicked() const override;
    void ProcessPendingEvents() override;
    web::WorkerWait& FetchWait() override { return fetchWait_; }
    bool Closing() const override { return closing_; }
    bool Busy() const override { return busy_; }
    void SetBusy(bool busy) override;
    std::vector<std::string> AskOpenFiles(const OpenFilesRequest& request) override;
    std::string AskFolder(const std::string& title) override;
    std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                       const std::string& initialText) override;
    void ShowMessage(const std::string& text, const std::string& title,
                     sources::MessageIcon icon) override;

    // The menu items and toolbar buttons of the two imports and the run.
    QList<QAction*> ImportAndRunActions() const { return importAndRunActions_; }

  signals:
    // Raised by OnEditBoxKey for every key, with the box that raised it.
    void EditBoxKeyHandled(QPlainTextEdit* box, int keyCode, int modifiers);

  protected:
    // Hands an address to the desktop's default browser.
    virtual void OpenAddress(const QUrl& address);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closing while a command waits ends the command: its waits return at
    // once and it touches the window no more.
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void BuildControls(QWidget* client);
    void ShowPreviewPage(int index);

    ProgramState& state_;
    QLabel* 画板1_ = nullptr;
    QListWidget* 选择列表框1_ = nullptr;
    QToolBar* 工具条1_ = nullptr;
    QCheckBox* 选择框1_ = nullptr;
    QTabWidget* 高级选择夹1_ = nullptr;
    QPlainTextEdit* 编辑框1_ = nullptr;
    QPlainTextEdit* 编辑框2_ = nullptr;
    QProgressBar* 进度条1_ = nullptr;
    QPlainTextEdit* keyEventBox_ = nullptr;
    QList<QAction*> importAndRunActions_;
    QList<QWidget*> importAndRunButtons_;
    EventLoopWait fetchWait_;
    bool busy_ = false;
    bool closing_ = false;
    unsigned fillNumber_[2] = {0, 0};  // fills of the two boxes begun so far
};

// The program's arguments (what QApplication left of them) as full native
// paths, the way the file dialog gives them: relative ones are taken from
// the current folder. The bytes are kept as they are, so no name is lost.
std::vector<std::string> CommandLinePaths(int argc, const char* const* argv);

// Virtual-key code of a Qt key (letters and digits map to their upper-case
// ASCII code); 0 for keys without one.
int VirtualKeyCode(int qtKey);

// The modifier bits (kModCtrl, kModShift, kModAlt) of a key event's state.
int ModifierBits(Qt::KeyboardModifiers modifiers);

}  // namespace qoril::app
