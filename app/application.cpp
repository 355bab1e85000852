/*
 * Gives the application its name, version, CJK font, Chinese locale and Qt's Chinese translations,
 * and answers --help and --version before any QApplication exists. ConfigureApplication needs the
 * QApplication made first; it records in a file-local flag whether the translations loaded, and
 * ToolkitTranslationsInstalled reports that flag. AnswerInfoOptions reads argv alone and writes
 * only to the stream it is given.
 */
#include "application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstring>

#ifndef QORIL_VERSION
// Used when the build defines no version; ProgramVersion, --version and the application's version
// all read this one macro.
#define QORIL_VERSION "0"
#endif

namespace qoril::app {

namespace {

// Set only by the translator's load in ConfigureApplication; false until that has run, or when the
// load failed.
bool toolkitTranslations = false;

}  // namespace

void ConfigureApplication() {
    QApplication::setApplicationName(QStringLiteral("qoril-html2txt"));
    QApplication::setApplicationDisplayName(QStringLiteral("QorilHTML转TXT工具"));
    QApplication::setApplicationVersion(QStringLiteral(QORIL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("qoril-html2txt"));
    // Fontconfig falls back to another CJK font where this one is missing.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    QApplication::setFont(font);
    // The window speaks Chinese whatever the system's language, and so do
    // the toolkit's own dialogs, buttons and context menus (the file
    // dialog's columns, sizes and dates among them).
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // A static initialised by a lambda runs once per process, so the translator is made and loaded
    // at the first call only; it is never deleted and so stays valid while installed.
    static QTranslator* const toolkit = [] {
        auto* translator = new QTranslator;
        toolkitTranslations = translator->load(QLocale(QLocale::Chinese, QLocale::China),
                                               QStringLiteral("qtbase"), QStringLiteral("_"),
                                               QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!toolkitTranslations) {
            qWarning("Qt's Chinese translations (qtbase_zh_CN.qm) are missing");
        }
        return translator;
    }();
    QApplication::installTranslator(toolkit);
}

bool ToolkitTranslationsInstalled() {
    return toolkitTranslations;
}

const char* ProgramVersion() {
    return QORIL_VERSION;
}

std::optional<int> AnswerInfoOptions(int argc, const char* const* argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Looking stops at "--", so a "--help" after it is a file name, not an option.
        if (std::strcmp(arg, "--") == 0) break;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fprintf(out,
                         "用法：qoril-html2txt [选项] [HTML文件...]\n"
                         "打开 Qoril HTML转TXT 的窗口，并列出命令行上的 HTML 文件。\n"
                         "\n"
                         "  -h, --help     显示此帮助并退出\n"
                         "      --version  显示版本并退出\n"
                         "      --         其后的参数都是文件名\n");
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::fprintf(out, "qoril-html2txt %s\n", QORIL_VERSION);
            return 0;
        }
    }
    // No info option was found: the caller goes on to start the window.
    return std::nullopt;
}

}  // namespace qoril::app
