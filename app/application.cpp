#include "application.h"

#include <QApplication>
#include <QFont>

namespace qoril::app {

void ConfigureApplication() {
    QApplication::setApplicationName(QStringLiteral("qoril-html2txt"));
    QApplication::setApplicationDisplayName(QStringLiteral("QorilHTML转TXT工具"));
    QApplication::setDesktopFileName(QStringLiteral("qoril-html2txt"));
    // Fontconfig falls back to another CJK font where this one is missing.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    QApplication::setFont(font);
}

}  // namespace qoril::app
