/*
 * Finds a meta charset declaration in a page's first bytes by the HTML standard's prescan.
 * PrescanForEncoding walks the bytes up to PrescanLength from one '<' to the next, skipping
 * comments and other markup. GetAttribute reads one attribute at a time through a shared position
 * that it leaves on the tag's '>'. ReadMeta applies the rules for one meta tag, with
 * EncodingFromMetaContent reading the content attribute. A tag or comment cut off by the end of
 * the scanned bytes ends the search with no result.
 */
#include "decode/prescan.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qoril::decode {

namespace {

constexpr bool IsSpace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when `lowerWord` stands at `pos`, compared without regard to case.
bool WordAt(std::string_view text, std::size_t pos, std::string_view lowerWord) {
    if (pos > text.size() || text.size() - pos < lowerWord.size()) return false;
    for (std::size_t i = 0; i < lowerWord.size(); ++i) {
        if (Lower(text[pos + i]) != lowerWord[i]) return false;
    }
    return true;
}

// First position at or after `from` of `lowerWord` (its first character is
// no letter, so a memchr finds the candidates).
std::size_t FindWord(std::string_view text, std::string_view lowerWord, std::size_t from) {
    // Candidates are found by the exact first character, so it must be no letter (a capital would
    // be missed) and `lowerWord` must not be empty.
    for (std::size_t pos = text.find(lowerWord[0], from); pos != std::string_view::npos;
         pos = text.find(lowerWord[0], pos + 1)) {
        if (WordAt(text, pos, lowerWord)) return pos;
    }
    return std::string_view::npos;
}

enum class AttributeResult { kAttribute, kNone, kEndOfInput };

// The HTML standard's "get an attribute": reads one attribute at `pos` into
// `name` and `value` (ASCII letters lowered). kNone when the tag ends (then
// `pos` is at its '>'); kEndOfInput when the bytes run out first.
AttributeResult GetAttribute(std::string_view text, std::size_t& pos, std::string& name,
                             std::string& value) {
    name.clear();
    value.clear();
    const std::size_t size = text.size();
    while (pos < size && (IsSpace(text[pos]) || text[pos] == '/'))
        ++pos;
    if (pos >= size) return AttributeResult::kEndOfInput;
    if (text[pos] == '>') return AttributeResult::kNone;
    // The name.
    for (;; ++pos) {
        if (pos >= size) return AttributeResult::kEndOfInput;
        const char c = text[pos];
        // An '=' that would start the name is taken into it; only one after the name's first
        // character begins the value.
        if (c == '=' && !name.empty()) {
            ++pos;
            break;
        }
        if (IsSpace(c)) {
            while (pos < size && IsSpace(text[pos]))
                ++pos;
            if (pos >= size) return AttributeResult::kEndOfInput;
            // A name followed by blanks and no '=' is an attribute with an empty value; `pos` is
            // left on the next byte, which starts the next attribute or is the '>'.
            if (text[pos] != '=') return AttributeResult::kAttribute;
            ++pos;
            break;
        }
        // '/' or '>' ends a valueless attribute and is left for the next call, where '>' yields
        // kNone.
        if (c == '/' || c == '>') return AttributeResult::kAttribute;
        name += Lower(c);
    }
    // The value.
    while (pos < size && IsSpace(text[pos]))
        ++pos;
    if (pos >= size) return AttributeResult::kEndOfInput;
    const char first = text[pos];
    if (first == '"' || first == '\'') {
        for (++pos; pos < size; ++pos) {
            if (text[pos] == first) {
                ++pos;
                return AttributeResult::kAttribute;
            }
            // Quoted values may hold blanks and '>'; they end only at the matching quote, and
            // `pos` is left one past it.
            value += Lower(text[pos]);
        }
        return AttributeResult::kEndOfInput;
    }
    // "name=>" gives an empty value; `pos` stays on '>' so the next call reports the tag's end.
    if (first == '>') return AttributeResult::kAttribute;
    for (; pos < size; ++pos) {
        const char c = text[pos];
        if (IsSpace(c) || c == '>') return AttributeResult::kAttribute;
        value += Lower(c);
    }
    return AttributeResult::kEndOfInput;
}

// What the attributes of one <meta> tag declare. `pos` starts at the blank
// or slash after "<meta" and ends at the tag's '>'.
struct MetaResult {
    bool endOfInput = false;
    std::optional<Encoding> encoding;
};

MetaResult ReadMeta(std::string_view text, std::size_t& pos) {
    // Names already read: only each attribute's first occurrence counts, so a second charset
    // attribute is ignored.
    std::vector<std::string> seen;
    bool gotPragma = false;
    // kTrue when the encoding came from content (it then needs http-equiv=content-type in the same
    // tag), kFalse when it came from a charset attribute (which needs nothing).
    enum class NeedPragma { kUnset, kFalse, kTrue } needPragma = NeedPragma::kUnset;
    // Unset, then either an encoding or a failed label.
    bool charsetSet = false;
    std::optional<Encoding> charset;
    std::string name;
    std::string value;
    for (;;) {
        const AttributeResult result = GetAttribute(text, pos, name, value);
        if (result == AttributeResult::kEndOfInput) return {true, std::nullopt};
        if (result == AttributeResult::kNone) break;
        if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
        seen.push_back(name);
        if (name == "http-equiv") {
            if (value == "content-type") gotPragma = true;
        } else if (name == "content") {
            // Content counts only when no charset attribute came before it; a charset attribute
            // read later replaces its result.
            if (!charsetSet) {
                if (const auto found = EncodingFromMetaContent(value)) {
                    charsetSet = true;
                    charset = found;
                    needPragma = NeedPragma::kTrue;
                }
            }
        } else if (name == "charset") {
            charsetSet = true;
            // An unknown label still marks the charset as set, so no later content can supply one,
            // and the tag then declares nothing.
            charset = EncodingForLabel(value);
            needPragma = NeedPragma::kFalse;
        }
    }
    // No charset and no usable content: the tag declares nothing and the scan goes on past it.
    if (needPragma == NeedPragma::kUnset) return {};
    if (needPragma == NeedPragma::kTrue && !gotPragma) return {};
    if (!charset) return {};
    if (*charset == Encoding::kUtf16Be || *charset == Encoding::kUtf16Le)
        return {false, Encoding::kUtf8};
    if (*charset == Encoding::kXUserDefined) return {false, Encoding::kWindows1252};
    return {false, charset};
}

}  // namespace

