// The main window: a resizable frame with the banner, the source list, the
// toolbar, the "合并" box, the two preview tabs and the progress bar. The
// class builds the widgets and its dialogs and routes their events to the
// commands of the sources library, with a WindowHost as their front; the
// work behind the commands lives in the libraries. Its members are defined
// by job: main_window.cpp (the commands, keys and the preview line),
// main_window_menus.cpp, main_window_files.cpp (local files from the
// dialog, the command line and drops), main_window_drops.cpp (what is
// dropped on the window), main_window_layout.cpp (the controls),
// main_window_place.cpp (the window's place on the screen) and
// main_window_dialogs.cpp.
#pragma once

#include <QMainWindow>
#include <QRect>
#include <QUrl>
#include <string>
#include <string_view>
#include <vector>

#include <memory>
#include <optional>

#include "commands/commands.h"
#include "commands/link_import.h"
#include "program_state.h"
#include "settings.h"
#include "window_host.h"

class QAction;
class QKeyEvent;
class QCheckBox;
class QLabel;
class QMenu;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace qoril::app {

// Size of the client area below the menu bar the window opens with: the
// controls keep the margins of a 744 x 572 window with a thin frame. The
// list grows in height and the preview tabs in both directions when the
// window is larger.
inline constexpr int kClientWidth = 738;
inline constexpr int kClientHeight = 526;
// The smallest client area: small enough that the window fits a 1280 x 1024
// screen at scale factor 2 (640 x 512 device-independent pixels).
inline constexpr int kMinClientWidth = 520;
inline constexpr int kMinClientHeight = 330;

// Height of the tab strip above the preview boxes.
inline constexpr int kTabStripHeight = 20;

// The product's home page (sources::kHomePage); the banner opens it with
// kBannerSuffix appended.
using sources::kHomePage;
inline constexpr char kBannerSuffix[] = "/?p=1";

class MainWindow : public QMainWindow, public HostedWindow {
    Q_OBJECT

  public:
    explicit MainWindow(ProgramState& state, QWidget* parent = nullptr);
    ~MainWindow() override;

    QLabel* Banner() const { return 画板1_; }
    QListWidget* SourceListBox() const { return 选择列表框1_; }
    // Between the list and the tabs; where it was left is kept in the
    // settings (Settings::SplitterState).
    QSplitter* ListSplitter() const { return splitter_; }
    QToolBar* Toolbar() const { return 工具条1_; }
    QCheckBox* MergeBox() const { return 选择框1_; }
    QTabWidget* PreviewTabs() const { return 高级选择夹1_; }
    QPlainTextEdit* HtmlBox() const { return 编辑框1_; }
    QPlainTextEdit* TextBox() const { return 编辑框2_; }
    QProgressBar* Progress() const { return 进度条1_; }
    // The one-line reason of a preview that failed, hidden otherwise.
    QLabel* PreviewFailureLabel() const { return previewFailure_; }
    // What is being done, written over the progress bar (also while the
    // bar moves, when the bar itself draws no text); hidden when empty.
    QLabel* StatusLabel() const { return status_; }
    // The toolbar button that starts a run, and stops what runs while busy.
    QToolButton* RunButton() const { return runButton_; }
    // "文件 / 停止": enabled while an import or a run works.
    QAction* StopAction() const { return stopAction_; }

    // The window as the commands' front.
    WindowHost& Host() { return *host_; }

    // Shows UTF-8 text in an edit box, and reads it back.
    static void SetBoxText(QPlainTextEdit* box, std::string_view utf8);
    static std::string BoxText(const QPlainTextEdit* box);

