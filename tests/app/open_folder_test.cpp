// "打开文件夹" in a run's closing message, with the desktop's real opener
// and nothing to open the folder with.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "application.h"
#include "main_window.h"
#include "support/answer_dialog.h"
#include "support/test_home.h"

using qoril::app::MainWindow;
using qoril::app::ProgramState;

namespace {

// Settings, cookies and caches of this program go to a home of its own.
const qoril::testing::TestHome kHome;

// PATH as the test sets it, restored afterwards.
class PathSetting {
  public:
    explicit PathSetting(const QByteArray& path) : saved_(qgetenv("PATH")) {
        qputenv("PATH", path);
    }
    ~PathSetting() { qputenv("PATH", saved_); }
    PathSetting(const PathSetting&) = delete;
    PathSetting& operator=(const PathSetting&) = delete;

  private:
    QByteArray saved_;
};

}  // namespace

class OpenFolderTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings(QStringLiteral("qoril"), QStringLiteral("qoril-html2txt")).clear();
        qoril::app::ConfigureApplication();
    }

    // Where no program takes the folder (here: no opener on PATH, and the
    // offscreen platform opens nothing), a message names it, so the user
    // still finds the files.
    void aFolderNoProgramOpensIsNamed() {
        QTemporaryDir out;
        const PathSetting path(QByteArray{});
        ProgramState state;
        MainWindow window(state);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList shown;
        {
            const qoril::testing::AnswerDialogsWhile answer([&](QWidget* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                QVERIFY(box != nullptr);
                shown << box->windowTitle() + QLatin1Char(':') + box->text();
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == QStringLiteral("打开文件夹")) {
                        button->click();
                        return;
                    }
                }
                box->accept();
            });
            window.ShowRunReport("转换完成！", "完成", QFile::encodeName(out.path()).toStdString());
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("完成:转换完成！"),
                                     QStringLiteral("无法打开文件夹:找不到能打开文件夹的程序。"
                                                    "文件夹位置：\n") +
                                         out.path()}));
    }
};

QTEST_MAIN(OpenFolderTest)
#include "open_folder_test.moc"
