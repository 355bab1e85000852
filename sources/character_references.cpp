#include "character_references.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "convert/readable/character_references.h"

namespace qoril::sources {

namespace {

// Appends a decoded code point in the text form of the href. ICU writes the
// UTF-8 and refuses surrogates and numbers beyond U+10FFFF; U+0000 is
// refused here as well, as browsers refuse it (in code page 936 text it
// would also end the text).
void AppendCodePoint(std::string& out, UChar32 codePoint, decode::TextForm form) {
    std::uint8_t utf8[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool invalid = codePoint == 0;
    if (!invalid) U8_APPEND(utf8, length, U8_MAX_LENGTH, codePoint, invalid);
    if (form == decode::TextForm::kUtf8) {
        if (invalid) {
            out.append("\xEF\xBF\xBD");  // U+FFFD
        } else {
            out.append(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
        }
    } else if (invalid) {
        out.push_back('?');
    } else if (length == 1) {
        out.push_back(static_cast<char>(utf8[0]));  // ASCII is the same in code page 936
    } else {
        out.append(decode::Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(utf8),
                                                       static_cast<std::size_t>(length))));
    }
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view href, decode::TextForm form) {
    std::string out;
    out.reserve(href.size());
    for (std::size_t i = 0; i < href.size();) {
        const std::size_t semicolon =
            href[i] == '&' ? href.find(';', i + 1) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 32) {
            out.push_back(href[i++]);
            continue;
        }
        const std::string_view name = href.substr(i + 1, semicolon - i - 1);
        bool decoded = false;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long codePoint = 0;
            bool valid = !digits.empty();
            for (char c : digits) {
                const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                  : hex && std::isxdigit(static_cast<unsigned char>(c))
                                      ? (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                                      : -1;
                if (digit < 0) {
                    valid = false;
                    break;
                }
                codePoint = std::min(codePoint * (hex ? 16 : 10) + static_cast<unsigned>(digit),
                                     0x110000UL);
            }
            if (valid) {
                AppendCodePoint(out, static_cast<UChar32>(codePoint), form);
                decoded = true;
            }
        } else if (const std::string_view named = convert::MarkupEscapeReference(name);
                   !named.empty()) {
            out.append(named);  // ASCII, the same in code page 936
            decoded = true;
        }
        if (decoded) {
            i = semicolon + 1;
        } else {
            out.push_back(href[i++]);
        }
    }
    return out;
}

}  // namespace qoril::sources
