// The main window as real widgets on the offscreen platform, driven through
// its public handlers and real key and mouse events.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "main_window.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// Records the addresses it would hand to the browser, and the dialogs the
// commands open (answered with cancel, the folder browser with nothing), so
// that a test sees which command a control started.
class RecordingWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    // Each dialog or message the window opened, in order, as the overridden method's name, a space
    // and the title or text it got; the tests compare it with exact lists, so this format and the
    // constants below must change together.
    QStringList calls;
    // Addresses handed to OpenAddress, in call order; the override opens nothing, so a test reads
    // this list instead.
    QList<QUrl> opened;

    // Records the title and answers as a cancelled file dialog does, with no paths chosen.
    std::vector<std::string> AskOpenFiles(const OpenFilesRequest& request) override {
        calls << QStringLiteral("AskOpenFiles ") + QString::fromStdString(request.title);
        return {};
    }
    // An empty path stands for a folder browser closed with nothing picked.
    std::string AskFolder(const std::string& title) override {
        calls << QStringLiteral("AskFolder ") + QString::fromStdString(title);
        return {};
    }
    // Only the title goes into calls; returning nullopt answers the input box with cancel.
    std::optional<std::string> AskText(const std::string&, const std::string& title,
                                       const std::string&) override {
        calls << QStringLiteral("AskText ") + QString::fromStdString(title);
        return std::nullopt;
    }
    // Recorded instead of shown, so no modal box stops the test; the title and icon are dropped.
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        calls << QStringLiteral("ShowMessage ") + QString::fromStdString(text);
    }
    // Records the entry count the window passed in and answers with quitAnswer, so each test
    // decides whether closing goes on.
    bool AskQuitWithEntries(int count) override {
        calls << QStringLiteral("AskQuitWithEntries %1").arg(count);
        return quitAnswer;
    }
    // Defaults to false, so a test that leaves it alone refuses to quit.
    bool quitAnswer = false;
    // The closing message of a run, as a message: no box, no folder opened.
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string&) override {
        // Routed through ShowMessage, so a run report lands in calls with the same "ShowMessage "
        // prefix as any other message.
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
    }

  protected:
    // Returning true reports the address as opened without launching anything.
    bool OpenAddress(const QUrl& address) override {
        opened << address;
        return true;
    }
};

// What each command asks first, with an empty list.
const QString kAskedByImportWeb = QStringLiteral("AskText 输入网页路径");
// Each constant is built with the same prefixes as the overrides above; three tests compare calls
// against them.
const QString kAskedByImportLocal = QStringLiteral("AskOpenFiles 请选择要转换的HTML文件");
// With no entries, the run command answers with this message rather than a dialog.
const QString kAskedByRunOnEmptyList =
    QStringLiteral("ShowMessage 请先选择需要转换的HTML文件或网页链接！");

