// The CPU an idle window takes, for window_idle.sh:
//   qoril-window-idle [SECONDS]   (default 10)
// Starts the window as qoril-html2txt does, lets it settle for 2 s and
// measures the process's CPU time (all its threads, getrusage) over
// SECONDS of the event loop left alone; then previews a small local page,
// converts it, resizes the window, lets it settle again and measures
// again. Prints each figure as a percentage of one core, with the layout
// requests the window's widgets received in the same time (a window at
// rest receives none).
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "application.h"
#include "commands/commands.h"
#include "main_window.h"
#include "program_state.h"

namespace {

// The window with its dialogs answered by the benchmark.
class BenchWindow : public qoril::app::MainWindow {
  public:
    using MainWindow::MainWindow;
    std::string folder;
    std::string AskFolder(const std::string&) override { return folder; }
    void ShowMessage(const std::string& text, const std::string&,
                     qoril::sources::MessageIcon) override {
        if (text.rfind("转换完成", 0) != 0) std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    void ShowRunReport(const std::string& text, const std::string& title,
                       const std::string&) override {
        ShowMessage(text, title, qoril::sources::MessageIcon::kNone);
    }
};

class LayoutRequestCounter : public QObject {
  public:
    long count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The process's CPU time so far, user and system, in seconds.
double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void RunEventLoop(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Settles for 2 s, then prints the share of one core the process took over
// `seconds` of the event loop, and the layout requests in that time.
void MeasureIdle(const char* after, int seconds, LayoutRequestCounter& counter) {
    RunEventLoop(2000);
    counter.count = 0;
    const double start = CpuSeconds();
    RunEventLoop(seconds * 1000);
    const double used = CpuSeconds() - start;
    std::printf("idle %s: %.2f%% of one core over %d s (%.3f s of CPU), %ld layout requests\n",
                after, 100.0 * used / seconds, seconds, used, counter.count);
    std::fflush(stdout);
}

// Measures the window idle after its start, and again after a preview, a
// run and a resize; true when the run wrote its file.
bool MeasureWindow(int seconds) {
    LayoutRequestCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    qoril::app::ProgramState state;
    BenchWindow window(state);
    window.show();
    MeasureIdle("after start", seconds, counter);

    QTemporaryDir in;
    QTemporaryDir out;
    const std::string page = in.filePath(QStringLiteral("page.html")).toStdString();
    std::ofstream(page, std::ios::binary) << "<html><body><p>An idle window.</p></body></html>";
    window.folder = out.path().toStdString();
    window.Host().ReplaceSources({{qoril::sources::SourceKind::kLocalFile, page}}, {page}, {true});
    window.SourceListBox()->setCurrentRow(0);
    window.OnPreview();
    const qoril::sources::RunReport report = window.OnConvert();
    window.resize(window.size() + QSize(100, 60));
    MeasureIdle("after a preview, a run and a resize", seconds, counter);
    QApplication::instance()->removeEventFilter(&counter);
    return report.filesWritten == 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    // The window's settings (its place, the splitter's) go to a folder of
    // the benchmark's, not the user's.
    char home[] = "/tmp/qoril-window-idle-XXXXXX";
    const std::string folder = ::mkdtemp(home);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    bool written = false;
    {
        QApplication application(argc, argv);
        qoril::app::ConfigureApplication();
        written = MeasureWindow(seconds);
    }
    std::filesystem::remove_all(folder);
    return written ? 0 : 1;
}
