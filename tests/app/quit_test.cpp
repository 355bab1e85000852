// Leaving the window, every way a user can: the real window and its real
// question boxes on the offscreen platform, answered as a user would.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include "application.h"
#include "main_window.h"
#include "support/answer_dialog.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::SourceKind;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

enum class Way { kEscape, kCtrlQ, kQuitItem, kCloseButton };

QAction* QuitItem(MainWindow& window) {
    for (QAction* action : window.menuBar()->actions()[0]->menu()->actions()) {
        if (action->text() == QStringLiteral("退出")) return action;
    }
    return nullptr;
}

// Asks the window to go, as the user would that way.
void Leave(MainWindow& window, Way way) {
    switch (way) {
        case Way::kEscape:
            window.MergeBox()->setFocus();
            QTest::keyClick(window.MergeBox(), Qt::Key_Escape);
            break;
        case Way::kCtrlQ:
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
            break;
        case Way::kQuitItem:
            QuitItem(window)->trigger();
            break;
        case Way::kCloseButton: {
            // What the desktop sends for the title bar's close button and
            // for Alt+F4 alike.
            QCloseEvent close;
            QApplication::sendEvent(window.windowHandle(), &close);
            break;
        }
    }
}

}  // namespace

class QuitTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
        qoril::app::ConfigureApplication();
    }
    void init() {
        state_ = ProgramState{};
        window_ = std::make_unique<MainWindow>(state_);
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // Each way asks the same question when something would be lost, once,
    // with 否 as the default; an empty, idle window goes at once. Esc while
    // something works stops it instead, and asks nothing.
    void everyWayOfQuittingAsksTheSame_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("list");  // "empty", "entries" or "importing"
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("closes");
        const struct {
            Way way;
            const char* name;
        } ways[] = {{Way::kEscape, "Esc"},
                    {Way::kCtrlQ, "Ctrl+Q"},
                    {Way::kQuitItem, "文件 / 退出"},
                    {Way::kCloseButton, "close button or Alt+F4"}};
        const QString entries = QStringLiteral("列表中有 2 项，确定要退出吗？");
        const QString importing = QStringLiteral("导入尚未完成，确定要退出吗？");
        for (const auto& way : ways) {
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::addRow("%s, %s", way.name, what) << static_cast<int>(way.way);
            };
            row("empty") << QStringLiteral("empty") << false << QString() << true;
            row("entries, 是") << QStringLiteral("entries") << true << entries << true;
            row("entries, Enter takes 否")
                << QStringLiteral("entries") << false << entries << false;
            if (way.way == Way::kEscape) {
                row("importing") << QStringLiteral("importing") << true << QString() << false;
            } else {
                row("importing, 是") << QStringLiteral("importing") << true << importing << true;
                row("importing, Enter takes 否")
                    << QStringLiteral("importing") << false << importing << false;
            }
        }
    }
    void everyWayOfQuittingAsksTheSame() {
        QFETCH(int, way);
        QFETCH(QString, list);
        QFETCH(bool, yes);
        QFETCH(QString, asked);
        QFETCH(bool, closes);
        if (list != QStringLiteral("empty")) {
            window_->Host().ReplaceSources(
                {{SourceKind::kLocalFile, "/a.html"}, {SourceKind::kWebPage, "http://h/b"}},
                {"a.html", "http://h/b"}, {true, false});
        }
        if (list == QStringLiteral("importing")) window_->Host().SetBusy(true);
        QStringList questions;
        QStringList buttons;
        {
            const qoril::testing::AnswerDialogsWhile answer([&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                questions << (box != nullptr ? box->text() : dialog->windowTitle());
                if (box == nullptr) {
                    dialog->close();
                    return;
                }
                for (QAbstractButton* button : box->buttons())
                    buttons << button->text();
                if (yes) {
                    box->button(QMessageBox::Yes)->click();
                } else {
                    QTest::keyClick(box, Qt::Key_Return);
                }
            });
            Leave(*window_, static_cast<Way>(way));
        }
        QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{asked});
        if (!asked.isEmpty()) {
            buttons.sort();
            QCOMPARE(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
        }
        QCOMPARE(window_->isVisible(), !closes);
        // Esc stops what works rather than leaving it.
        if (list == QStringLiteral("importing") && !closes && asked.isEmpty()) {
            QVERIFY(window_->Host().StopRequested());
        }
    }

  private:
    ProgramState state_;
    std::unique_ptr<MainWindow> window_;
};

QTEST_MAIN(QuitTest)
#include "quit_test.moc"
