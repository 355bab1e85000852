// Local files handed to the window: picked in the open-file dialog, named
// on the program's command line or dropped on the window (see
// main_window_drops.cpp). Each way ends in the local import, the files in
// the order a file manager shows them.
#include <sys/stat.h>

#include <filesystem>

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <set>

#include "file_order.h"
#include "html_files.h"
#include "main_window.h"

namespace qoril::app {

namespace {

// Why a file named to OpenLocalFiles cannot be opened; empty when it can.
std::string UnopenableReason(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return "文件不存在";
        return std::string("无法读取（") + std::strerror(errno) + "）";
    }
    if (!S_ISREG(info.st_mode)) return "不是文件";
    if (::access(path.c_str(), R_OK) != 0) return "没有读取权限";
    return {};
}

}  // namespace

void MainWindow::OnImportLocalFiles() {
    // The window stays idle while the dialog asks: the import starts once
    // files are picked.
    if (host_->Busy()) return;
    std::vector<std::string> paths = AskOpenFiles(
        {"请选择要转换的HTML文件", "HTML文件",
         std::vector<std::string>(kHtmlFilePatterns.begin(), kHtmlFilePatterns.end())});
    if (host_->Closing()) return;
    SortLikeFileManager(paths);
    sources::ImportLocalPaths(*host_, std::move(paths));
}

void MainWindow::OpenLocalFiles(const std::vector<std::string>& paths, bool openFolders) {
    // A file named twice is taken, and reported, once.
    std::vector<std::string> files;
    std::string unopened;
    std::set<std::string> seen;
    for (const std::string& path : paths) {
        if (!seen.insert(path).second) continue;
        std::error_code error;
        if (openFolders && std::filesystem::is_directory(path, error)) {
            std::vector<std::string> pages = HtmlFilesIn(path);
            if (pages.empty())
                unopened.append("\r\n").append(path).append("：文件夹中没有HTML文件");
            for (std::string& page : pages) {
                if (seen.insert(page).second) files.push_back(std::move(page));
            }
            continue;
        }
        const std::string reason = UnopenableReason(path);
        if (reason.empty()) {
            files.push_back(path);
        } else {
            unopened.append("\r\n").append(path).append("：").append(reason);
        }
    }
    SortLikeFileManager(files);
    sources::ImportLocalPaths(*host_, std::move(files));
    if (!unopened.empty() && !host_->Closing()) {
        ShowMessage("以下文件无法打开：" + unopened, "无法打开", sources::MessageIcon::kError);
    }
}

std::vector<std::string> CommandLinePaths(int argc, const char* const* argv) {
    std::vector<std::string> paths;
    bool afterDashes = false;
    for (int i = 1; i < argc; ++i) {
        // A first "--" ends the options: what follows are file names.
        if (!afterDashes && std::strcmp(argv[i], "--") == 0) {
            afterDashes = true;
            continue;
        }
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        paths.push_back(error ? std::string(argv[i]) : path.lexically_normal().string());
    }
    return paths;
}

}  // namespace qoril::app
