#include "file_order.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace qoril::app {

void SortLikeFileManager(std::vector<std::string>& paths) {
    // The system's locale, not the window's (always Chinese): a file
    // manager collates by the user's own. The C locale collates by code
    // point alone, numbers and case included, so it is read as English,
    // whose rules are the common ones.
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Each name is decoded once, not at every comparison.
    std::vector<std::pair<QString, std::string>> named;
    named.reserve(paths.size());
    for (std::string& path : paths) {
        const QByteArray native(path.data(), static_cast<qsizetype>(path.size()));
        named.emplace_back(QFileInfo(QFile::decodeName(native)).fileName(), std::move(path));
    }
    std::sort(named.begin(), named.end(), [&collator](const auto& a, const auto& b) {
        const int order = collator.compare(a.first, b.first);
        return order != 0 ? order < 0 : a.second < b.second;
    });
    paths.clear();
    for (auto& entry : named)
        paths.push_back(std::move(entry.second));
}

}  // namespace qoril::app
