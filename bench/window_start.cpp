// Start of the window program up to its first paint, for window_start.sh.
// Takes the launch time (nanoseconds since the epoch, as `date +%s%N`
// prints it), starts exactly as qoril-html2txt does, and prints the seconds
// from launch to the end of the main window's first paint event.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "main_window.h"
#include "program_state.h"

namespace {

class FirstPaint : public QObject {
  public:
    explicit FirstPaint(long long launchNs) : launchNs_(launchNs) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Report once this paint has been handled.
            QTimer::singleShot(0, [this] {
                const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
                std::printf("%.4f\n", static_cast<double>(now - launchNs_) / 1e9);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    long long launchNs_;
    bool seen_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qoril-window-start LAUNCH_NS\n");
        return 2;
    }
    const long long launchNs = std::atoll(argv[1]);
    QApplication application(argc, argv);
    qoril::app::ConfigureApplication();
    qoril::app::ProgramState state;
    qoril::app::MainWindow window(state);
    FirstPaint watcher(launchNs);
    window.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}
