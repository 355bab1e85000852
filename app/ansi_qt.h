// The edge between the program's ANSI (code page 936) texts and Qt's
// Unicode strings. Only widgets see QString; everything behind them works on
// code page 936 bytes.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qoril::app {

// Code page 936 to Unicode. A byte sequence that is not valid code page 936
// becomes U+FFFD.
QString AnsiToQString(std::string_view ansi);

// Unicode to code page 936. A character the code page lacks becomes "?";
// the text ends at its first NUL, as an ANSI text does.
std::string QStringToAnsi(const QString& text);

}  // namespace qoril::app
