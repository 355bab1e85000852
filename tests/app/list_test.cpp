// The source list as its user builds it, through the real window on the
// offscreen platform: imports that add (files and pages side by side, no
// entry twice), Delete, Ctrl+Up and Ctrl+Down, a drag within the list,
// "清空列表" with its question, a failed link import that keeps the list,
// Enter to preview, the read-only preview boxes, and a run that follows
// the list's order. Dialogs are the real ones, answered as a user would
// (support/answer_dialog.h); only the output folder is given.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QInputDialog>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "main_window.h"
#include "source_list_widget.h"
#include "support/answer_dialog.h"
#include "support/raw_server.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::SourceKind;

namespace {

const qoril::testing::TestHome kHome;

// The window with the output folder given and the closing message kept;
// every other dialog is the window's own.
class ListWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    std::string folder;
    std::vector<std::string> reports;
    std::string AskFolder(const std::string&) override { return folder; }
    void ShowRunReport(const std::string& text, const std::string&, const std::string&) override {
        reports.push_back(text);
    }
    bool AskRetryFailed(const std::string& text, const std::string&, const std::string&) override {
        reports.push_back(text);
        return false;
    }

  protected:
    bool OpenAddress(const QUrl&) override { return true; }
};

QStringList ItemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QList<bool> Ticks(const QListWidget* list) {
    QList<bool> ticks;
    for (int i = 0; i < list->count(); ++i)
        ticks << (list->item(i)->checkState() == Qt::Checked);
    return ticks;
}

QList<int> SelectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->isSelected()) rows << i;
    }
    return rows;
}

// Answers the next dialog with the button whose text is `button`.
void ClickNext(const QString& button, QString* text = nullptr) {
    qoril::testing::AnswerNextDialog([button, text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        QVERIFY(box != nullptr);
        if (text != nullptr) *text = box->text();
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == button) {
                candidate->click();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no button ") + button));
    });
}

}  // namespace

class ListTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
    }
    void init() {
        QVERIFY(files_.isValid() && output_.isValid());
        state_ = ProgramState{};
        window_ = std::make_unique<ListWindow>(state_);
        window_->folder = QFile::encodeName(output_.path()).toStdString();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() {
        window_.reset();
        QDir(output_.path()).removeRecursively();
        QDir().mkpath(output_.path());
    }

    // A second import adds after the first: files and pages side by side,
    // an entry listed already not again, the old ticks as they were.
    void importsAddWithoutRepeats() {
        qoril::testing::RawServer site([](const qoril::testing::RawRequest&) {
            qoril::testing::RawReply reply;
            reply.bytes = qoril::testing::HttpReply(200, {}, "<a href=\"c1.html\">one</a>");
            return reply;
        });
        window_->OpenLocalFiles({File("b.html"), File("a.html")});
        window_->SourceListBox()->item(0)->setCheckState(Qt::Unchecked);
        window_->OpenLocalFiles({File("a.html"), File("c.html")});
        Type(site.Url("/toc"));
        window_->OnImportWebLinks();
        Type(site.Url("/toc"));
        window_->OnImportWebLinks();
        QCOMPARE(ItemTexts(window_->SourceListBox()),
                 (QStringList{QStringLiteral("a.html"), QStringLiteral("b.html"),
                              QStringLiteral("c.html"), QString::fromStdString(site.Url("/toc")),
                              QStringLiteral("one")}));
        QCOMPARE(Ticks(window_->SourceListBox()), (QList<bool>{false, true, true, true, false}));
        QCOMPARE(state_.sourceList[4].kind, SourceKind::kWebLink);
        QCOMPARE(state_.sourceList[4].location, site.Url("/c1.html"));
    }

    // A page that cannot be fetched (a closed port on 127.0.0.1) is named
    // in a message, and the list keeps its entries and ticks, without the
    // dead address.
    void failedLinkImportKeepsTheList() {
        int port = 0;
        {
            qoril::testing::RawServer closed(
                [](const qoril::testing::RawRequest&) { return qoril::testing::RawReply{}; });
            port = closed.Port();
        }
        window_->OpenLocalFiles({File("a.html"), File("b.html")});
        window_->SourceListBox()->item(1)->setCheckState(Qt::Unchecked);
        const std::string dead = "http://127.0.0.1:" + std::to_string(port) + "/toc";
        QString said;
        Type(dead, [&said] { ClickNext(QStringLiteral("OK"), &said); });
        qoril::sources::WorkerOptions quick;
        quick.retryBase = std::chrono::milliseconds(1);
        window_->OnImportWebLinks(quick);
        QVERIFY2(said.contains(QString::fromStdString(dead)), qPrintable(said));
        QCOMPARE(ItemTexts(window_->SourceListBox()),
                 (QStringList{QStringLiteral("a.html"), QStringLiteral("b.html")}));
        QCOMPARE(Ticks(window_->SourceListBox()), (QList<bool>{true, false}));
        QCOMPARE(state_.sourceList.size(), std::size_t{2});
    }

    // Delete removes the selected entries, the next one becoming current;
    // Ctrl+Up and Ctrl+Down move the selection, which stays on them; each
    // entry keeps its item.
    void keysRemoveAndMoveTheSelectedEntries() {
        window_->OpenLocalFiles(
            {File("1.html"), File("2.html"), File("3.html"), File("4.html"), File("5.html")});
        QListWidget* list = window_->SourceListBox();
        list->item(3)->setCheckState(Qt::Unchecked);
        Select({1, 3});
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Names(), QStringLiteral("2 1 4 3 5"));
        QCOMPARE(SelectedRows(list), (QList<int>{0, 2}));
        QCOMPARE(Ticks(list), (QList<bool>{true, true, false, true, true}));
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Names(), QStringLiteral("2 4 1 3 5"));
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(Names(), QStringLiteral("1 3 2 4 5"));
        QCOMPARE(SelectedRows(list), (QList<int>{2, 3}));
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Names(), QStringLiteral("1 3 5"));
        QCOMPARE(list->currentRow(), 2);
        QCOMPARE(SelectedRows(list), (QList<int>{2}));
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Names(), QStringLiteral("1 3"));
        QCOMPARE(list->currentRow(), 1);
    }

    // A drag of the list's own entries moves them where they are dropped;
    // a drag that says it came from another list moves nothing.
    void dragWithinTheListMovesTheEntries() {
        window_->OpenLocalFiles({File("1.html"), File("2.html"), File("3.html"), File("4.html")});
        QListWidget* list = window_->SourceListBox();
        Select({0, 1});
        std::unique_ptr<QMimeData> drag(
            list->model()->mimeData(list->selectionModel()->selectedIndexes()));
        const QRect last = list->visualItemRect(list->item(3));
        Drop(drag.get(), last.center() + QPoint(0, last.height() / 4));
        QCOMPARE(Names(), QStringLiteral("3 4 1 2"));
        QCOMPARE(SelectedRows(list), (QList<int>{2, 3}));

        QMimeData foreign;
        foreign.setData(QString::fromLatin1(qoril::app::SourceListWidget::kRowsFormat), "1/0\n0");
        Drop(&foreign, list->visualItemRect(list->item(3)).center());
        QCOMPARE(Names(), QStringLiteral("3 4 1 2"));
    }

    // "清空列表" asks first, naming the entries: 否 keeps the list, 是
    // empties it and the preview.
    void clearAsksFirst() {
        window_->OpenLocalFiles({File("1.html"), File("2.html")});
        window_->SourceListBox()->setCurrentRow(0);
        window_->OnPreview();
        QVERIFY(!window_->HtmlBox()->toPlainText().isEmpty());
        QString asked;
        ClickNext(QStringLiteral("否"), &asked);
        MenuAction(QStringLiteral("清空列表"))->trigger();
        QCOMPARE(asked, QStringLiteral("确定要清空列表中的 2 项吗？"));
        QCOMPARE(window_->SourceListBox()->count(), 2);
        ClickNext(QStringLiteral("是"));
        MenuAction(QStringLiteral("清空列表"))->trigger();
        QCOMPARE(window_->SourceListBox()->count(), 0);
        QVERIFY(state_.sourceList.empty());
        QVERIFY(window_->HtmlBox()->toPlainText().isEmpty());
        // An empty list asks nothing: a question left open would hang here.
        MenuAction(QStringLiteral("清空列表"))->trigger();
    }

    // Enter previews the current entry, as a double-click does.
    void enterPreviewsTheCurrentEntry() {
        window_->OpenLocalFiles({File("1.html"), File("2.html")});
        window_->SourceListBox()->setCurrentRow(1);
        QTest::keyClick(window_->SourceListBox(), Qt::Key_Return);
        QCOMPARE(window_->TextBox()->toPlainText(), QStringLiteral("page 2\n\n"));
        window_->SourceListBox()->setCurrentRow(0);
        QTest::keyClick(window_->SourceListBox(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(window_->TextBox()->toPlainText(), QStringLiteral("page 1\n\n"));
    }

    // Keys and a paste change nothing in a preview box; its text can be
    // selected and copied.
    void previewBoxesAreReadOnly() {
        for (QPlainTextEdit* box : {window_->HtmlBox(), window_->TextBox()}) {
            const QString shown = QStringLiteral("第一章\n正文");
            box->setPlainText(shown);
            box->show();
            box->setFocus();
            QApplication::clipboard()->setText(QStringLiteral("pasted"));
            QTest::keyClicks(box, QStringLiteral("typed"));
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClick(box, Qt::Key_Delete);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(box->toPlainText(), shown);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(QApplication::clipboard()->text(), shown);
        }
    }

    // Moved, the entries are written in their new order: the merged file
    // holds their texts so.
    void runFollowsTheMovedList() {
        window_->OpenLocalFiles({File("1.html"), File("2.html"), File("3.html")});
        Select({0});
        QTest::keyClick(window_->SourceListBox(), Qt::Key_Down, Qt::ControlModifier);
        Select({2});
        QTest::keyClick(window_->SourceListBox(), Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(Names(), QStringLiteral("2 3 1"));
        window_->MergeBox()->setChecked(true);
        qoril::testing::AnswerNextDialog([](QWidget* dialog) {
            QVERIFY(qobject_cast<QInputDialog*>(dialog) != nullptr);
            static_cast<QDialog*>(dialog)->accept();
        });
        window_->OnConvert();
        const QStringList written = QDir(output_.path()).entryList(QDir::Files);
        QCOMPARE(written.size(), 1);
        std::ifstream file(
            QFile::encodeName(QDir(output_.path()).filePath(written.front())).toStdString(),
            std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        const std::string merged = text.str();
        const auto two = merged.find("page 2");
        const auto three = merged.find("page 3");
        const auto one = merged.find("page 1");
        QVERIFY2(two != std::string::npos && two < three && three < one && one != std::string::npos,
                 merged.c_str());
    }

  private:
    // A page in the files folder, "page N" for N.html.
    std::string File(const char* utf8Name) {
        const QString name = QString::fromUtf8(utf8Name);
        const QString path = files_.filePath(name);
        std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary)
            << "<p>page " << name.section(QLatin1Char('.'), 0, 0).toStdString() << "</p>";
        return QFile::encodeName(path).toStdString();
    }
    // The entries' names without ".html", separated by spaces.
    QString Names() const {
        QStringList names;
        for (const QString& text : ItemTexts(window_->SourceListBox()))
            names << text.section(QLatin1Char('.'), 0, 0);
        return names.join(QLatin1Char(' '));
    }
    void Select(const QList<int>& rows) {
        QListWidget* list = window_->SourceListBox();
        list->clearSelection();
        for (int row : rows)
            list->item(row)->setSelected(true);
        list->setCurrentItem(list->item(rows.front()), QItemSelectionModel::NoUpdate);
    }
    // Types `address` in the next input box and accepts it; `then` sets up
    // the answer to the dialog after it.
    void Type(const std::string& address, std::function<void()> then = {}) {
        qoril::testing::AnswerNextDialog([address, then](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            QVERIFY(input != nullptr);
            input->setTextValue(QString::fromStdString(address));
            if (then) then();
            input->accept();
        });
    }
    void Drop(const QMimeData* data, QPoint at) {
        QWidget* viewport = window_->SourceListBox()->viewport();
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }
    QAction* MenuAction(const QString& text) {
        for (QAction* action : window_->menuBar()->findChildren<QAction*>()) {
            if (action->text() == text) return action;
        }
        qFatal("no menu item %s", qPrintable(text));
    }

    QTemporaryDir files_;
    QTemporaryDir output_;
    ProgramState state_;
    std::unique_ptr<ListWindow> window_;
};

QTEST_MAIN(ListTest)
#include "list_test.moc"
