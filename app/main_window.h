// The main window: a fixed-size frame with the banner, the source list, the
// toolbar, the "合并" box, the two preview tabs and the progress bar. The
// class only builds the widgets and routes their events to the handlers
// below; the work behind the handlers lives in the libraries.
#pragma once

#include <QMainWindow>
#include <QUrl>
#include <string>
#include <string_view>

#include "program_state.h"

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

// The product's home page; the banner opens it with kBannerSuffix appended.
inline constexpr char kHomePage[] = "https://qoril.example";
inline constexpr char kBannerSuffix[] = "/?p=1";

// Modifier bits of OnEditBoxKey.
inline constexpr int kModCtrl = 1;
inline constexpr int kModShift = 2;
inline constexpr int kModAlt = 4;

// Virtual-key code of the A key.
inline constexpr int kKeyA = 65;

class MainWindow : public QMainWindow {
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
    static std::string BoxText(const QPlainTextEdit* box);

    // Runs once, after every control exists: lays out the preview boxes and
    // routes the TXT box's key events to the HTML box's handler.
    void OnMainWindowCreated();

    // Toolbar dispatch by button index: 0 web links, 1 local files,
    // 2 conversion; any other index does nothing.
    void OnToolbarClick(int index);

    // The commands of the menus and the toolbar.
    virtual void ImportWebLinks() {}
    virtual void ImportLocalFiles() {}
    virtual void RunConversion() {}
    virtual void PreviewSource(int /*index*/) {}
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

  signals:
    // Raised by OnEditBoxKey for every key, with the box that raised it.
    void EditBoxKeyHandled(QPlainTextEdit* box, int keyCode, int modifiers);

  protected:
    // Hands an address to the desktop's default browser.
    virtual void OpenAddress(const QUrl& address);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void BuildMenus();
    void BuildControls(QWidget* client);
    void SetAllTicks(int mode);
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
};

// Virtual-key code of a Qt key (letters and digits map to their upper-case
// ASCII code); 0 for keys without one.
int VirtualKeyCode(int qtKey);

// The modifier bits (kModCtrl, kModShift, kModAlt) of a key event's state.
int ModifierBits(Qt::KeyboardModifiers modifiers);

}  // namespace qoril::app
