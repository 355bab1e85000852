// The window at rest asks for no work: once a change has been laid out, no
// layout requests another, so an idle window lets the event loop sleep.
// Real widgets on the offscreen platform; each step is followed by a spell
// of event processing in which the layout requests are counted.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <functional>

#include "commands/commands.h"
#include "main_window.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::Source;
using qoril::sources::SourceKind;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// The window with its dialogs answered: the run writes into `folder`, and
// messages are noted, not shown.
class QuietWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    std::string folder;
    QStringList messages;

    std::string AskFolder(const std::string&) override { return folder; }
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        messages << QString::fromStdString(text);
    }
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string&) override {
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
    }
};

// Counts the layout requests delivered to any widget of the application.
class LayoutRequestCounter : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The layout requests delivered in about a second of event processing that
// follows half a second of settling: a change may take a few passes, a
// window at rest takes none.
int LayoutRequestsAtRest(LayoutRequestCounter& counter) {
    QTest::qWait(500);
    counter.count = 0;
    QTest::qWait(1000);
    return counter.count;
}

}  // namespace

class WindowIdleTest : public QObject {
    Q_OBJECT

  private slots:
    // Settings go to Qt's test folder in the program's own home, and start
    // empty.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
    }

    // After each step the window settles: no layout request at all once it
    // has had time to place its controls.
    void windowSettlesAfterEachChange() {
        QTemporaryDir pages;
        QTemporaryDir out;
        QVERIFY(pages.isValid() && out.isValid());
        const std::string page = pages.filePath(QStringLiteral("page.html")).toStdString();
        std::ofstream(page) << "<html><body><p>Hello, world.</p></body></html>";
        const std::string missing = pages.filePath(QStringLiteral("missing.html")).toStdString();

        ProgramState state;
        QuietWindow window(state);
        window.folder = out.path().toStdString();
        LayoutRequestCounter counter;
        qApp->installEventFilter(&counter);

        auto list = [&window](const std::string& path) {
            window.Host().ReplaceSources({Source{SourceKind::kLocalFile, path}}, {path}, {true});
            window.SourceListBox()->setCurrentRow(0);
        };
        const struct {
            const char* step;
            std::function<void()> act;
        } steps[] = {
            {"shown",
             [&] {
                 window.show();
                 QVERIFY(QTest::qWaitForWindowExposed(&window));
             }},
            {"resized", [&] { window.resize(window.size() + QSize(120, 80)); }},
            {"splitter handle moved",
             [&] {
                 QSplitter* splitter = window.ListSplitter();
                 splitter->setSizes({260, splitter->width() - 260 - splitter->handleWidth()});
                 emit splitter->splitterMoved(260, 1);
             }},
            {"page previewed",
             [&] {
                 list(page);
                 window.OnPreview();
                 QVERIFY(window.TextBox()->toPlainText().contains(QStringLiteral("Hello")));
             }},
            {"preview failed, its line shown",
             [&] {
                 list(missing);
                 window.OnPreview();
                 QVERIFY(window.PreviewFailureLabel()->isVisible());
             }},
            {"page converted",
             [&] {
                 list(page);
                 QCOMPARE(window.OnConvert().filesWritten, 1);
             }},
            {"shrunk to the smallest size", [&] { window.resize(window.minimumSize()); }},
        };
        for (const auto& step : steps) {
            step.act();
            QVERIFY2(!QTest::currentTestFailed(), step.step);
            const int requests = LayoutRequestsAtRest(counter);
            QVERIFY2(requests == 0, qPrintable(QStringLiteral("%1 layout requests a second at rest "
                                                              "after: %2")
                                                   .arg(requests)
                                                   .arg(QLatin1String(step.step))));
        }
        qApp->removeEventFilter(&counter);
    }
};

QTEST_MAIN(WindowIdleTest)
#include "window_idle_test.moc"
