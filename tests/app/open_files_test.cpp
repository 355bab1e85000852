// The window opening files named another way than its dialog: on its
// command line (drops are drops_test's). Real widgets on the
// offscreen platform, real files in a temporary folder.
#include <QDir>
#include <QListWidget>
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
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// Answers the open-file dialog with the paths it is given, and records the
// messages it would show.
class PickingWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    std::vector<std::string> picked;
    std::vector<std::string> messages;
    std::vector<std::string> AskOpenFiles(const OpenFilesRequest&) override { return picked; }
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        messages.push_back(text);
    }
    // The closing message of a run, as a message: no box, no folder opened.
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string&) override {
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
    }
};

struct Listing {
    qoril::sources::SourceList sources;
    std::vector<std::string> items;
    std::vector<bool> ticks;
    bool operator==(const Listing&) const = default;
};

Listing ListingOf(MainWindow& window) {
    Listing listing{window.Host().Sources(), {}, {}};
    for (int i = 0; i < window.Host().ItemCount(); ++i) {
        listing.items.push_back(window.Host().ItemText(i));
        listing.ticks.push_back(window.Host().ItemTicked(i));
    }
    return listing;
}

}  // namespace

class OpenFilesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    std::string Path(const char* name) const {
        return QFile::encodeName(dir_.filePath(QString::fromUtf8(name))).toStdString();
    }

  private slots:
    // Settings go to Qt's test folder in the program's own home, and start
    // empty.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
        QVERIFY(dir_.isValid());
        for (const char* name :
             {"b.htm", "A.html", "a.html", "x.html", "\xE6\x96\xB0\xE9\x97\xBB.html"})
            std::ofstream(Path(name)) << "<p>" << name;
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("folder.html")));
    }

    void CommandLineFilesAreListedAsTheDialogWouldListThem() {
        ProgramState pickedState;
        PickingWindow picked(pickedState);
        picked.picked = {Path("x.html"), Path("b.htm"), Path("\xE6\x96\xB0\xE9\x97\xBB.html"),
                         Path("a.html"), Path("A.html")};
        picked.OnImportLocalFiles();

        // Relative names from the program's folder, a folder and a missing
        // file among them.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
        const char* const argv[] = {
            "qoril-html2txt", "x.html",       "./b.htm", "\xE6\x96\xB0\xE9\x97\xBB.html",
            "folder.html",    "missing.html", "a.html"};
        std::vector<std::string> paths = qoril::app::CommandLinePaths(7, argv);
        QDir::setCurrent(before);
        paths.push_back(Path("A.html"));  // already a full path
        ProgramState state;
        PickingWindow window(state);
        window.HtmlBox()->setPlainText(QStringLiteral("old preview"));
        window.OpenLocalFiles(paths);

        QCOMPARE(window.Host().ItemCount(), 5);
        QVERIFY(ListingOf(window) == ListingOf(picked));
        QCOMPARE(window.Host().ItemText(0), std::string("A.html"));
        QCOMPARE(window.Host().Sources()[0].location, Path("A.html"));
        QCOMPARE(window.Host().Sources()[2].location, Path("b.htm"));
        QVERIFY(window.HtmlBox()->toPlainText().isEmpty());
        // The two that could not be opened, in one message.
        QCOMPARE(window.messages, std::vector<std::string>{"以下文件无法打开：\r\n" +
                                                           Path("folder.html") + "：不是文件\r\n" +
                                                           Path("missing.html") + "：文件不存在"});
    }

    // Picked, named on the command line or dropped, files are listed as a
    // file manager shows them: numbers by value, letters in any case, in
    // whatever order they came.
    void FilesAreListedAsAFileManagerSortsThem_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("numbers by value")
            << QStringList{QStringLiteral("APIchunk10.html"), QStringLiteral("APIchunk2.html"),
                           QStringLiteral("APIchunk1.html")}
            << QStringList{QStringLiteral("APIchunk1.html"), QStringLiteral("APIchunk2.html"),
                           QStringLiteral("APIchunk10.html")};
        QTest::newRow("chapters in Chinese")
            << QStringList{QStringLiteral("第10章.html"), QStringLiteral("第2章.html"),
                           QStringLiteral("第1章.html")}
            << QStringList{QStringLiteral("第1章.html"), QStringLiteral("第2章.html"),
                           QStringLiteral("第10章.html")};
        // Chapters saved by their titles: the numbers after 第 by value,
        // whether written with units, digit by digit, or in digits.
        const auto html = [](std::initializer_list<const char*> names) {
            QStringList list;
            for (const char* name : names)
                list << QString::fromUtf8(name) + QStringLiteral(".html");
            return list;
        };
        QTest::newRow("chapters in Chinese numerals")
            << html({"第十二章 归途", "第二章", "第一百零一章", "第一章", "第二十章", "第十章",
                     "第三章", "第九十九章", "第一〇五章"})
            << html({"第一章", "第二章", "第三章", "第十章", "第十二章 归途", "第二十章",
                     "第九十九章", "第一百零一章", "第一〇五章"});
        QTest::newRow("numerals and digits together")
            << html({"第3章", "第二章", "第一章", "第一万二千章", "第11999章"})
            << html({"第一章", "第二章", "第3章", "第11999章", "第一万二千章"});
        QTest::newRow("volumes, then chapters")
            << html({"第二卷 第一章", "第一卷 第十章", "第一卷 第二章"})
            << html({"第一卷 第二章", "第一卷 第十章", "第二卷 第一章"});
        QTest::newRow("case ignored")
            << QStringList{QStringLiteral("c.HTML"), QStringLiteral("b.html"),
                           QStringLiteral("A.html")}
            << QStringList{QStringLiteral("A.html"), QStringLiteral("b.html"),
                           QStringLiteral("c.HTML")};
        QTest::newRow("names alike but for case")
            << QStringList{QStringLiteral("a.html"), QStringLiteral("A.html")}
            << QStringList{QStringLiteral("A.html"), QStringLiteral("a.html")};
    }
    void FilesAreListedAsAFileManagerSortsThem() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, listed);
        QTemporaryDir folder;
        std::vector<std::string> paths;
        for (const QString& name : given) {
            const QByteArray path = QFile::encodeName(folder.filePath(name));
            std::ofstream(path.toStdString()) << "<p>x";
            paths.push_back(path.toStdString());
        }
        std::vector<std::string> reversed(paths.rbegin(), paths.rend());
        for (const auto& order : {paths, reversed}) {
            ProgramState pickedState;
            PickingWindow picked(pickedState);
            picked.picked = order;
            picked.OnImportLocalFiles();
            ProgramState namedState;
            PickingWindow named(namedState);
            named.OpenLocalFiles(order);
            QStringList items;
            for (int i = 0; i < picked.Host().ItemCount(); ++i)
                items << QString::fromStdString(picked.Host().ItemText(i));
            QCOMPARE(items, listed);
            QVERIFY(ListingOf(named) == ListingOf(picked));
        }
    }

    // A file named twice is listed, and reported, once.
    void FilesNamedTwiceCountOnce() {
        ProgramState state;
        PickingWindow window(state);
        window.OpenLocalFiles(
            {Path("x.html"), Path("gone.html"), Path("x.html"), Path("gone.html")});
        QCOMPARE(window.Host().ItemCount(), 1);
        QCOMPARE(window.messages, std::vector<std::string>{"以下文件无法打开：\r\n" +
                                                           Path("gone.html") + "：文件不存在"});
        window.messages.clear();
        window.OpenLocalFiles({Path("a.html")});
        QVERIFY(window.messages.empty());
    }

    void NoFileLeavesTheListAsItWas() {
        ProgramState state;
        PickingWindow window(state);
        window.OpenLocalFiles({Path("b.htm")});
        const Listing before = ListingOf(window);
        window.OpenLocalFiles({});
        window.OpenLocalFiles({Path("missing.html"), Path("folder.html")});
        QVERIFY(ListingOf(window) == before);
        const char* const argv[] = {"qoril-html2txt"};
        QVERIFY(qoril::app::CommandLinePaths(1, argv).empty());
    }
};

QTEST_MAIN(OpenFilesTest)
#include "open_files_test.moc"
