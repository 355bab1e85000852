#include "application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qoril::app {

void ConfigureApplication() {
    QApplication::setApplicationName(QStringLiteral("qoril-html2txt"));
    QApplication::setApplicationDisplayName(QStringLiteral("QorilHTML转TXT工具"));
    QApplication::setDesktopFileName(QStringLiteral("qoril-html2txt"));
    // Fontconfig falls back to another CJK font where this one is missing.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    QApplication::setFont(font);
    // The window speaks Chinese whatever the system's language, and so do
    // the toolkit's own dialogs, buttons and context menus.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    static QTranslator* const toolkit = [] {
        auto* translator = new QTranslator;
        if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                              QStringLiteral("_"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            qWarning("Qt's Chinese translations (qtbase_zh_CN.qm) are missing");
        }
        return translator;
    }();
    QApplication::installTranslator(toolkit);
}

}  // namespace qoril::app
