/*
 * Finds the value of the first charset parameter in a Content-Type header value. A media type with
 * no '/' before the first ';' gives nothing. Otherwise each ';'-separated parameter is read in
 * turn: its name is trimmed of blanks, and its value is either a quoted string or the trimmed text
 * up to the next ';'.
 */
#include "decode/content_type.h"

namespace qoril::decode {

namespace {

constexpr bool IsHttpBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsHttpBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsHttpBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsCharsetName(std::string_view name) {
    if (name.size() != 7) return false;
    static constexpr std::string_view kCharset = "charset";
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // Adding 32 lowercases an ASCII capital, so "CharSet" matches; any other length was
        // already refused.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != kCharset[i]) return false;
    }
    return true;
}

// Reads a quoted string whose opening quote is at `pos`; leaves `pos` just
// past the closing quote (or at the end when it is missing).
std::string ReadQuoted(std::string_view text, std::size_t& pos) {
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            break;
        }
        // A backslash takes the next byte as it is, so `\"` stays inside the value; a backslash
        // that is the last byte is kept.
        if (c == '\\' && pos + 1 < text.size()) ++pos;
        value += text[pos];
    }
    return value;
}

}  // namespace

std::optional<std::string> CharsetParameter(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    // With no ';', pos is npos and the whole text is the media type.
    if (contentType.substr(0, pos).find('/') == std::string_view::npos) return std::nullopt;
    while (pos < contentType.size()) {
        ++pos;  // past the ';'
        const std::size_t nameEnd = contentType.find_first_of(";=", pos);
        const std::string_view name = TrimBlanks(contentType.substr(
            pos, nameEnd == std::string_view::npos ? std::string_view::npos : nameEnd - pos));
        // A last parameter with no '=' has no value, so the search ends.
        if (nameEnd == std::string_view::npos) break;
        pos = nameEnd;
        if (contentType[pos] == ';') continue;
        ++pos;  // past the '='
        while (pos < contentType.size() && IsHttpBlank(contentType[pos]))
            ++pos;
        std::string value;
        if (pos < contentType.size() && contentType[pos] == '"') {
            value = ReadQuoted(contentType, pos);
            // Text between the closing quote and the next ';' is dropped: `charset="a"x; q=1`
            // gives "a".
            pos = contentType.find(';', pos);
        } else {
            const std::size_t valueEnd = contentType.find(';', pos);
            value = TrimBlanks(contentType.substr(
                pos, valueEnd == std::string_view::npos ? valueEnd : valueEnd - pos));
            pos = valueEnd;
        }
        // pos already sits on the next ';' or npos, so a non-matching name just continues the
        // loop.
        if (IsCharsetName(name)) return value;
    }
    return std::nullopt;
}

}  // namespace qoril::decode