// Appends one checkable item per value, each named after its row at creation; for example, ticks
// {true, false} on an empty list give "entry 0" ticked and "entry 1" unticked.
void AddItems(QListWidget* list, const QList<bool>& ticks) {
    for (bool ticked : ticks) {
        auto* item = new QListWidgetItem(QStringLiteral("entry %1").arg(list->count()), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
}

// Reads each row's tick in list order, the same shape AddItems takes, so the before and after
// lists compare directly.
QList<bool> Ticks(const QListWidget* list) {
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Separators are included as actions, which is why the expected item lists hold an empty QString
// where one falls.
QList<QAction*> ItemsOf(QMenu* menu) {
    return menu->actions();
}

}  // namespace

// Each slot gets a fresh window from init and loses it in cleanup; settings persist across slots,
// so tests that change a key remove it again.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Settings go to Qt's test folder in the program's own home, and start
    // empty.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Cleared once for the whole run, not per test, which is why the encoding and style tests
        // remove their own keys at the end.
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
    }
    void init() {
        // Each window opens at its first place, not where the last one was.
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"))
            .remove(QLatin1String(qoril::app::kWindowGeometryKey));
        // state_ is reset before the window is built, so each window starts from an empty program
        // state.
        state_ = ProgramState{};
        window_ = std::make_unique<RecordingWindow>(state_);
        window_->show();
        // Waiting for exposure means geometry, visibility and childAt checks see a shown, laid-out
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Destroying the window after every test keeps calls, opened and list entries from carrying
    // into the next test.
    void cleanup() { window_.reset(); }

    // Each row pairs an objectName with the rectangle expected in client-area coordinates.
    void controlsSitAtTheirPlaces_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::newRow("banner") << QStringLiteral("画板1") << QRect(8, 0, 722, 67);
        QTest::newRow("source list") << QStringLiteral("选择列表框1") << QRect(8, 70, 208, 432);
        QTest::newRow("toolbar") << QStringLiteral("工具条1") << QRect(453, 67, 231, 20);
        QTest::newRow("merge box") << QStringLiteral("选择框1") << QRect(689, 68, 44, 20);
        QTest::newRow("tabs") << QStringLiteral("高级选择夹1") << QRect(224, 70, 506, 432);
        // As tall as the status needs in the window's font, up to the
        // bottom margin: nothing above it moves.
        const int statusHeight =
            std::clamp(QFontMetrics(QApplication::font()).height() + 2, 12, 20);
        // For example, a font 16 pixels high gives 18, inside the range 12 to 20, while a 24-pixel
        // font is clamped to 20.
        QTest::newRow("progress") << QStringLiteral("进度条1") << QRect(8, 503, 722, statusHeight);
    }
    void controlsSitAtTheirPlaces() {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        // Controls are found by objectName, so renaming one breaks this lookup.
        auto* control = window_->findChild<QWidget*>(name);
        QVERIFY2(control != nullptr, qPrintable(name));
        // Proves the control lies inside the main window rather than in a separate top-level
        // window.
        QCOMPARE(control->window(), window_.get());
        // The list lies in the splitter; its place counts from the client
        // area all the same.
        QCOMPARE(QRect(control->mapTo(window_->centralWidget(), QPoint(0, 0)), control->size()),
                 place);
    }

    void windowHasTitleOpeningSizeAndCanBeMaximized() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("QorilHTML转TXT工具"));
        // The fixed opening size applies to the client area, not to the frame around it.
        QCOMPARE(window_->centralWidget()->size(),
                 QSize(qoril::app::kClientWidth, qoril::app::kClientHeight));
        // A minimum no wider than kMinClientWidth and a maximum beyond 10000 pixels leave the
        // window free to grow and to maximize.
        QVERIFY(window_->minimumSize().width() <= qoril::app::kMinClientWidth);
        QVERIFY(window_->maximumSize().width() > 10000);
        // The client area starts at or below the menu bar's height, so the menu does not cover the
        // banner.
        QVERIFY(window_->centralWidget()->geometry().top() >= window_->menuBar()->height());
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    }

    void bannerShowsItsPicture() {
        const QPixmap banner = window_->Banner()->pixmap();
        // A picture that failed to load would leave a null pixmap of size 0×0 and fail here.
        QCOMPARE(banner.size(), QSize(722, 66));
    }

    void startStateIsEmpty() {
        // Both the program state and the widget must be empty; a currentRow of -1 means no row is
        // current.
        QVERIFY(state_.sourceList.empty());
        QCOMPARE(window_->SourceListBox()->count(), 0);
        QCOMPARE(window_->SourceListBox()->currentRow(), -1);
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        QVERIFY(window_->TextBox()->toPlainText().isEmpty());
        QVERIFY(!window_->MergeBox()->isChecked());
        QCOMPARE(window_->MergeBox()->text(), QStringLiteral("合并"));
        QCOMPARE(window_->Progress()->value(), 0);
        QCOMPARE(window_->Progress()->minimum(), 0);
    }

    void previewBoxesFillTheTabsBelowTheStrip() {
        // wanted leaves the top 20 pixels of the tab contents to the strip; both boxes share that
        // rectangle and differ only in which one is visible.
        const QRect client = window_->PreviewTabs()->contentsRect();
        const QRect wanted(0, 20, client.width(), client.height() - 20);
        for (QPlainTextEdit* box : {window_->HtmlBox(), window_->TextBox()}) {
            QCOMPARE(box->parentWidget(), window_->PreviewTabs());
            QCOMPARE(box->geometry(), wanted);
            QCOMPARE(box->lineWrapMode(), QPlainTextEdit::WidgetWidth);
            QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(box->isReadOnly());
        }
        QCOMPARE(window_->HtmlBox()->objectName(), QStringLiteral("编辑框1"));
        QCOMPARE(window_->TextBox()->objectName(), QStringLiteral("编辑框2"));
        QTabWidget* tabs = window_->PreviewTabs();
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("HTML"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("TXT"));
        // The current tab decides which box shows.
        QVERIFY(window_->HtmlBox()->isVisible());
        QVERIFY(!window_->TextBox()->isVisible());
        // A real click on the second tab's centre, so the switch goes through the tab bar's own
        // mouse handling.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
        QCOMPARE(tabs->currentIndex(), 1);
        QVERIFY(!window_->HtmlBox()->isVisible());
        QVERIFY(window_->TextBox()->isVisible());
    }

    void menusHoldTheirItemsInOrder() {
        const QList<QAction*> menus = window_->menuBar()->actions();
        QCOMPARE(menus.size(), 3);
        const QStringList titles{QStringLiteral("文件(&F)"), QStringLiteral("选择(&S)"),
                                 QStringLiteral("?")};
        // Each item as "text|shortcut", "停止" disabled while nothing runs.
        const QList<QStringList> items{
            {QStringLiteral("网页链接...|Ctrl+L"), QStringLiteral("本地文件...|Ctrl+O"),
             QStringLiteral("开始转换...|Ctrl+R"), QStringLiteral("停止|Esc (disabled)"),
             QStringLiteral("输出编码|"), QStringLiteral("文本样式|"), QStringLiteral("源编码|"),
             QString(), QStringLiteral("退出|Ctrl+Q")},
            {QStringLiteral("全选...|"), QStringLiteral("全不选...|"), QStringLiteral("反选...|"),
             QStringLiteral("按地址勾选...|Ctrl+F"), QStringLiteral("只勾选正文中的链接|"),
             QString(), QStringLiteral("清空列表|")},
            {QStringLiteral("关于...|")}};
        // Each item becomes its text, "|", the portable shortcut (empty if none) and " (disabled)"
        // if disabled, while a separator becomes an empty string; for example, the exit item gives
        // "退出|Ctrl+Q".
        for (int m = 0; m < 3; ++m) {
            QCOMPARE(menus[m]->text(), titles[m]);
            QStringList texts;
            for (QAction* item : ItemsOf(menus[m]->menu())) {
                // Items of these three menus are never checked, not even the ones that open
                // submenus.
                QVERIFY(!item->isChecked());
                if (item->isSeparator()) {
                    texts << QString();
                    continue;
                }
                texts << item->text() + QLatin1Char('|') +
                             item->shortcut().toString(QKeySequence::PortableText) +
                             (item->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
            }
            QCOMPARE(texts, items[m]);
        }
    }

    // The "输出编码" menu holds three choices, GBK at first; a choice is
    // kept in the settings and is the one a new window starts with. An
    // unknown value in the settings means GBK.
    void outputEncodingIsChosenAndRemembered() {
        QMenu* file = window_->menuBar()->actions()[0]->menu();
        // Index 4 is "输出编码" in the order that menusHoldTheirItemsInOrder checks; shifting the file
        // menu moves this index.
        QMenu* encodings = file->actions()[4]->menu();
        QVERIFY(encodings != nullptr);
        QStringList texts;
        for (QAction* item : encodings->actions())
            texts << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(texts, (QStringList{QStringLiteral("GBK（默认） *"), QStringLiteral("UTF-8"),
                                     QStringLiteral("GB18030")}));
        QCOMPARE(window_->OutputEncoding(), qoril::sources::TextEncoding::kGbk);
        // The third choice switches to GB18030, and the stored value is checked straight after the
        // trigger.
        encodings->actions()[2]->trigger();
        QCOMPARE(window_->OutputEncoding(), qoril::sources::TextEncoding::kGb18030);
        QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
        QCOMPARE(settings.value(QStringLiteral("outputEncoding")).toString(),
                 QStringLiteral("gb18030"));
        {
            // The nested scope destroys this window before the unknown-value case builds another.
            RecordingWindow next(state_);
            QCOMPARE(next.OutputEncoding(), qoril::sources::TextEncoding::kGb18030);
            QVERIFY(next.menuBar()
                        ->actions()[0]
                        ->menu()
                        ->actions()[4]
                        ->menu()
                        ->actions()[2]
                        ->isChecked());
        }
        settings.setValue(QStringLiteral("outputEncoding"), QStringLiteral("latin9"));
        // Written out before the next window is constructed and reads it.
        settings.sync();
        RecordingWindow unknown(state_);
        QCOMPARE(unknown.OutputEncoding(), qoril::sources::TextEncoding::kGbk);
        // Removing the key returns later tests to the GBK default.
        settings.remove(QStringLiteral("outputEncoding"));
    }

    // "文件 / 文本样式" holds three exclusive choices, the rules at first; a
    // choice is kept in the settings (textStyle) and is the one a new
    // window starts with.
    void textStyleIsChosenAndRemembered() {
        QMenu* styles = window_->menuBar()->actions()[0]->menu()->actions()[5]->menu();
        QVERIFY(styles != nullptr);
        QStringList texts;
        for (QAction* item : styles->actions())
            texts << item->text() + (item->isChecked() ? QStringLiteral(" *") : QString());
        QCOMPARE(texts, (QStringList{QStringLiteral("按规则（默认） *"), QStringLiteral("易读排版"),
                                     QStringLiteral("正文（去掉导航和广告）")}));
        QCOMPARE(window_->TextStyle(), qoril::sources::TextStyle::kRules);
        QSettings settings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
        // Each step picks an item and expects its style, its stored string and that only it is
        // checked; ending on item 0 brings the default back before the key is removed.
        const struct {
            int item;
            qoril::sources::TextStyle style;
            QString stored;
        } choices[] = {{1, qoril::sources::TextStyle::kReadable, QStringLiteral("readable")},
                       {2, qoril::sources::TextStyle::kMain, QStringLiteral("main")},
                       {0, qoril::sources::TextStyle::kRules, QStringLiteral("rules")}};
        for (const auto& choice : choices) {
            styles->actions()[choice.item]->trigger();
            QCOMPARE(window_->TextStyle(), choice.style);
            // For item 1, this expects unchecked, checked, unchecked in turn.
            for (int other = 0; other < 3; ++other)
                QCOMPARE(styles->actions()[other]->isChecked(), other == choice.item);
            QCOMPARE(settings.value(QStringLiteral("textStyle")).toString(), choice.stored);
            // Built in the loop body, it reads textStyle when constructed and is destroyed at the
            // end of each pass.
            RecordingWindow next(state_);
            QCOMPARE(next.TextStyle(), choice.style);
        }
        settings.remove(QStringLiteral("textStyle"));
    }

    void menuItemsReachTheirCommands() {
        const QList<QAction*> menus = window_->menuBar()->actions();
        const QList<QAction*> file = menus[0]->menu()->actions();
        // With an empty list and every dialog cancelled, each trigger only records what it asked
        // first.
        file[0]->trigger();
        file[1]->trigger();
        file[2]->trigger();
        QCOMPARE(window_->calls,
                 (QStringList{kAskedByImportWeb, kAskedByImportLocal, kAskedByRunOnEmptyList}));
        // Index 8, because the separator takes index 7.
        file[8]->trigger();  // 退出
        // The list is empty, so quitting asks nothing and the window hides at once.
        QVERIFY(!window_->isVisible());
    }

    void toolbarButtonsRunTheirCommands() {
        // Direct children only, so no button nested deeper in the toolbar is collected.
        const QList<QToolButton*> buttons =
            window_->Toolbar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        QStringList captions;
        for (QToolButton* button : buttons) {
            if (button->text().isEmpty()) continue;  // the toolbar's own extension button
            captions << button->text();
            // For example, "网页链接" must have a tooltip that begins "网页链接 (Ctrl+".
            QVERIFY2(button->toolTip().startsWith(button->text() + QStringLiteral(" (Ctrl+")),
                     qPrintable(button->toolTip()));
            QVERIFY(button->isEnabled());
            QCOMPARE(button->iconSize(), QSize(16, 16));
            QVERIFY(!button->icon().isNull());
            QVERIFY2(button->isVisible(), qPrintable(button->text()));
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("网页链接"), QStringLiteral("本地文件"),
                                        QStringLiteral("开始转换")}));
        for (QToolButton* button : buttons) {
            // Clicked in the order found, so calls follows the button order checked above.
            if (!button->text().isEmpty()) QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(window_->calls,
                 (QStringList{kAskedByImportWeb, kAskedByImportLocal, kAskedByRunOnEmptyList}));
    }

    // The toolbar and the "合并" box overlap the tab control; every pixel of
    // them must reach them, not the tab control below.
    void toolbarAndMergeBoxTakeClicksEverywhere() {
        QWidget* client = window_->centralWidget();
        for (QWidget* control : {static_cast<QWidget*>(window_->Toolbar()),
                                 static_cast<QWidget*>(window_->MergeBox())}) {
            const QRect place = control->geometry();
            // Every row and each seventh column of the control's rectangle are hit-tested in
            // client coordinates; childAt must give the control or one of its children, never the
            // tab control beneath.
            for (int y = place.top(); y <= place.bottom(); ++y) {
                for (int x = place.left(); x <= place.right(); x += 7) {
                    QWidget* hit = client->childAt(x, y);
                    QVERIFY2(hit == control || control->isAncestorOf(hit),
                             qPrintable(QStringLiteral("%1 at %2,%3")
                                            .arg(control->objectName())
                                            .arg(x)
                                            .arg(y)));
                }
            }
        }
        // A click low on the box, inside the tab control's place, ticks it.
        const QRect box = window_->MergeBox()->rect();
        QTest::mouseClick(window_->MergeBox(), Qt::LeftButton, {},
                          QPoint(box.width() / 4, box.height() - 3));
        QVERIFY(window_->MergeBox()->isChecked());
        // And a click low on a toolbar button runs its command.
        const QList<QToolButton*> buttons =
            window_->Toolbar()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        for (QToolButton* button : buttons) {
            if (button->text() == QStringLiteral("开始转换")) {
                QTest::mouseClick(button, Qt::LeftButton, {},
                                  QPoint(button->width() / 2, button->height() - 3));
            }
        }
        // One entry only: the merge-box click starts no command, and the run button reports the
        // empty list.
        QCOMPARE(window_->calls, QStringList{kAskedByRunOnEmptyList});
    }

    void tickCommandsSetEveryItem_data() {
        // The command is the index in the "选择" menu, whose first three items are these commands.
        QTest::addColumn<int>("command");  // 0 tick all, 1 untick all, 2 invert
        QTest::addColumn<QList<bool>>("before");
        QTest::addColumn<QList<bool>>("after");
        QTest::newRow("tick all") << 0 << QList<bool>{true, false, true}
                                  << QList<bool>{true, true, true};
        QTest::newRow("untick all")
            << 1 << QList<bool>{true, false, true} << QList<bool>{false, false, false};
        QTest::newRow("invert") << 2 << QList<bool>{true, false, true}
                                << QList<bool>{false, true, false};
        // Covers the invert command on zero items.
        QTest::newRow("invert empty list") << 2 << QList<bool>{} << QList<bool>{};
    }
    void tickCommandsSetEveryItem() {
        QFETCH(int, command);
        QFETCH(QList<bool>, before);
        QFETCH(QList<bool>, after);
        QListWidget* list = window_->SourceListBox();
        AddItems(list, before);
        // 1 % size makes row 1 current, or row 0 for a one-item list; the command must leave that
        // row current.
        if (!before.isEmpty()) list->setCurrentRow(1 % before.size());
        const int current = list->currentRow();
        // The preview text is set here so the test can show that a tick command leaves it
        // untouched.
        MainWindow::SetBoxText(window_->HtmlBox(), "<p>x</p>");
        window_->menuBar()->actions()[1]->menu()->actions()[command]->trigger();
        QCOMPARE(Ticks(list), after);
        QCOMPARE(list->currentRow(), current);
        QCOMPARE(MainWindow::BoxText(window_->HtmlBox()), std::string("<p>x</p>"));
    }

    // Esc closes an empty window at once; with entries it asks, and closes
    // only on yes, wherever the focus is.
    void escapeClosesTheWindow_data() {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("closed");
        const QStringList none;
        // Exactly what calls must hold: nothing for an empty list, and one question carrying the
        // count 2.
        const QStringList askedTwo{QStringLiteral("AskQuitWithEntries 2")};
        QTest::newRow("empty, list") << QStringLiteral("选择列表框1") << 0 << false << none << true;
        QTest::newRow("empty, HTML box") << QStringLiteral("编辑框1") << 0 << false << none << true;
        QTest::newRow("two, list, yes")
            << QStringLiteral("选择列表框1") << 2 << true << askedTwo << true;
        QTest::newRow("two, HTML box, no")
            << QStringLiteral("编辑框1") << 2 << false << askedTwo << false;
        QTest::newRow("two, merge box, no")
            << QStringLiteral("选择框1") << 2 << false << askedTwo << false;
    }
    void escapeClosesTheWindow() {
        QFETCH(QString, focus);
        QFETCH(int, entries);
        QFETCH(bool, answer);
        QFETCH(QStringList, asked);
        QFETCH(bool, closed);
        // QList<bool>(entries, true) makes that many ticked items.
        AddItems(window_->SourceListBox(), QList<bool>(entries, true));
        window_->quitAnswer = answer;
        auto* control = window_->findChild<QWidget*>(focus);
        // Focus goes to the named control, so each row checks Esc from a different widget.
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Escape);
        QCOMPARE(window_->calls, asked);
        // A hidden window counts as closed.
        QCOMPARE(!window_->isVisible(), closed);
    }

    void ctrlASelectsTheWholeTextOfThatBoxOnly_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("selects");
        QTest::newRow("Ctrl+A") << int(Qt::ControlModifier) << true;
        // Only plain Ctrl+A selects; an added Shift or Alt must leave no selection.
        QTest::newRow("Ctrl+Shift+A") << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("Ctrl+Alt+A") << int(Qt::ControlModifier | Qt::AltModifier) << false;
    }
    void ctrlASelectsTheWholeTextOfThatBoxOnly() {
        QFETCH(int, modifiers);
        QFETCH(bool, selects);
        MainWindow::SetBoxText(window_->HtmlBox(), "html text");
        MainWindow::SetBoxText(window_->TextBox(), "plain text\r\nsecond line");
        window_->PreviewTabs()->setCurrentIndex(1);
        window_->TextBox()->setFocus();
        QTest::keyClick(window_->TextBox(), Qt::Key_A, Qt::KeyboardModifiers(modifiers));
        const QTextCursor cursor = window_->TextBox()->textCursor();
        if (selects) {
            QCOMPARE(cursor.selectionStart(), 0);
            // The end is measured against the box's own plain text, since the cursor counts
            // positions in the box's document.
            QCOMPARE(cursor.selectionEnd(), window_->TextBox()->toPlainText().size());
        } else {
            QVERIFY(!cursor.hasSelection());
        }
        // The other box keeps no selection: Ctrl+A acts on the focused box only.
        QVERIFY(!window_->HtmlBox()->textCursor().hasSelection());
    }

    void bannerAndAboutOpenDifferentAddresses() {
        QTest::mouseClick(window_->Banner(), Qt::RightButton);
        // A right click on the banner opens nothing.
        QVERIFY(window_->opened.isEmpty());
        QTest::mouseClick(window_->Banner(), Qt::LeftButton);
        window_->OpenHomePage();
        // The banner's left click and OpenHomePage each add one address, in that order.
        QCOMPARE(window_->opened.size(), 2);
        QCOMPARE(window_->opened[0].toString(), QStringLiteral("https://qoril.example/?p=1"));
        QCOMPARE(window_->opened[1].toString(), QStringLiteral("https://qoril.example"));
    }

    void multiMegabyteTextShows() {
        // Each line is 4 escaped bytes, 13 characters of " line of text" and CRLF, so 19 bytes;
        // 200000 lines make 3,800,000 bytes.
        std::string big;
        for (int i = 0; i < 200000; ++i)
            big += "\xD6\xD0\xCE\xC4 line of text\r\n";
        MainWindow::SetBoxText(window_->TextBox(), big);
        // The text after the last break is empty, so 200000 breaks give 200001 blocks.
        QCOMPARE(window_->TextBox()->blockCount(), 200001);
    }

  private:
    // Declared before window_, so state_ is built first and destroyed last.
    ProgramState state_;
    std::unique_ptr<RecordingWindow> window_;
};

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot; the moc include
// provides the Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
