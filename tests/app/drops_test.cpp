// Sources handed to the window other than through its dialogs' buttons:
// files, folders and web addresses dropped on the list or on a preview
// box, and addresses pasted into the link import. Real widgets on the
// offscreen platform, real files in a temporary folder, real pages from a
// server on 127.0.0.1.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <string>
#include <vector>

#include "main_window.h"
#include "support/answer_dialog.h"
#include "support/raw_server.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::sources::SourceKind;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// Records the messages it would show.
class DropWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        messages.push_back(text);
    }
};

// Every page has a title and no link, so that the link import lists the
// page alone.
qoril::testing::RawReply Page(const qoril::testing::RawRequest& request) {
    qoril::testing::RawReply reply;
    reply.bytes = qoril::testing::HttpReply(200, {"Content-Type: text/html; charset=utf-8"},
                                            "<title>" + request.Target() + "</title><p>text");
    return reply;
}

// Drags `data` from another program over `target` and drops it there;
// true when the target took it. The import it starts has ended on return.
bool Drop(QWidget* target, const QMimeData& data) {
    const QPoint where(20, 20);
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QApplication::processEvents();
    return drop.isAccepted();
}

// The list's entries, each as "file PATH" or "page ADDRESS", so that a
// failure shows them.
QStringList Listed(MainWindow& window) {
    QStringList listed;
    for (const qoril::sources::Source& source : window.Host().Sources()) {
        listed << (source.kind == SourceKind::kLocalFile ? QStringLiteral("file ")
                                                         : QStringLiteral("page ")) +
                      QString::fromStdString(source.location);
    }
    return listed;
}

QWidget* DropTarget(MainWindow& window, const QString& name) {
    if (name == QStringLiteral("list")) return window.SourceListBox()->viewport();
    if (name == QStringLiteral("HTML box")) return window.HtmlBox()->viewport();
    return window.TextBox()->viewport();
}

}  // namespace

class DropsTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    qoril::testing::RawServer server_{Page};
    std::string Path(const QString& name) const {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }
    QUrl FileUrl(const QString& name) const { return QUrl::fromLocalFile(dir_.filePath(name)); }
    QString Local(const QString& name) const {
        return QStringLiteral("file ") + dir_.filePath(name);
    }
    QString Web(const char* path) const {
        return QStringLiteral("page ") + QString::fromStdString(server_.Url(path));
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
        QVERIFY(dir_.isValid());
        // The HTML files of the dialog's types, and what it does not show:
        // another type, a hidden page, a subfolder's page.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("book/sub")));
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("notes")));
        for (const char* name :
             {"book/第10章.html", "book/第2章.html", "book/第一章.htm", "book/第三章.SHTML",
              "book/笔记.txt", "book/.第五章.html", "book/sub/第四章.html", "notes/a.txt"})
            std::ofstream(Path(QString::fromUtf8(name))) << "<p>" << name;
    }

    // What a drop imports, on the list and on either preview box alike: a
    // file as it is, a folder as its HTML files sorted as the window sorts
    // them, a web address (as an address list or as text) through the link
    // import. A drag with nothing to import is not taken.
    void dropsImportFilesFoldersAndAddresses_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<QUrl>>("urls");    // a text/uri-list when not empty
        QTest::addColumn<QString>("text");        // text/plain otherwise
        QTest::addColumn<QStringList>("listed");  // none: the drag is refused
        const QString address = QString::fromStdString(server_.Url("/a"));
        const QList<QUrl> noUrls;
        for (const QString& target :
             {QStringLiteral("list"), QStringLiteral("HTML box"), QStringLiteral("TXT box")}) {
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::addRow("%s, %s", qPrintable(target), what) << target;
            };
            row("files") << QList<QUrl>{FileUrl(QStringLiteral("book/第10章.html")),
                                        FileUrl(QStringLiteral("book/第2章.html"))}
                         << QString()
                         << QStringList{Local(QStringLiteral("book/第2章.html")),
                                        Local(QStringLiteral("book/第10章.html"))};
            row("a folder") << QList<QUrl>{FileUrl(QStringLiteral("book"))} << QString()
                            << QStringList{Local(QStringLiteral("book/第一章.htm")),
                                           Local(QStringLiteral("book/第2章.html")),
                                           Local(QStringLiteral("book/第三章.SHTML")),
                                           Local(QStringLiteral("book/第10章.html"))};
            row("an address list")
                << QList<QUrl>{QUrl(address)} << QString() << QStringList{Web("/a")};
            row("addresses as text")
                << noUrls
                << QStringLiteral(" ") + address + QStringLiteral(" \r\n") +
                       QString::fromStdString(server_.Url("/b")) + QStringLiteral("\n")
                << QStringList{Web("/a"), Web("/b")};
            row("a file address as text")
                << noUrls << FileUrl(QStringLiteral("book/第2章.html")).toString()
                << QStringList{Local(QStringLiteral("book/第2章.html"))};
            row("a sentence") << noUrls << QStringLiteral("第2章 很好看") << QStringList{};
            // A page's whole text dragged by mistake is not read for
            // addresses (tried on the list alone: a box that takes text
            // would lay all of it out).
            if (target == QStringLiteral("list")) {
                row("a text too long to be a list of addresses")
                    << noUrls << address + QStringLiteral(" ") + QString(1 << 20, u'x')
                    << QStringList{};
            }
            row("addresses of no page")
                << QList<QUrl>{QUrl(QStringLiteral("mailto:a@example.com")),
                               QUrl(QStringLiteral("ftp://127.0.0.1/a.html"))}
                << QString() << QStringList{};
        }
    }
    void dropsImportFilesFoldersAndAddresses() {
        QFETCH(QString, target);
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(QStringList, listed);
        ProgramState state;
        DropWindow window(state);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMimeData data;
        if (urls.isEmpty()) {
            data.setText(text);
        } else {
            data.setUrls(urls);
        }
        const bool taken = Drop(DropTarget(window, target), data);
        QCOMPARE(Listed(window), listed);
        // A refused drag is left to the widget: the list takes none.
        if (target == QStringLiteral("list")) QCOMPARE(taken, !listed.isEmpty());
        QCOMPARE(window.messages, std::vector<std::string>{});
    }

    // A drop adds to the list, as every import does: files and folders
    // first, then the pages, after the entries already listed; an entry
    // listed already stays where it was.
    void dropsAddToTheList() {
        ProgramState state;
        DropWindow window(state);
        window.OpenLocalFiles({Path(QStringLiteral("book/第2章.html"))});
        QMimeData data;
        data.setUrls(
            {QUrl(QString::fromStdString(server_.Url("/a"))), FileUrl(QStringLiteral("book"))});
        QVERIFY(Drop(window.HtmlBox()->viewport(), data));
        QCOMPARE(Listed(window),
                 (QStringList{Local(QStringLiteral("book/第2章.html")),
                              Local(QStringLiteral("book/第一章.htm")),
                              Local(QStringLiteral("book/第三章.SHTML")),
                              Local(QStringLiteral("book/第10章.html")), Web("/a")}));
    }

    // While an import or a run works, nothing dropped is taken.
    void dropsWhileBusyAreRefused() {
        ProgramState state;
        DropWindow window(state);
        QMimeData data;
        data.setUrls({FileUrl(QStringLiteral("book/第2章.html"))});
        window.Host().SetBusy(true);
        for (QWidget* target : {window.SourceListBox()->viewport(), window.HtmlBox()->viewport()})
            QVERIFY(!Drop(target, data));
        window.Host().SetBusy(false);
        QCOMPARE(Listed(window), QStringList{});
    }

    // A folder without HTML files is named in the message of what could not
    // be opened, beside the files that could.
    void aFolderWithoutPagesIsNamed() {
        ProgramState state;
        DropWindow window(state);
        QMimeData data;
        data.setUrls(
            {FileUrl(QStringLiteral("notes")), FileUrl(QStringLiteral("book/第2章.html"))});
        QVERIFY(Drop(window.SourceListBox()->viewport(), data));
        QCOMPARE(Listed(window), QStringList{Local(QStringLiteral("book/第2章.html"))});
        QCOMPARE(window.messages,
                 std::vector<std::string>{"以下文件无法打开：\r\n" + Path(QStringLiteral("notes")) +
                                          "：文件夹中没有HTML文件"});
    }

    // Addresses pasted into the link import's box, one a line or in a row,
    // are each imported, the blanks around them gone.
    void pastedAddressesAreSplit_data() {
        QTest::addColumn<QString>("separator");
        QTest::newRow("line breaks") << QStringLiteral("\n");
        QTest::newRow("CR LF") << QStringLiteral("\r\n");
        QTest::newRow("tabs") << QStringLiteral("\t");
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("semicolons and blanks") << QStringLiteral(" ；\u3000");
    }
    void pastedAddressesAreSplit() {
        QFETCH(QString, separator);
        ProgramState state;
        DropWindow window(state);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList addresses;
        for (const char* path : {"/a", "/b", "/c"})
            addresses << QString::fromStdString(server_.Url(path));
        QApplication::clipboard()->setText(QStringLiteral("  ") + addresses.join(separator) +
                                           separator);
        qoril::testing::AnswerNextDialog([](QWidget* widget) {
            auto* dialog = qobject_cast<QInputDialog*>(widget);
            QVERIFY(dialog != nullptr);
            auto* box = dialog->findChild<QLineEdit*>();
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            dialog->accept();
        });
        window.OnImportWebLinks();
        QCOMPARE(Listed(window), (QStringList{Web("/a"), Web("/b"), Web("/c")}));
        QCOMPARE(window.messages, std::vector<std::string>{});
    }
};

QTEST_MAIN(DropsTest)
#include "drops_test.moc"