    // The commands of the menus, the toolbar and the list.
    // `workers` as the tests choose them.
    void OnImportWebLinks(const sources::WorkerOptions& workers = {});
    // Asks for files in the open-file dialog and lists them in the order a
    // file manager shows them (SortLikeFileManager).
    void OnImportLocalFiles();
    // The local import with files named another way (the program's command
    // line, a drop on the window): native paths, those that are not files
    // left out and named in one message, the others in the order a file
    // manager shows them. With `openFolders` (a drop), a folder stands for
    // the HTML files in it (HtmlFilesIn), sorted with the rest.
    void OpenLocalFiles(const std::vector<std::string>& paths, bool openFolders = false);
    // What was dropped on the window: the local files and folders
    // (OpenLocalFiles with folders opened), then the web addresses, through
    // the link import as if typed.
    void ImportDropped(const std::vector<std::string>& paths,
                       const std::vector<std::string>& addresses);
    // "开始转换...": the ticked entries converted in the window's encoding
    // and style (sources::ConvertTickedEntries); `workers` as the tests and
    // benchmarks choose them.
    sources::RunReport OnConvert(const sources::WorkerOptions& workers = {});
    // Previews the current item (a double-click, Enter on the list).
    void OnPreview();
    // The list's own commands (sources/list_edit.h), on the selected
    // entries, or the current one when none is selected: Delete removes
    // them, the next entry becoming current; Ctrl+Up and Ctrl+Down move
    // them one place. "清空列表" empties the list after a question.
    void RemoveSelectedEntries();
    void MoveSelectedEntries(int step);
    void ClearList();
    void OpenHomePage();
    void OnBannerClick();
    // "关于...": the version, the licence and the home page as a link.
    void ShowAbout();
    // The about box's text (rich text).
    static QString AboutText();
    // "按地址勾选...": asks a text and ticks every entry whose address or
    // path contains it, ignoring case; unticks nothing. When no entry holds
    // it, a message says so.
    void TickByAddress();
    // "只勾选正文中的链接": ticks the links inside each imported page's main
    // block and unticks the rest (sources::TickMainBlockLinks), from what
    // the last link import found.
    void TickMainBlockLinks();
    // Space on the list: every selected entry gets the opposite of the
    // current entry's tick.
    void ToggleSelectedTicks();
    // Shows the reason of a failed preview, empty hides it.
    void ShowPreviewFailure(const std::string& reason) override;
    // Shows a note on the preview in the same line, in the text's colour
    // ("正在加载预览…"); empty hides it.
    void ShowPreviewNote(const std::string& note) override;

    // What texts are written in: the "输出编码" menu's choice, kept in the
    // settings (Settings::OutputEncoding) from one start to the next. The
    // preview and the link import show what it keeps.
    sources::TextEncoding OutputEncoding() const { return encoding_; }
    void SetOutputEncoding(sources::TextEncoding encoding);
    // What pages are read as: the "源编码" menu's choice, kept in the
    // settings (Settings::InputEncoding); nothing lets each page decide.
    // The preview and the run use it; changing it redoes the preview.
    std::optional<decode::Encoding> InputEncoding() const { return inputEncoding_; }
    void SetInputEncoding(std::optional<decode::Encoding> encoding);
    // How pages become text: the "文本样式" menu's choice, kept in the
    // settings (Settings::TextStyle). The preview, the run and the merged
    // file use it. Changing it, or the encoding, redoes the preview shown.
    sources::TextStyle TextStyle() const { return style_; }
    void SetTextStyle(sources::TextStyle style);

    // The imports and the run are offered only while none of them runs.
    // While one runs (enabled false) the list is greyed and takes no input,
    // the run button reads "停止" and "文件 / 停止" is enabled.
    void SetCommandsEnabled(bool enabled) override;
    // The menu items and toolbar buttons of the two imports and the run.
    QList<QAction*> ImportAndRunActions() const { return importAndRunActions_; }

    // The window's dialogs. AskOpenFiles gives native paths, none on
    // cancel; AskFolder a native path, empty on cancel; AskText nothing on
    // cancel. Texts are UTF-8. The open-file dialog opens in the folder of
    // the files picked last (Settings::LastImportFolder), the folder browser
    // in the folder chosen last (Settings::LastOutputFolder); each keeps its
    // own.
    struct OpenFilesRequest {
        std::string title;
        std::string filterName;                   // "HTML文件"
        std::vector<std::string> filterPatterns;  // "*.html", ...
    };
    virtual std::vector<std::string> AskOpenFiles(const OpenFilesRequest& request);
    std::string AskFolder(const std::string& title) override;
    std::optional<std::string> AskText(const std::string& prompt, const std::string& title,
                                       const std::string& initialText) override;
    void ShowMessage(const std::string& text, const std::string& title,
                     sources::MessageIcon icon) override;
    // A run's closing message, with "打开文件夹" that hands `folder` to the
    // desktop's file manager (through OpenAddress) and closes the box.
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string& folder) override;
    // A run's closing message with "重试失败项" beside "确定" and "打开文件
    //夹": true for the first.
    bool AskRetryFailed(const std::string& text, const std::string& title,
                        const std::string& folder) override;
    // A question with "是" and "否", "否" the default.
    bool AskConfirm(const std::string& question, const std::string& title) override;
    // Asked when the window is closed while an import or a run works: true
    // to close all the same. Names the run while one is in progress, else
    // the import.
    virtual bool AskQuitWhileBusy();
    // Asked when the window is closed while the list holds `count`
    // entries and nothing works: true to close all the same.
    // Every way of closing asks the one of the two that applies: Esc (when
    // nothing works; otherwise Esc stops), Ctrl+Q and "文件 / 退出", the
    // close button and the desktop's own keys (Alt+F4).
    virtual bool AskQuitWithEntries(int count);