std::size_t PrescanLength(std::string_view bytes) {
    const std::string_view window = bytes.substr(0, kPrescanMaxBytes);
    // Example: "</head" at 300 in a 70000-byte page gives max(300, 1024) = 1024; at 5000 it gives
    // 5000; with neither, the whole 65536-byte window is read.
    const std::size_t end = std::min(FindWord(window, "</head", 0), FindWord(window, "<body", 0));
    if (end == std::string_view::npos) return window.size();
    return std::min(window.size(), std::max(end, kPrescanMinBytes));
}

std::optional<Encoding> EncodingFromMetaContent(std::string_view content) {
    std::size_t pos = 0;
    for (;;) {
        // "charset" is looked for without regard to case.
        std::size_t at = std::string_view::npos;
        // The search restarts after each "charset" not followed by '=', so "charsetx; charset=gbk"
        // finds gbk.
        for (std::size_t i = pos; i + 7 <= content.size(); ++i) {
            if (WordAt(content, i, "charset")) {
                at = i;
                break;
            }
        }
        if (at == std::string_view::npos) return std::nullopt;
        pos = at + 7;
        while (pos < content.size() && IsSpace(content[pos]))
            ++pos;
        if (pos >= content.size() || content[pos] != '=') {
            pos = at + 7;
            continue;
        }
        ++pos;
        while (pos < content.size() && IsSpace(content[pos]))
            ++pos;
        if (pos >= content.size()) return std::nullopt;
        const char first = content[pos];
        if (first == '"' || first == '\'') {
            const std::size_t close = content.find(first, pos + 1);
            // An unclosed quote names nothing; a closed one yields everything between the quotes,
            // blanks included.
            if (close == std::string_view::npos) return std::nullopt;
            return EncodingForLabel(content.substr(pos + 1, close - pos - 1));
        }
        std::size_t end = pos;
        // An unquoted label ends at a blank or ';', e.g. "text/html; charset=utf-8; x" yields
        // "utf-8".
        while (end < content.size() && !IsSpace(content[end]) && content[end] != ';')
            ++end;
        return EncodingForLabel(content.substr(pos, end - pos));
    }
}

std::optional<Encoding> PrescanForEncoding(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, PrescanLength(bytes));
    std::string name;
    std::string value;
    for (std::size_t pos = text.find('<'); pos != std::string_view::npos;
         pos = text.find('<', pos)) {
        if (WordAt(text, pos, "<!--")) {
            // The comment ends at the first "-->", whose dashes may be the
            // ones that opened it.
            const std::size_t close = text.find("-->", pos + 2);
            if (close == std::string_view::npos) return std::nullopt;
            pos = close + 3;
            continue;
        }
        if (WordAt(text, pos, "<meta") && pos + 5 < text.size() &&
            (IsSpace(text[pos + 5]) || text[pos + 5] == '/')) {
            pos += 5;
            const MetaResult meta = ReadMeta(text, pos);
            if (meta.endOfInput) return std::nullopt;
            if (meta.encoding) return meta.encoding;
            // ReadMeta leaves `pos` on the '>', so this steps past the tag before the next '<' is
            // looked for.
            ++pos;
            continue;
        }
        const std::size_t afterSlash = pos + 1 < text.size() && text[pos + 1] == '/' ? 2 : 1;
        if (pos + afterSlash < text.size() && IsAsciiLetter(text[pos + afterSlash])) {
            // Some other tag: its attributes are read only to be skipped, so
            // that a '>' or "<meta" inside a quoted value is not taken for
            // markup.
            pos += afterSlash;
            // The tag name is skipped up to a blank or '>'; GetAttribute is then called until it
            // returns kNone at the '>'.
            while (pos < text.size() && !IsSpace(text[pos]) && text[pos] != '>')
                ++pos;
            AttributeResult result;
            do {
                result = GetAttribute(text, pos, name, value);
            } while (result == AttributeResult::kAttribute);
            if (result == AttributeResult::kEndOfInput) return std::nullopt;
            ++pos;
            continue;
        }
        if (pos + 1 < text.size() &&
            (text[pos + 1] == '!' || text[pos + 1] == '/' || text[pos + 1] == '?')) {
            // "<!", "</" not followed by a letter, and "<?" are skipped to the next '>', which a
            // quote does not hide.
            const std::size_t close = text.find('>', pos + 1);
            if (close == std::string_view::npos) return std::nullopt;
            pos = close + 1;
            continue;
        }
        // A '<' that starts nothing, such as "< " or "<3", is passed over by one byte.
        ++pos;
    }
    return std::nullopt;
}

}  // namespace qoril::decode
