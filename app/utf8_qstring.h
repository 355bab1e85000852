// UTF-8 text to a QString and back, for the widgets: inside, the window's
// texts are UTF-8 (std::string); a QString appears only where a widget
// shows or reads one.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace qoril::app {

inline QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace qoril::app
