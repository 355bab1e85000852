// The pictures of docs/window.md that show failures, taken from the real
// window on the offscreen platform:
//   qoril-window-screenshots [FOLDER]   (default docs)
// writes into FOLDER:
//   list-after-failed-import.png    the window with six chapter files
//       listed, four ticked, right after a link import of a closed port on
//       127.0.0.1 failed: the list keeps its entries;
//   link-import-failed-message.png  the message that failure showed;
//   merge-closing-message.png       the closing message of a merged run of
//       the ticked chapters, one of them deleted after the import.
// The dialogs are the window's own, answered here as a user would; only
// the output folder is given. Fails (exit 1) when a picture is missing or
// a message does not say what it should.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "application.h"
#include "main_window.h"
#include "program_state.h"

namespace {

// The window with the output folder given; every other dialog is its own.
class ShotWindow : public qoril::app::MainWindow {
  public:
    using MainWindow::MainWindow;
    std::string folder;
    std::string AskFolder(const std::string&) override { return folder; }

  protected:
    bool OpenAddress(const QUrl&) override { return true; }
};

void RunEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// A port on 127.0.0.1 that nothing listens on: one the system handed out
// and that was closed again at once.
int ClosedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(socket);
    return port;
}

// Answers each modal dialog, as it shows, with the next of `answers`; each
// answer must close its dialog. What is left unanswered counts as a fault.
class DialogAnswers {
  public:
    explicit DialogAnswers(std::vector<std::function<void(QWidget*)>> answers)
        : answers_(std::move(answers)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog == nullptr || !dialog->isVisible() || dialog == answered_) return;
            if (next_ == answers_.size()) {
                std::fprintf(stderr, "an unexpected dialog: %s\n",
                             qPrintable(dialog->windowTitle()));
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            answered_ = dialog;
            answers_[next_++](dialog);
        });
        poll_.start(20);
    }
    bool AllAnswered() const { return next_ == answers_.size(); }

  private:
    std::vector<std::function<void(QWidget*)>> answers_;
    std::size_t next_ = 0;
    QWidget* answered_ = nullptr;
    QTimer poll_;
};

bool Save(QWidget* widget, const QString& file) {
    const bool saved = widget->grab().save(file, "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(file));
    return saved;
}

// Types `text` in an input box and accepts it; the default when empty.
std::function<void(QWidget*)> Type(const std::string& text) {
    return [text](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        if (input == nullptr) {
            std::fprintf(stderr, "not an input box: %s\n", qPrintable(dialog->windowTitle()));
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        if (!text.empty()) input->setTextValue(QString::fromStdString(text));
        input->accept();
    };
}

// Saves the message box shown to `file`, keeps its text in `said` and
// closes it with its "确定" (the OK button, or the one Esc presses).
std::function<void(QWidget*)> Picture(const QString& file, QString* said, bool* saved) {
    return [file, said, saved](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box == nullptr) {
            std::fprintf(stderr, "not a message box: %s\n", qPrintable(dialog->windowTitle()));
            static_cast<QDialog*>(dialog)->reject();
            return;
        }
        *said = box->text();
        // Painted once before it is taken.
        RunEventLoop(100);
        *saved = Save(box, file);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        if (ok == nullptr) ok = box->escapeButton();
        if (ok != nullptr) {
            ok->click();
        } else {
            box->reject();
        }
    };
}

// Six chapters of a novel, saved as pages, in `folder`; their paths.
std::vector<std::string> WriteChapters(const QDir& folder) {
    const char* const titles[] = {"初入江湖", "夜雨孤灯", "山门问剑",
                                  "故人来信", "渡口别离", "风起长安"};
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "第" + std::to_string(i + 1) + "章.html";
        const std::string path =
            QFile::encodeName(folder.filePath(QString::fromStdString(name))).toStdString();
        std::ofstream(path, std::ios::binary)
            << "<html><head><meta charset=\"utf-8\"><title>第" << i + 1 << "章 " << titles[i]
            << "</title></head><body><h1>第" << i + 1 << "章 " << titles[i]
            << "</h1><p>　　天色将晚，山路上只剩一行人影。</p>"
               "<p>　　他停下脚步，回头望了一眼来时的方向。</p></body></html>";
        paths.push_back(path);
    }
    return paths;
}

bool TakePictures(const QString& out) {
    QTemporaryDir filesFolder;
    QTemporaryDir output;
    const QDir files(filesFolder.path());

    qoril::app::ProgramState state;
    ShotWindow window(state);
    window.folder = QFile::encodeName(output.path()).toStdString();
    window.show();
    RunEventLoop(200);

    // The chapters listed, two of them unticked. (An import empties the
    // preview boxes, so none is previewed.)
    const std::vector<std::string> chapters = WriteChapters(files);
    window.OpenLocalFiles(chapters);
    QListWidget* list = window.SourceListBox();
    list->item(1)->setCheckState(Qt::Unchecked);
    list->item(4)->setCheckState(Qt::Unchecked);
    list->setCurrentRow(0);

    // A link import of a closed port: the message, then the window.
    const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/目录.html";
    QString failure;
    bool failureSaved = false;
    bool ok = true;
    {
        DialogAnswers answers(
            {Type(dead), Picture(out + QStringLiteral("/link-import-failed-message.png"), &failure,
                                 &failureSaved)});
        qoril::sources::WorkerOptions quick;
        quick.retryBase = std::chrono::milliseconds(1);
        window.OnImportWebLinks(quick);
        ok = answers.AllAnswered() && failureSaved;
    }
    if (!failure.contains(QString::fromStdString(dead))) {
        std::fprintf(stderr, "the failure's message does not name the address: %s\n",
                     qPrintable(failure));
        ok = false;
    }
    if (list->count() != 6) {
        std::fprintf(stderr, "the list holds %d entries after the failed import\n", list->count());
        ok = false;
    }
    RunEventLoop(200);
    ok = Save(&window, out + QStringLiteral("/list-after-failed-import.png")) && ok;

    // A merged run of the four ticked chapters, the third deleted meanwhile.
    std::filesystem::remove(chapters[2]);
    window.MergeBox()->setChecked(true);
    QString closing;
    bool closingSaved = false;
    {
        DialogAnswers answers({Type({}), Picture(out + QStringLiteral("/merge-closing-message.png"),
                                                 &closing, &closingSaved)});
        window.OnConvert();
        ok = answers.AllAnswered() && closingSaved && ok;
    }
    if (!closing.contains(QStringLiteral("转换结束：写入 3 项，失败 1 项。"))) {
        std::fprintf(stderr, "the closing message: %s\n", qPrintable(closing));
        ok = false;
    }
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The window's settings go to a folder of the program's, not the
    // user's, so that the pictures show the window as it first opens.
    char home[] = "/tmp/qoril-window-screenshots-XXXXXX";
    const std::string folder = ::mkdtemp(home);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const QString out = QString::fromLocal8Bit(argc > 1 ? argv[1] : "docs");
    bool ok = false;
    {
        QApplication application(argc, argv);
        qoril::app::ConfigureApplication();
        ok = TakePictures(QDir(out).absolutePath());
    }
    std::filesystem::remove_all(folder);
    return ok ? 0 : 1;
}
