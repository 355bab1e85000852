// The window's source encoding and its word on lost characters, as real
// widgets on the offscreen platform: the "文件 / 源编码" menu and the
// setting it keeps, a Big5 page read through the choice, and the closing
// message that counts what GBK could not hold.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "main_window.h"
#include "settings.h"
#include "support/files.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;
using qoril::decode::Encoding;

namespace {

// Built once during static initialization, before QTEST_MAIN creates the application or any
// window.
const qoril::testing::TestHome kHome;

// Picks the files and the folder it is given; keeps the closing message.
class ScriptedWindow : public MainWindow {
  public:
    using MainWindow::MainWindow;
    // AskOpenFiles returns these paths unchanged, so an import takes them without showing a
    // dialog.
    std::vector<std::string> files;
    // AskFolder returns this as the output folder of a run.
    std::string folder;
    // Ordinary messages and run reports both land here in call order, so its size counts the
    // closing messages of a run.
    QStringList messages;

    std::vector<std::string> AskOpenFiles(const OpenFilesRequest&) override { return files; }
    std::string AskFolder(const std::string&) override { return folder; }
    // The title and icon are ignored and only the text is recorded.
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        messages << QString::fromStdString(text);
    }
    void ShowRunReport(const std::string& text, const std::string&, const std::string&) override {
        messages << QString::fromStdString(text);
    }
};

// Matches the action text exactly and returns nullptr when no submenu has that title, which the
// callers check before use.
QMenu* SubMenu(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr && action->text() == title) return action->menu();
    }
    return nullptr;
}

// Texts in menu order, including the submenu's own entry, so a comparison checks order as well as
// content.
QStringList Texts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    return texts;
}

}  // namespace

class EncodingsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        // Clears the same organization and application store the window writes, so every test
        // starts with the automatic entry checked.
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
        // Each test gets a fresh window over the same state_ member, which is not reset between
        // tests.
        window_ = std::make_unique<ScriptedWindow>(state_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    // Destroying the window here lets the next init build one from the cleared settings.
    void cleanup() { window_.reset(); }

    void sourceEncodingMenuIsKeptInTheSettings() {
        // The first menu-bar entry is taken as the 文件 menu.
        QMenu* file = window_->menuBar()->actions().at(0)->menu();
        QMenu* menu = SubMenu(file, QStringLiteral("源编码"));
        QVERIFY(menu != nullptr);
        // The order matters: index 4 is Big5, which the trigger and isChecked calls below rely on.
        QCOMPARE(Texts(menu), QStringList({QStringLiteral("自动（默认）"), QStringLiteral("UTF-8"),
                                           QStringLiteral("GBK"), QStringLiteral("GB18030"),
                                           QStringLiteral("Big5"), QStringLiteral("Shift_JIS"),
                                           QStringLiteral("EUC-KR"), QStringLiteral("windows-1252"),
                                           QStringLiteral("其他…")}));
        QVERIFY(menu->actions().at(0)->isChecked());
        QMenu* others = SubMenu(menu, QStringLiteral("其他…"));
        QVERIFY(others != nullptr);
        const QStringList otherTexts = Texts(others);
        for (const char* name : {"EUC-JP", "ISO-2022-JP", "windows-1251", "KOI8-R", "UTF-16LE",
                                 "ISO-8859-2", "x-user-defined"}) {
            QVERIFY2(otherTexts.contains(QLatin1String(name)), name);
        }
        // Neither replacement nor Big5 may appear under 其他…; Big5 already has its own entry in the
        // main list.
        QVERIFY(!otherTexts.contains(QStringLiteral("replacement")));
        QVERIFY(!otherTexts.contains(QStringLiteral("Big5")));

        // Triggering runs the same path as a click, so both the window's choice and the stored
        // setting change.
        menu->actions().at(4)->trigger();  // Big5
        QCOMPARE(window_->InputEncoding(), std::optional<Encoding>(Encoding::kBig5));
        QCOMPARE(QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"))
                     .value(QLatin1String(qoril::app::kInputEncodingKey))
                     .toString(),
                 QStringLiteral("Big5"));
        // The next window starts with it.
        window_.reset();
        // A new window built after the old one is gone still starts with Big5, read back from the
        // settings.
        window_ = std::make_unique<ScriptedWindow>(state_);
        QCOMPARE(window_->InputEncoding(), std::optional<Encoding>(Encoding::kBig5));
        QMenu* again =
            SubMenu(window_->menuBar()->actions().at(0)->menu(), QStringLiteral("源编码"));
        QVERIFY(again->actions().at(4)->isChecked());
        // One under "其他…", then back to each page deciding.
        SubMenu(again, QStringLiteral("其他…"))->actions().at(0)->trigger();
        // Only the move away from Big5 is checked, because the order of the entries under 其他… is
        // not pinned here.
        QVERIFY(window_->InputEncoding() != std::optional<Encoding>(Encoding::kBig5));
        again->actions().at(0)->trigger();
        QCOMPARE(window_->InputEncoding(), std::nullopt);
        // A fresh Settings object shows the stored value was reset too, not only the window's
        // choice.
        QCOMPARE(qoril::app::Settings().InputEncoding(), std::nullopt);
    }

    void unknownStoredNamesLetEachPageDecide() {
        QSettings store(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt"));
        // An explicit auto, an empty text, an unknown name and replacement all mean no fixed
        // encoding.
        for (const char* stored : {"auto", "", "big6", "replacement"}) {
            store.setValue(QLatin1String(qoril::app::kInputEncodingKey), QLatin1String(stored));
            QCOMPARE(qoril::app::Settings().InputEncoding(), std::nullopt);
        }
        // Surrounding spaces are tolerated and the alias SJIS is accepted, giving Shift_JIS.
        store.setValue(QLatin1String(qoril::app::kInputEncodingKey), QStringLiteral(" SJIS "));
        QCOMPARE(qoril::app::Settings().InputEncoding(),
                 std::optional<Encoding>(Encoding::kShiftJis));
    }

    // An undeclared Big5 page converts right once Big5 is chosen, and a
    // UTF-8 page with a byte-order mark still reads as UTF-8; in GBK the
    // closing message counts the characters lost.
    void theRunReadsTheChoiceAndCountsLostCharacters() {
        qoril::testing::TempDir pages;
        qoril::testing::TempDir out;
        window_->files = {pages.File("big5.html", "<p>\xA4\xA4\xA4\xE5</p>"),
                          pages.File("第二章.html", "\xEF\xBB\xBF<p>\xC2\xA9 \xC2\xA5</p>")};
        window_->folder = out.Path().string();
        // The order is import first, then the input and output encodings, then the run, which
        // reads both choices.
        window_->OnImportLocalFiles();
        window_->SetInputEncoding(Encoding::kBig5);
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kGbk);
        window_->OnConvert();
        // A run ends with exactly one report.
        QCOMPARE(window_->messages.size(), 1);
        const QString message = window_->messages.at(0);
        // The summary counts one entry with losses and two characters in all, both from the second
        // page.
        QVERIFY2(message.contains(QStringLiteral("1 项中有 2 个字符无法用 GBK 写出")),
                 qPrintable(message));
        // Each page with losses gets its own line, starting with CRLF, that names it and counts
        // the characters written as question marks.
        QVERIFY2(message.contains(QStringLiteral("\r\n第二章.html：2 个字符写成了“?”")),
                 qPrintable(message));
        // The Big5 page loses nothing under GBK, so it is not named.
        QVERIFY2(!message.contains(QStringLiteral("big5.html")), qPrintable(message));
        // 中文 in GBK.
        QVERIFY(qoril::testing::Has(out.Files().at("big5.txt"), "\xD6\xD0\xCE\xC4"));

        window_->messages.clear();
        // UTF-8 can write every character, so the second run ends with only the plain completion
        // message.
        window_->SetOutputEncoding(qoril::sources::TextEncoding::kUtf8);
        window_->OnConvert();
        QCOMPARE(window_->messages, QStringList({QStringLiteral("转换完成！")}));
    }

  private:
    ProgramState state_;
    std::unique_ptr<ScriptedWindow> window_;
};

QTEST_MAIN(EncodingsTest)
#include "encodings_test.moc"
