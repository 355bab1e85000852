// qoril-html2txt: the window. Start and end follow a fixed order: the
// program-wide state is created empty, the main window is loaded and laid
// out, the event loop runs until the window is gone, and the state is freed
// as the process ends. Files named on the command line (a file manager's
// "Open with") are imported as the local import would list them.
#include <QApplication>
#include <string>
#include <vector>

#include "application.h"
#include "main_window.h"
#include "program_state.h"

int main(int argc, char* argv[]) {
    // QApplication takes its own options (-platform, ...) out of argv.
    QApplication application(argc, argv);
    qoril::app::ConfigureApplication();
    qoril::app::ProgramState state;
    qoril::app::MainWindow window(state);
    window.show();
    const std::vector<std::string> paths = qoril::app::CommandLinePaths(argc, argv);
    if (!paths.empty()) window.OpenLocalFiles(paths);
    const int status = QApplication::exec();
    return status;
}
