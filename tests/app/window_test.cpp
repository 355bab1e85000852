// The window as a frame that fits its screen and shows what it is doing:
// its size and place, the busy state with the stop request, the ticking of
// many entries, the keyboard, the about box and the program's command line.
// Real widgets on the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <thread>

#include "application.h"
#include "commands/commands.h"
#include "main_window.h"
#include "support/answer_dialog.h"
#include "support/raw_server.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::Source;
using qoril::sources::SourceKind;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

using qoril::testing::AnswerNextDialog;

// The window with its dialogs answered by the test, and what they were
// asked recorded.
class ScriptedWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    QStringList calls;
    std::optional<std::string> textToType;
    std::string folderToPick;
    bool quitAnswer = false;
    QList<QUrl> opened;

    std::vector<std::string> AskOpenFiles(const OpenFilesRequest&) override {
        calls << QStringLiteral("AskOpenFiles");
        busyWhenAsked = !ImportAndRunActions()[0]->isEnabled();
        return {};
    }
    std::string AskFolder(const std::string&) override {
        calls << QStringLiteral("AskFolder");
        busyWhenAsked = !ImportAndRunActions()[0]->isEnabled();
        return folderToPick;
    }
    std::optional<std::string> AskText(const std::string&, const std::string& title,
                                       const std::string&) override {
        calls << QStringLiteral("AskText ") + QString::fromStdString(title);
        busyWhenAsked = !ImportAndRunActions()[0]->isEnabled();
        return textToType;
    }
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        calls << QStringLiteral("ShowMessage ") + QString::fromStdString(text);
    }
    // The closing message of a run, as a message: no box, no folder opened.
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string&) override {
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
    }
    bool AskQuitWhileBusy() override {
        calls << QStringLiteral("AskQuitWhileBusy");
        return quitAnswer;
    }
    bool AskQuitWithEntries(int count) override {
        calls << QStringLiteral("AskQuitWithEntries %1").arg(count);
        return quitAnswer;
    }
    // Whether the window looked busy when a dialog last asked.
    bool busyWhenAsked = false;
    bool OpenAddress(const QUrl& address) override {
        opened << address;
        return true;
    }
};

