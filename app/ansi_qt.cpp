/*
 * Converts between code page 936 bytes and Qt strings by way of UTF-8: the decode library does the
 * code-page side, Qt only the UTF-8 step, with each length passed explicitly.
 */
#include "ansi_qt.h"

#include <QByteArray>

#include "decode/decode.h"

namespace qoril::app {

QString AnsiToQString(std::string_view ansi) {
    const std::string utf8 = decode::AnsiToUtf8(ansi);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string QStringToAnsi(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return decode::Utf8ToAnsi(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace qoril::app
