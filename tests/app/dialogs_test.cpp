// The real dialogs the commands open, answered as a user would: their
// titles, filter and buttons, all in Chinese like the rest of the window.
#include <QAbstractProxyModel>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>

#include "application.h"
#include "main_window.h"
#include "support/answer_dialog.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

using qoril::testing::AnswerNextDialog;

// Collects the labels of the visible push buttons among all of the dialog's descendants. Hidden
// buttons are skipped so that callers see only what a user would see. The order follows
// findChildren, so callers either sort the list or test membership with contains.
QStringList ButtonTexts(QWidget* dialog) {
    QStringList texts;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->isVisible()) texts << button->text();
    }
    return texts;
}

}  // namespace

// init gives each test a fresh ProgramState and a shown MainWindow, and cleanup destroys the
// window. Each dialog is answered by a callback registered with AnswerNextDialog before the
// command that opens it. The values that callback captures are checked only after the command
// returns.
class DialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Settings go to Qt's test folder in the program's own home, and start
    // empty.
    void initTestCase() {
        // Test mode has to be on before clear() runs, so that the clearing hits the test location
        // and not a user's real settings.
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
        qoril::app::ConfigureApplication();
    }
    void init() {
        // The state is reassigned only after cleanup has destroyed the previous window, so no
        // remembered folder or list carries over from one test to the next.
        state_ = ProgramState{};
        window_ = std::make_unique<MainWindow>(state_);
        window_->show();
        // The window is exposed first, so the dialogs a command opens have a shown parent.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    // Of the three files, only two are typed into the dialog. c.txt is never named, so the import
    // must list exactly the two that were picked.
    void openDialogPicksSeveralHtmlFiles() {
        QTemporaryDir dir;
        for (const char* name : {"a.html", "b.shtm", "c.txt"})
            std::ofstream(dir.filePath(QString::fromLatin1(name)).toStdString()) << "x";
        QString title;
        QStringList filters;
        QStringList buttons;
        AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            buttons = ButtonTexts(dialog);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            // The two names typed below are resolved against this directory.
            dialog->setDirectory(dir.path());
            // "fileNameEdit" is the name box of Qt's widget-based file dialog. Two quoted names in
            // it make the multi-file selection that ExistingFiles mode allows.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(QStringLiteral("\"a.html\" \"b.shtm\""));
            static_cast<QDialog*>(dialog)->accept();
        });
        window_->OnImportLocalFiles();
        QCOMPARE(title, QStringLiteral("请选择要转换的HTML文件"));
        QCOMPARE(filters,
                 (QStringList{QStringLiteral("HTML文件 (*.html *.htm *.shtml *.shtm *.xhtml *.xht "
                                             "*.php *.asp *.aspx)"),
                              QStringLiteral("所有文件 (*)")}));
        QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(u',')));
        // The names are listed in the order they were typed.
        QCOMPARE(window_->Host().ItemCount(), 2);
        QCOMPARE(window_->Host().ItemText(0), std::string("a.html"));
        QCOMPARE(window_->Host().ItemText(1), std::string("b.shtm"));
    }

    // The dialog's type, size and date columns speak the window's
    // language whatever the system's: no "Folder", "bytes" or English
    // month.
    void fileDialogColumnsAreChinese() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // The five bytes written here are what should appear as "5 字节" in the size column.
        std::ofstream(dir.filePath(QStringLiteral("a.html")).toStdString()) << "12345";
        QStringList shown;
        AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog != nullptr && dialog->proxyModel() != nullptr);
            dialog->setDirectory(dir.path());
            QAbstractItemModel* model = dialog->proxyModel();
            // The proxy sits over a QFileSystemModel, and the rows are read through the proxy
            // because that is what the view shows.
            auto* files = qobject_cast<QFileSystemModel*>(dialog->proxyModel()->sourceModel());
            QVERIFY(files != nullptr);
            // QFileSystemModel fills a directory in the background, so this waits until both "sub"
            // and "a.html" have loaded.
            QTRY_COMPARE(files->rowCount(files->index(dir.path())), 2);
            // The folder's index has to be mapped into the proxy before its children can be walked
            // there.
            const QModelIndex folder =
                dialog->proxyModel()->mapFromSource(files->index(dir.path()));
            for (int row = 0; row < model->rowCount(folder); ++row) {
                QStringList cells;
                // The four columns are name, size, type and date, joined with '|'.
                for (int column = 0; column < 4; ++column)
                    cells << model->index(row, column, folder).data().toString();
                shown << cells.join(u'|');
            }
            // The dialog is rejected, so nothing gets imported.
            static_cast<QDialog*>(dialog)->reject();
        });
        window_->OnImportLocalFiles();
        // After sorting, "a.html|…" comes before "sub|…" whatever order the model used.
        shown.sort();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[0].startsWith(QStringLiteral("a.html|5 字节|")), qPrintable(shown[0]));
        // A folder shows an empty size cell and "文件夹" as its type.
        QVERIFY2(shown[1].startsWith(QStringLiteral("sub||文件夹|")), qPrintable(shown[1]));
        const QString year = QString::number(QDate::currentDate().year());
        // section(u'|', 3) returns the fourth cell, the date. Starting with the current year means
        // a year-first date rather than an English month name.
        QVERIFY2(shown[1].section(u'|', 3).startsWith(year), qPrintable(shown[1]));
    }

    void runAsksForAFolderThenReports() {
        QTemporaryDir in;
        QTemporaryDir out;
        const QString page = in.filePath(QStringLiteral("p.html"));
        std::ofstream(page.toStdString()) << "<b>text</b>";
        // A single local page is put on the list, so the run has exactly one file to convert.
        window_->Host().ReplaceSources(
            {{qoril::sources::SourceKind::kLocalFile, QFile::encodeName(page).toStdString()}},
            {"p.html"}, {true});
        QString folderTitle;
        QString messageTitle;
        QString messageText;
        QStringList messageButtons;
        AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            QVERIFY(dialog != nullptr);
            folderTitle = dialog->windowTitle();
            dialog->setDirectory(out.path());
            static_cast<QDialog*>(dialog)->accept();
            // The message box only appears once the folder dialog has closed, so its handler is
            // registered from inside the first callback.
            AnswerNextDialog([&](QWidget* next) {
                auto* box = qobject_cast<QMessageBox*>(next);
                QVERIFY(box != nullptr);
                messageTitle = box->windowTitle();
                messageText = box->text();
                messageButtons = ButtonTexts(box);
                box->accept();
            });
        });
        window_->OnConvert();
        QCOMPARE(folderTitle, QStringLiteral("请选择保存转换文件的文件夹"));
        QCOMPARE(messageTitle, QStringLiteral("完成"));
        QCOMPARE(messageText, QStringLiteral("转换完成！"));
        messageButtons.sort();
        QCOMPARE(messageButtons,
                 (QStringList{QStringLiteral("打开文件夹"), QStringLiteral("确定")}));
        // p.html is converted to p.txt inside the folder that was chosen.
        QVERIFY(QFileInfo::exists(out.filePath(QStringLiteral("p.txt"))));
    }

    // Each file dialog opens where it was left: the open-file dialog in the
    // folder of the files picked last, the folder browser in the folder
    // chosen last; one does not move the other.
    void fileDialogsOpenInTheirOwnLastFolders() {
        QTemporaryDir in;
        QTemporaryDir out;
        std::ofstream(in.filePath(QStringLiteral("a.html")).toStdString()) << "x";
        // The callback captures by value because it runs when the dialog opens, after pick has
        // returned and its reference parameters are gone. An empty name accepts the directory
        // itself, as the folder browser needs.
        auto pick = [](const QString& folder, const QString& name) {
            AnswerNextDialog([=](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                QVERIFY(dialog != nullptr);
                dialog->setDirectory(folder);
                if (!name.isEmpty()) {
                    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
                }
                static_cast<QDialog*>(dialog)->accept();
            });
        };
        pick(in.path(), QStringLiteral("a.html"));
        window_->OnImportLocalFiles();
        QCOMPARE(window_->Host().ItemCount(), 1);
        pick(out.path(), QString());
        // AskFolder returns an encoded path, which is decoded here. Both sides are canonicalised
        // because a temporary path may pass through a symbolic link.
        QCOMPARE(
            QFileInfo(QFile::decodeName(window_->AskFolder("请选择保存转换文件的文件夹").c_str()))
                .canonicalFilePath(),
            QFileInfo(out.path()).canonicalFilePath());

        QStringList openedIn;
        // Both dialogs are opened again and rejected, and each records where it opened. The
        // expected order is `in` first, then `out`. Choosing `out` in the folder browser must not
        // have moved the open-file dialog away from `in`.
        for (int ask = 0; ask < 2; ++ask) {
            AnswerNextDialog([&](QWidget* widget) {
                auto* dialog = qobject_cast<QFileDialog*>(widget);
                QVERIFY(dialog != nullptr);
                openedIn << QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
                static_cast<QDialog*>(dialog)->reject();
            });
            if (ask == 0) {
                window_->OnImportLocalFiles();
            } else {
                window_->AskFolder("请选择保存转换文件的文件夹");
            }
        }
        QCOMPARE(openedIn, (QStringList{QFileInfo(in.path()).canonicalFilePath(),
                                        QFileInfo(out.path()).canonicalFilePath()}));
    }

    void inputBoxShowsPromptAndInitialText() {
        QString title;
        QString label;
        QStringList buttons;
        AnswerNextDialog([&](QWidget* widget) {
            auto* dialog = qobject_cast<QInputDialog*>(widget);
            QVERIFY(dialog != nullptr);
            title = dialog->windowTitle();
            label = dialog->labelText();
            buttons = ButtonTexts(dialog);
            // The initial text passed as the third argument must already be in the box when the
            // dialog opens.
            QCOMPARE(dialog->textValue(), QStringLiteral("x.html__合并"));
            dialog->setTextValue(QStringLiteral("新名"));
            static_cast<QDialog*>(dialog)->accept();
        });
        // The prompt uses CRLF line breaks, while the label is expected to contain only '\n', so
        // the carriage return is dropped.
        const auto typed = window_->AskText("第一行\r\n第二行", "输入文件名称", "x.html__合并");
        QCOMPARE(title, QStringLiteral("输入文件名称"));
        QCOMPARE(label, QStringLiteral("第一行\n第二行"));
        QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(u',')));
        // Because the dialog is accepted, the edited text comes back as a value rather than an
        // empty optional.
        QCOMPARE(typed, std::optional<std::string>("新名"));
    }

    void contextMenuOfPreviewBoxSpeaksChinese() {
        // createStandardContextMenu hands ownership of the new menu to the caller, so it is held
        // in a unique_ptr.
        std::unique_ptr<QMenu> menu(window_->HtmlBox()->createStandardContextMenu());
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        const QString joined = texts.join(u',');
        // A read-only box offers what reads: copying and selecting.
        QVERIFY2(joined.contains(QStringLiteral("复制")), qPrintable(joined));
        QVERIFY2(joined.contains(QStringLiteral("全选")), qPrintable(joined));
    }

  private:
    ProgramState state_;
    // Declared after state_, window_ is destroyed first when the test object is torn down.
    std::unique_ptr<MainWindow> window_;
};

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
