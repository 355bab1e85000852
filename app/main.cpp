// qoril-html2txt: the window. Start and end follow a fixed order: the
// program-wide state is created empty, the main window is loaded and laid
// out, the event loop runs until the window is gone, and the state is freed
// as the process ends. Files named on the command line (a file manager's
// "Open with") are imported as the local import would list them, once the
// window shows; those that cannot be opened are reported in one message.
// --help and --version answer without a window.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "application.h"
#include "main_window.h"
#include "program_state.h"

int main(int argc, char* argv[]) {
    if (const auto status = qoril::app::AnswerInfoOptions(argc, argv, stdout)) return *status;
    // QApplication takes its own options (-platform, ...) out of argv.
    QApplication application(argc, argv);
    qoril::app::ConfigureApplication();
    qoril::app::ProgramState state;
    qoril::app::MainWindow window(state);
    window.show();
    std::vector<std::string> paths = qoril::app::CommandLinePaths(argc, argv);
    if (!paths.empty()) {
        QTimer::singleShot(0, &window,
                           [&window, paths = std::move(paths)] { window.OpenLocalFiles(paths); });
    }
    const int status = QApplication::exec();
    return status;
}