  protected:
    // Hands an address to the desktop: a web address to the default
    // browser, a folder's file address to the file manager. False when no
    // program took it.
    virtual bool OpenAddress(const QUrl& address);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Closing while a command waits ends the command: its waits return at
    // once and it touches the window no more.
    void closeEvent(QCloseEvent* event) override;

  private:
    // The line under the tabs: a failure's reason or a note; empty hides it.
    void ShowPreviewLine(const std::string& text);
    // Places the window: where it was last time, fitted into the free area
    // of the screen it was on (FitWindowPlace); the first time, centred on
    // the primary screen.
    void PlaceOnScreen();
    void SaveWindowPlace() const;
    void BuildMenus();
    void BuildEncodingMenu(QMenu* menu);
    void BuildInputEncodingMenu(QMenu* menu);
    void BuildStyleMenu(QMenu* menu);
    void RedoPreview();
    // Files, folders and web addresses dragged from outside the program over
    // `target` (the list's or a preview box's viewport) are taken, and
    // imported when dropped (after the drop has ended, so that the program
    // they came from is not held up); true when `event` was a drag or drop
    // dealt with here. Other drags are refused on the list and left to a
    // box.
    bool FilterDrop(QObject* target, QEvent* event);
    // True for the viewports of the list and the preview boxes.
    bool TakesDrops(const QObject* watched) const;
    // Hands "打开文件夹"'s folder to the file manager; when none takes it, a
    // message says where the folder is.
    void OpenOutputFolder(const std::string& folder);
    void BuildControls(QWidget* client);
    void LayOutPreviewBoxes();
    void ShowPreviewPage(int index);
    // The keys of the list's own commands; true when `key` was one.
    bool HandleListKey(const QKeyEvent* key);
    // The rows of the selected entries, or of the current one.
    std::vector<int> ChosenRows() const;

    QLabel* 画板1_ = nullptr;
    QListWidget* 选择列表框1_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolBar* 工具条1_ = nullptr;
    QCheckBox* 选择框1_ = nullptr;
    QTabWidget* 高级选择夹1_ = nullptr;
    QPlainTextEdit* 编辑框1_ = nullptr;
    QPlainTextEdit* 编辑框2_ = nullptr;
    QProgressBar* 进度条1_ = nullptr;
    QLabel* previewFailure_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* runButton_ = nullptr;
    QAction* stopAction_ = nullptr;
    QList<QAction*> importAndRunActions_;
    QList<QWidget*> importAndRunButtons_;
    QList<QAction*> encodingActions_;
    sources::TextEncoding encoding_ = sources::TextEncoding::kGbk;
    QList<QAction*> inputEncodingActions_;
    std::optional<decode::Encoding> inputEncoding_;
    QList<QAction*> styleActions_;
    sources::TextStyle style_ = sources::TextStyle::kRules;
    // The location of the entry the boxes show, if they show one: the
    // entry may move meanwhile.
    std::string previewedLocation_;
    bool ShowRunBox(const std::string& text, const std::string& title, const std::string& folder,
                    bool offerRetry);

    std::unique_ptr<WindowHost> host_;
    // What the last link import found in its pages' main blocks.
    sources::MainBlockLinks mainBlockLinks_;
    // True while OnConvert runs: the busy window is converting, not
    // importing.
    bool converting_ = false;
};

// The program's arguments (what QApplication left of them) as full native
// paths, the way the file dialog gives them: relative ones are taken from
// the current folder. The bytes are kept as they are, so no name is lost.
std::vector<std::string> CommandLinePaths(int argc, const char* const* argv);

// Where a window whose frame is `wanted` large opens on a screen whose
// available area is `available`: centred, and shrunk to fit when it is too
// large, but never below `minimum` (then its top-left corner stays on the
// screen). Frame rectangles, in device-independent pixels.
QRect PlaceWindow(QSize wanted, QSize minimum, const QRect& available);

// Where a window that was last at `saved` (its normal geometry, without
// the frame) opens on a screen whose available area is `available`: no
// larger than that area allows (never below `minimum`), then moved so that
// its frame lies inside it; a window still too large keeps its top-left
// corner on the screen. `frame` is the frame's width on each side.
QRect FitWindowPlace(const QRect& saved, QSize minimum, const QMargins& frame,
                     const QRect& available);

}  // namespace qoril::app