QList<bool> Ticks(const QListWidget* list) {
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Lists web and local entries, all unticked.
void ListEntries(MainWindow& window, const std::vector<Source>& entries) {
    std::vector<std::string> texts;
    for (const Source& entry : entries)
        texts.push_back(entry.location);
    window.Host().ReplaceSources(entries, texts, std::vector<bool>(entries.size(), false));
}

QSettings Settings() {
    return QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Settings go to Qt's test folder in the program's own home, and start
    // empty.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        Settings().clear();
        qoril::app::ConfigureApplication();
    }
    void init() {
        Settings().clear();
        state_ = ProgramState{};
        window_ = std::make_unique<ScriptedWindow>(state_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // The list takes extra height, the tabs and their boxes extra height and
    // width; the banner stays, the toolbar and "合并" keep their distance from
    // the right edge above the tabs.
    void resizeGivesTheRoomToTheListAndThePreview() {
        const QSize list = window_->SourceListBox()->size();
        const QSize box = window_->HtmlBox()->size();
        const QRect banner = window_->Banner()->geometry();
        window_->resize(window_->size() + QSize(200, 150));
        QTRY_COMPARE(window_->SourceListBox()->size(), list + QSize(0, 150));
        QCOMPARE(window_->HtmlBox()->size(), box + QSize(200, 150));
        QCOMPARE(window_->Banner()->geometry(), banner.adjusted(0, 0, 200, 0));
        // "合并" whole, with the banner's margin on its right.
        QCOMPARE(window_->centralWidget()->width() - window_->MergeBox()->geometry().right() - 1,
                 8);
        QVERIFY(window_->MergeBox()->width() >= window_->MergeBox()->sizeHint().width());
        QVERIFY(window_->Toolbar()->geometry().right() < window_->MergeBox()->geometry().left());
        // The status reads in the window's font, whole in its bar.
        const QLabel* status = window_->Progress()->findChild<QLabel*>(QStringLiteral("状态"));
        QVERIFY(status != nullptr);
        QCOMPARE(status->font().pointSizeF(), window_->font().pointSizeF());
        QVERIFY(window_->Progress()->height() >= std::min(status->fontMetrics().height(), 18));
        QVERIFY(window_->Toolbar()->geometry().bottom() <
                window_->PreviewTabs()->geometry().top() + 20);
        QCOMPARE(window_->Progress()->geometry().bottom(),
                 window_->SourceListBox()
                         ->mapTo(window_->centralWidget(),
                                 QPoint(0, window_->SourceListBox()->height() - 1))
                         .y() +
                     1 + window_->Progress()->height());
        // At the smallest size nothing overlaps the tabs' captions.
        window_->resize(window_->minimumSize());
        QTRY_COMPARE(window_->size(), window_->minimumSize());
        QVERIFY(window_->Toolbar()->geometry().bottom() < window_->PreviewTabs()->geometry().top());
        QVERIFY(window_->HtmlBox()->height() > 100);
    }

    void windowIsPlacedInsideTheAvailableArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        const QSize wanted(746, 583);
        // 1280 x 1024 at scale factor 2, less a panel.
        QTest::newRow("scale 2") << QRect(0, 0, 640, 488) << QSize(640, 488);
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1050) << wanted;
        QTest::newRow("second screen") << QRect(1920, 24, 1280, 1000) << wanted;
        QTest::newRow("smaller than the minimum") << QRect(100, 50, 400, 300) << QSize(528, 390);
    }
    void windowIsPlacedInsideTheAvailableArea() {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        const QRect placed = qoril::app::PlaceWindow(QSize(746, 583), QSize(528, 390), available);
        QCOMPARE(placed.size(), size);
        if (size.width() <= available.width()) {
            QVERIFY(available.contains(placed));
        } else {
            QCOMPARE(placed.topLeft(), available.topLeft());
        }
        // The minimum size fits the scale 2 screen, frame included.
        QVERIFY(qoril::app::kMinClientWidth + 8 <= 640);
        QVERIFY(qoril::app::kMinClientHeight + 30 + 30 <= 488);
    }

    // A saved place is fitted into the screen's free area as it is today:
    // the size shrinks first, then the window moves in; a place that fits
    // is kept.
    void savedPlaceIsFittedIntoTheScreen_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("fits") << QRect(100, 80, 600, 400) << QRect(0, 0, 1600, 1000)
                              << QRect(100, 80, 600, 400);
        // Saved on a larger screen, or at a smaller scale.
        QTest::newRow("larger and partly off")
            << QRect(863, 496, 1476, 1000) << QRect(0, 0, 1600, 1000) << QRect(120, 30, 1476, 966);
        QTest::newRow("off to the right")
            << QRect(1500, 100, 600, 400) << QRect(0, 0, 1600, 1000) << QRect(996, 100, 600, 400);
        QTest::newRow("above and left")
            << QRect(-300, -200, 600, 400) << QRect(0, 24, 1600, 976) << QRect(4, 54, 600, 400);
        QTest::newRow("second screen, scale 2")
            << QRect(1950, 40, 1476, 1000) << QRect(1920, 0, 640, 488) << QRect(1924, 30, 632, 454);
        QTest::newRow("smaller than the minimum")
            << QRect(50, 50, 800, 600) << QRect(100, 50, 400, 300) << QRect(104, 80, 520, 350);
    }
    void savedPlaceIsFittedIntoTheScreen() {
        QFETCH(QRect, saved);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        const QMargins frame(4, 30, 4, 4);
        const QRect fitted = qoril::app::FitWindowPlace(saved, QSize(520, 350), frame, available);
        QCOMPARE(fitted, placed);
        if (placed.width() + 8 <= available.width()) {
            QVERIFY(available.contains(fitted.marginsAdded(frame)));
        }
    }

    // The window opens where it was closed; a place kept from a larger
    // screen, or off every screen, opens whole on the screen of today.
    void windowPlaceIsRemembered_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on the screen") << QRect(40, 60, 600, 400) << true;
        QTest::newRow("off every screen") << QRect(5000, 5000, 600, 400) << false;
        QTest::newRow("larger than the screen") << QRect(0, 0, 3000, 2000) << false;
        QTest::newRow("larger and partly off") << QRect(863, 496, 1476, 1000) << false;
        QTest::newRow("hanging over the corner") << QRect(300, 200, 600, 500) << false;
    }
    void windowPlaceIsRemembered() {
        QFETCH(QRect, saved);
        QFETCH(bool, kept);
        const QRect available = window_->screen()->availableGeometry();
        QVERIFY(available.contains(QRect(40, 60 - 30, 600 + 8, 400 + 34)));
        window_->setGeometry(QRect(40, 60, 600, 400));
        window_->close();
        QCOMPARE(Settings().value(QLatin1String(qoril::app::kWindowGeometryKey)).toRect(),
                 window_->normalGeometry());
        Settings().setValue(QLatin1String(qoril::app::kWindowGeometryKey), saved);
        ProgramState state;
        ScriptedWindow next(state);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        if (kept) QCOMPARE(next.geometry(), saved);
        QVERIFY2(available.contains(next.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(next.frameGeometry().x())
                                .arg(next.frameGeometry().y())
                                .arg(next.frameGeometry().width())
                                .arg(next.frameGeometry().height())));
        QVERIFY(available.contains(next.geometry()));
    }

    // Wider than at first, the banner covers the width: its picture in the
    // middle, each side in the colour of the picture's edge there.
    void widerBannerShowsNoGreyGap() {
        window_->resize(window_->size() + QSize(300, 0));
        QTRY_COMPARE(window_->Banner()->width(), window_->centralWidget()->width() - 16);
        const QImage picture = window_->Banner()->pixmap().toImage();
        const QImage shown = window_->Banner()->grab().toImage();
        const int middle = picture.height() / 2;
        const int left = (shown.width() - picture.width()) / 2;
        QCOMPARE(shown.pixelColor(0, middle), picture.pixelColor(0, middle));
        QCOMPARE(shown.pixelColor(shown.width() - 1, middle),
                 picture.pixelColor(picture.width() - 1, middle));
        QCOMPARE(shown.pixelColor(left + picture.width() / 2, middle),
                 picture.pixelColor(picture.width() / 2, middle));
    }

    // The splitter between the list and the tabs moves both, and the next
    // window opens with it where it was left.
    void splitterPlaceIsRemembered() {
        QSplitter* splitter = window_->ListSplitter();
        QVERIFY(splitter != nullptr);
        QCOMPARE(splitter->sizes().constFirst(), 208);
        splitter->setSizes({300, splitter->width() - 300 - splitter->handleWidth()});
        window_->centralWidget()->layout()->setGeometry(window_->centralWidget()->rect());
        auto left = [](QWidget* control, QWidget* client) {
            return control->mapTo(client, QPoint(0, 0)).x();
        };
        QCOMPARE(window_->SourceListBox()->width(), 300);
        QCOMPARE(left(window_->PreviewTabs(), window_->centralWidget()), 8 + 300 + 8);
        QCOMPARE(window_->PreviewTabs()->geometry().right(),
                 window_->Progress()->geometry().right());
        window_->close();
        ProgramState state;
        ScriptedWindow next(state);
        next.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next));
        QCOMPARE(next.SourceListBox()->width(), 300);
        QCOMPARE(left(next.PreviewTabs(), next.centralWidget()), 8 + 300 + 8);
    }

    // The window looks busy only once an import works, not while its
    // dialog asks what to import.
    void commandsStayOfferedWhileAnImportAsks_data() {
        QTest::addColumn<int>("import");  // 0 web links, 1 local files
        QTest::newRow("网页链接") << 0;
        QTest::newRow("本地文件") << 1;
    }
    void commandsStayOfferedWhileAnImportAsks() {
        QFETCH(int, import);
        window_->busyWhenAsked = true;
        window_->ImportAndRunActions()[import]->trigger();
        QCOMPARE(window_->calls.size(), 1);
        QVERIFY(!window_->busyWhenAsked);
        QVERIFY(window_->ImportAndRunActions()[import]->isEnabled());
    }

    // Nor does a run while it asks for its folder and its merged file's
    // name.
    void commandsStayOfferedWhileARunAsks() {
        QTemporaryDir out;
        window_->Host().ReplaceSources({Source{SourceKind::kLocalFile, "/nonexistent/a.html"}},
                                       {"a.html"}, {true});
        window_->MergeBox()->setChecked(true);
        window_->folderToPick = out.path().toStdString();
        window_->textToType.reset();  // the name is not given: the run ends
        window_->busyWhenAsked = true;
        window_->ImportAndRunActions()[2]->trigger();
        QCOMPARE(window_->calls, QStringList({QStringLiteral("AskFolder"),
                                              QStringLiteral("AskText 输入文件名称")}));
        QVERIFY(!window_->busyWhenAsked);
        QVERIFY(window_->ImportAndRunActions()[2]->isEnabled());
    }

    // "按地址勾选" that finds the text in no entry says so; one that finds
    // it, even in an entry ticked already, says nothing.
    void tickByAddressSaysWhenNothingMatches_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("firstTicked");
        QTest::addColumn<QStringList>("shown");
        const QStringList nothing{QStringLiteral("ShowMessage 没有匹配的项")};
        QTest::newRow("no entry holds it") << QStringLiteral("zzz") << false << nothing;
        QTest::newRow("an unticked entry") << QStringLiteral("EXAMPLE") << false << QStringList();
        QTest::newRow("a ticked entry only") << QStringLiteral("/a") << true << QStringList();
        QTest::newRow("in Chinese, nowhere") << QStringLiteral("新闻") << false << nothing;
    }
    void tickByAddressSaysWhenNothingMatches() {
        QFETCH(QString, typed);
        QFETCH(bool, firstTicked);
        QFETCH(QStringList, shown);
        ListEntries(*window_, {{SourceKind::kWebPage, "http://example.com/a"},
                               {SourceKind::kWebLink, "http://example.com/b"}});
        window_->Host().SetItemTicked(0, firstTicked);
        window_->textToType = typed.toStdString();
        window_->TickByAddress();
        QStringList messages = window_->calls.filter(QStringLiteral("ShowMessage"));
        QCOMPARE(messages, shown);
    }

    // While busy: the list is greyed but keeps its entries, the run button
    // reads "停止", and the button, "文件 / 停止" and Esc request the stop,
    // which the next SetBusy(true) clears.
    void busyWindowOffersTheStop_data() {
        QTest::addColumn<int>("how");  // 0 run button, 1 menu item, 2 Esc
        QTest::newRow("button") << 0;
        QTest::newRow("menu item") << 1;
        QTest::newRow("Esc") << 2;
    }
    void busyWindowOffersTheStop() {
        QFETCH(int, how);
        qoril::app::WindowHost& host = window_->Host();
        ListEntries(*window_, {{SourceKind::kWebPage, "http://127.0.0.1:1/a"}});
        host.SetBusy(true);
        QVERIFY(!window_->SourceListBox()->isEnabled());
        QCOMPARE(window_->SourceListBox()->count(), 1);
        QCOMPARE(window_->RunButton()->text(), QStringLiteral("停止"));
        QVERIFY(window_->RunButton()->isEnabled());
        QVERIFY(window_->StopAction()->isEnabled());
        QVERIFY(!host.StopRequested());
        if (how == 0) QTest::mouseClick(window_->RunButton(), Qt::LeftButton);
        if (how == 1) window_->StopAction()->trigger();
        if (how == 2) {
            window_->MergeBox()->setFocus();
            QTest::keyClick(window_->MergeBox(), Qt::Key_Escape);
        }
        QVERIFY(host.StopRequested());
        QVERIFY(window_->isVisible());
        QVERIFY(window_->calls.isEmpty());
        host.SetBusy(false);
        QVERIFY(window_->SourceListBox()->isEnabled());
        QCOMPARE(window_->RunButton()->text(), QStringLiteral("开始转换"));
        QVERIFY(!window_->StopAction()->isEnabled());
        host.SetBusy(true);
        QVERIFY(!host.StopRequested());
        host.SetBusy(false);
        // Idle, the stop is no request and Esc closes (once the entry's
        // loss is confirmed).
        host.RequestStop();
        QVERIFY(!host.StopRequested());
        window_->quitAnswer = true;
        QTest::keyClick(window_->MergeBox(), Qt::Key_Escape);
        QVERIFY(!window_->isVisible());
    }

    // A run against a slow server: the button reads "停止" while it works
    // and Esc requests the stop; afterwards all is as before.
    void runShowsItsStopWhileItWorks() {
        qoril::testing::RawServer server([](const qoril::testing::RawRequest&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            qoril::testing::RawReply reply;
            reply.bytes = qoril::testing::HttpReply(200, {"Content-Type: text/html"}, "<p>x</p>");
            reply.close = true;
            return reply;
        });
        std::vector<Source> pages;
        for (int i = 0; i < 4; ++i) {
            pages.push_back(
                {SourceKind::kWebPage,
                 "http://127.0.0.1:" + std::to_string(server.Port()) + "/" + std::to_string(i)});
        }
        ListEntries(*window_, pages);
        qoril::sources::TickAllSources(window_->Host());
        QTemporaryDir out;
        window_->folderToPick = QFile::encodeName(out.path()).toStdString();
        QString textWhileBusy;
        bool listEnabled = true;
        bool stopRequested = false;
        QTimer::singleShot(100, window_.get(), [&] {
            textWhileBusy = window_->RunButton()->text();
            listEnabled = window_->SourceListBox()->isEnabled();
            QTest::keyClick(window_.get(), Qt::Key_Escape);
            stopRequested = window_->Host().StopRequested();
        });
        window_->OnConvert();
        QCOMPARE(textWhileBusy, QStringLiteral("停止"));
        QVERIFY(!listEnabled);
        QVERIFY(stopRequested);
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->RunButton()->text(), QStringLiteral("开始转换"));
        QVERIFY(window_->SourceListBox()->isEnabled());
    }

    // The close button asks only while busy; "no" keeps the window.
    void closingAsksOnlyWhileBusy_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("idle") << false << false << true;
        QTest::newRow("busy, no") << true << false << false;
        QTest::newRow("busy, yes") << true << true << true;
    }
    void closingAsksOnlyWhileBusy() {
        QFETCH(bool, busy);
        QFETCH(bool, answer);
        QFETCH(bool, closes);
        window_->quitAnswer = answer;
        if (busy) window_->Host().SetBusy(true);
        QCOMPARE(window_->close(), closes);
        QCOMPARE(window_->calls,
                 busy ? QStringList{QStringLiteral("AskQuitWhileBusy")} : QStringList{});
        QCOMPARE(window_->Host().Closing(), closes);
        QCOMPARE(window_->isVisible(), !closes);
    }

    // The status shows on the bar; while busy with a status and nothing
    // counted yet the bar moves.
    void statusShowsOnTheProgressBar() {
        qoril::app::WindowHost& host = window_->Host();
        QProgressBar* bar = window_->Progress();
        host.SetBusy(true);
        host.SetStatus("正在下载目录页：100% 的 http://a/");
        host.SetProgress(0, 0);
        QLabel* status = window_->StatusLabel();
        QVERIFY(status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("正在下载目录页：100% 的 http://a/"));
        QCOMPARE(status->parentWidget(), bar);
        QCOMPARE(bar->maximum(), 0);
        host.SetProgress(120, 3);
        QCOMPARE(bar->maximum(), 120);
        QCOMPARE(bar->value(), 3);
        host.SetProgress(0, 0);
        host.SetBusy(false);
        QVERIFY(!status->isVisible());
        QCOMPARE(bar->maximum(), 1);
        QCOMPARE(bar->value(), 0);
    }

    void retryOfferedInAMessageBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("retry");
        QTest::newRow("retry") << QStringLiteral("重试失败项") << true;
        QTest::newRow("ok") << QStringLiteral("确定") << false;
        QTest::newRow("open folder") << QStringLiteral("打开文件夹") << false;
    }
    void retryOfferedInAMessageBox() {
        QFETCH(QString, button);
        QFETCH(bool, retry);
        QString shown;
        AnswerNextDialog([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box != nullptr);
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            for (QPushButton* candidate : box->findChildren<QPushButton*>()) {
                if (candidate->text() == button) candidate->click();
            }
        });
        // The commands' call reaches the window's own box.
        const bool answer = window_->Host().AskRetryFailed("2 项失败", "完成", "/tmp/输出");
        QCOMPARE(answer, retry);
        QCOMPARE(shown, QStringLiteral("完成|2 项失败"));
        // Only "打开文件夹" hands the folder to the desktop.
        const QList<QUrl> opened =
            button == QStringLiteral("打开文件夹")
                ? QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/输出"))}
                : QList<QUrl>{};
        QCOMPARE(window_->opened, opened);
    }

    // The closing message of a run without failures: "打开文件夹" opens the
    // run's folder, "确定" nothing; either closes the box.
    void runReportOpensItsFolder_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("opens");
        QTest::newRow("open folder") << QStringLiteral("打开文件夹") << true;
        QTest::newRow("ok") << QStringLiteral("确定") << false;
    }
    void runReportOpensItsFolder() {
        QFETCH(QString, button);
        QFETCH(bool, opens);
        QString shown;
        QStringList buttons;
        AnswerNextDialog([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box != nullptr);
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            for (QPushButton* candidate : box->findChildren<QPushButton*>())
                buttons << candidate->text();
            for (QPushButton* candidate : box->findChildren<QPushButton*>()) {
                if (candidate->text() == button) candidate->click();
            }
        });
        window_->MainWindow::ShowRunReport("转换完成！", "完成", "/tmp/out dir");
        QCOMPARE(shown, QStringLiteral("完成|转换完成！"));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("打开文件夹"), QStringLiteral("确定")}));
        const QList<QUrl> opened =
            opens ? QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/out dir"))}
                  : QList<QUrl>{};
        QCOMPARE(window_->opened, opened);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // Closing while busy asks about the work in progress: an import, when no
    // run is going on.
    void quitWhileImportingNamesTheImport() {
        QString asked;
        AnswerNextDialog([&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            QVERIFY(box != nullptr);
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!window_->MainWindow::AskQuitWhileBusy());
        QCOMPARE(asked, QStringLiteral("导入尚未完成，确定要退出吗？"));
    }

    // The reason shows in a line of the window, the boxes empty, until the
    // next preview or import.
    void previewFailureShowsInALine() {
        MainWindow::SetBoxText(window_->HtmlBox(), "old");
        const int boxHeight = window_->HtmlBox()->height();
        window_->Host().ShowPreviewFailure("无法预览：文件不存在");
        QLabel* line = window_->PreviewFailureLabel();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(), QStringLiteral("无法预览：文件不存在"));
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        QVERIFY(window_->HtmlBox()->height() < boxHeight);
        QVERIFY(!line->geometry().intersects(window_->PreviewTabs()->geometry()));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        window_->Host().StartPreview();
        QVERIFY(!line->isVisible());
        QCOMPARE(window_->HtmlBox()->height(), boxHeight);
        window_->Host().ShowPreviewFailure("无法预览");
        ListEntries(*window_, {});
        QVERIFY(!line->isVisible());
    }

    // Shift-click selects a range, Ctrl-click adds one; Space gives every
    // selected entry the opposite of the current entry's tick.
    void spaceTicksTheSelectedEntries() {
        std::vector<Source> entries;
        for (int i = 0; i < 6; ++i)
            entries.push_back({SourceKind::kLocalFile, "/p/" + std::to_string(i) + ".html"});
        ListEntries(*window_, entries);
        QListWidget* list = window_->SourceListBox();
        list->item(2)->setCheckState(Qt::Checked);
        auto click = [list](int row, Qt::KeyboardModifiers modifiers) {
            const QRect place = list->visualItemRect(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                              QPoint(place.right() - 5, place.center().y()));
        };
        click(1, {});
        click(3, Qt::ShiftModifier);
        click(5, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), 4);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Ticks(list), (QList<bool>{false, true, true, true, false, true}));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Ticks(list), (QList<bool>{false, false, false, false, false, false}));
        // Ctrl+A selects every entry.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->selectedItems().size(), 6);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(Ticks(list), QList<bool>(6, true));
    }

    void tickByAddressTicksMatchesOnly_data() {
        QTest::addColumn<std::optional<std::string>>("typed");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::newRow("case ignored")
            << std::optional<std::string>("CHAPTER") << QList<bool>{true, true, false, true};
        QTest::newRow("Chinese path")
            << std::optional<std::string>("第二") << QList<bool>{false, false, true, true};
        QTest::newRow("cancelled")
            << std::optional<std::string>() << QList<bool>{false, false, false, true};
        QTest::newRow("empty") << std::optional<std::string>("")
                               << QList<bool>{false, false, false, true};
    }
    void tickByAddressTicksMatchesOnly() {
        QFETCH(std::optional<std::string>, typed);
        QFETCH(QList<bool>, ticks);
        ListEntries(*window_, {{SourceKind::kWebPage, "http://a.example/Chapter/1.html"},
                               {SourceKind::kWebPage, "http://a.example/chapter/2.html"},
                               {SourceKind::kLocalFile, "/书/第二卷.html"},
                               {SourceKind::kLocalFile, "/书/index.html"}});
        window_->SourceListBox()->item(3)->setCheckState(Qt::Checked);
        window_->textToType = typed;
        // Ctrl+F from the list reaches the menu item.
        window_->SourceListBox()->setFocus();
        QTest::keyClick(window_->SourceListBox(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(window_->calls, QStringList{QStringLiteral("AskText 按地址勾选")});
        QCOMPARE(Ticks(window_->SourceListBox()), ticks);
    }

    // Each entry's tooltip tells its whole address or path, in its
    // characters.
    void entriesShowTheirAddressAsTooltip() {
        ListEntries(*window_, {{SourceKind::kWebPage, "http://a.example/\xE4\xB8\xAD.html"},
                               {SourceKind::kLocalFile, "/\xE4\xB9\xA6/a.html"}});
        QCOMPARE(window_->SourceListBox()->item(0)->toolTip(),
                 QStringLiteral("http://a.example/中.html"));
        QCOMPARE(window_->SourceListBox()->item(1)->toolTip(), QStringLiteral("/书/a.html"));
    }

    void shortcutsReachTheirCommands_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("call");
        QTest::newRow("Ctrl+L") << int(Qt::Key_L) << QStringLiteral("AskText 输入网页路径");
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << QStringLiteral("AskOpenFiles");
        QTest::newRow("Ctrl+R") << int(Qt::Key_R)
                                << QStringLiteral(
                                       "ShowMessage 请先选择需要转换的HTML文件或网页链接！");
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << QStringLiteral("AskText 按地址勾选");
        QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << QString();
    }
    void shortcutsReachTheirCommands() {
        QFETCH(int, key);
        QFETCH(QString, call);
        // From a preview box, which keeps other Ctrl keys to itself.
        window_->HtmlBox()->setFocus();
        QTest::keyClick(window_->HtmlBox(), Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(window_->calls, call.isEmpty() ? QStringList{} : QStringList{call});
        QCOMPARE(window_->isVisible(), !call.isEmpty());
    }

    void tabLeavesThePreviewBox() {
        window_->HtmlBox()->setFocus();
        QTest::keyClick(window_->HtmlBox(), Qt::Key_Tab);
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        QVERIFY(!window_->HtmlBox()->hasFocus());
    }

    // The about box names the version, the licence and the home page, whose
    // link goes where the banner's click goes.
    void aboutBoxTellsVersionLicenceAndHomePage() {
        QString title;
        QString text;
        AnswerNextDialog([&](QWidget* dialog) {
            title = dialog->windowTitle();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label != nullptr);
            text = label->text();
            emit label->linkActivated(QStringLiteral("https://qoril.example"));
            qobject_cast<QMessageBox*>(dialog)->button(QMessageBox::Ok)->click();
        });
        window_->menuBar()->actions()[2]->menu()->actions()[0]->trigger();
        QCOMPARE(title, QStringLiteral("关于 Qoril HTML转TXT"));
        QVERIFY2(text.contains(QStringLiteral(QORIL_TEST_VERSION)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("LicenseRef-proprietary")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("<a href=\"https://qoril.example\">")),
                 qPrintable(text));
        QCOMPARE(window_->opened, QList<QUrl>{QUrl(QStringLiteral("https://qoril.example"))});
    }

    // With the Chinese locale Qt's own texts (the file dialog's columns
    // among them) are translated.
    void toolkitSpeaksChinese() {
        QVERIFY(qoril::app::ToolkitTranslationsInstalled());
        QCOMPARE(QLocale().name(), QStringLiteral("zh_CN"));
        const QString folder = QCoreApplication::translate("QFileDialog", "New Folder");
        QVERIFY2(folder != QStringLiteral("New Folder"), qPrintable(folder));
        const QString size = QCoreApplication::translate("QFileSystemModel", "Size");
        QVERIFY2(size != QStringLiteral("Size"), qPrintable(size));
    }

    void programAnswersHelpAndVersionWithoutAWindow_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("printed");
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("用法：");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("--version");
        QTest::newRow("--version") << QStringLiteral("--version")
                                   << QStringLiteral("qoril-html2txt " QORIL_TEST_VERSION "\n");
    }
    void programAnswersHelpAndVersionWithoutAWindow() {
        QFETCH(QString, option);
        QFETCH(QString, printed);
        QProcess program;
        program.start(QStringLiteral(QORIL_WINDOW_PROGRAM), {option});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(out.contains(printed), qPrintable(out));
    }

  private:
    ProgramState state_;
    std::unique_ptr<ScriptedWindow> window_;
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
