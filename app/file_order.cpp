#include "file_order.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace qoril::app {

namespace {

// The value of a Chinese numeral character: 0-9 for digits, 10, 100,
// 1000 and 10000 for units, -1 for anything else. Common and financial
// forms alike.
int NumeralValue(QChar c) {
    switch (c.unicode()) {
        case u'〇':
        case u'零':
            return 0;
        case u'一':
        case u'壹':
            return 1;
        case u'二':
        case u'两':
        case u'贰':
            return 2;
        case u'三':
        case u'叁':
            return 3;
        case u'四':
        case u'肆':
            return 4;
        case u'五':
        case u'伍':
            return 5;
        case u'六':
        case u'陆':
            return 6;
        case u'七':
        case u'柒':
            return 7;
        case u'八':
        case u'捌':
            return 8;
        case u'九':
        case u'玖':
            return 9;
        case u'十':
        case u'拾':
            return 10;
        case u'百':
        case u'佰':
            return 100;
        case u'千':
        case u'仟':
            return 1000;
        case u'万':
            return 10000;
        default:
            return -1;
    }
}

// The number a run of Chinese numerals writes: with units as it is read
// ("十二" 12, "一百零五" 105, "一万二千" 12000), without them digit by digit
// ("一〇五" 105). Held at a billion.
std::uint64_t NumeralsValue(QStringView run) {
    constexpr std::uint64_t kMost = 1'000'000'000;
    bool units = false;
    for (QChar c : run)
        units = units || NumeralValue(c) >= 10;
    std::uint64_t total = 0;
    std::uint64_t section = 0;  // below ten thousand
    std::uint64_t digit = 0;
    for (QChar c : run) {
        const int value = NumeralValue(c);
        if (!units) {
            total = std::min(total * 10 + static_cast<std::uint64_t>(value), kMost);
        } else if (value < 10) {
            digit = static_cast<std::uint64_t>(value);
        } else if (value < 10000) {
            // "十" on its own counts one ten.
            section += (digit == 0 ? 1 : digit) * static_cast<std::uint64_t>(value);
            digit = 0;
        } else {
            total = std::min((total + section + digit) * 10000, kMost);
            section = digit = 0;
        }
    }
    return std::min(total + section + digit, kMost);
}

// The name with each number written in Chinese numerals after "第" (the
// chapters, volumes and parts of a book) in ASCII digits, for comparing
// only: "第十二章" sorts as "第12章", after "第二章" and before "第二十章".
// Numerals elsewhere ("一天", "卷一") are words as often as numbers and
// stay as they are.
QString ChapterNumbersAsDigits(const QString& name) {
    QString key;
    key.reserve(name.size());
    for (qsizetype i = 0; i < name.size();) {
        key += name[i];
        if (name[i++] != u'第') continue;
        qsizetype end = i;
        while (end < name.size() && end - i < 16 && NumeralValue(name[end]) >= 0)
            ++end;
        if (end == i) continue;
        key += QString::number(NumeralsValue(QStringView(name).sliced(i, end - i)));
        i = end;
    }
    return key;
}

}  // namespace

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
        named.emplace_back(ChapterNumbersAsDigits(QFileInfo(QFile::decodeName(native)).fileName()),
                           std::move(path));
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
