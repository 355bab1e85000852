/*
 * Turns list entries and page titles into the bases of file names. It decodes and trims the last
 * segment of an address, cuts names to a byte limit on a character boundary, and folds letter case
 * so names can be compared. EntryBaseName picks its raw name by source kind, then cuts it to
 * kFileBaseBytes and strips trailing spaces. OfferedMergedName builds on that result, cutting it
 * further so the suffix and ".txt" still fit. Every cut here goes through CutName.
 */
#include "entry_names.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "decode/utf8_text.h"
#include "web/url.h"

namespace qoril::sources {

namespace {

// The -1 for any non-hex character is what makes DecodePercents copy a '%' as it stands.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `segment` with its percent-escapes decoded, when what they give is
// UTF-8 (the form browsers write paths in); as it stands otherwise.
std::string DecodePercents(std::string_view segment) {
    std::string decoded;
    decoded.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        // A '%' needs two hex digits after it: "%41" becomes "A", while "%4" at the end or "%zz"
        // is copied unchanged.
        if (segment[i] == '%' && i + 2 < segment.size() && HexValue(segment[i + 1]) >= 0 &&
            HexValue(segment[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    bool nonAscii = false;
    // A NUL, or bytes that are not valid UTF-8 all the way through, make the whole segment come
    // back undecoded: "%FF" stays "%FF".
    if (decoded.find('\0') != std::string::npos ||
        decode::ValidUtf8Prefix(decoded, &nonAscii) != decoded.size()) {
        return std::string(segment);
    }
    return decoded;
}

// A title longer than this is cut, well within kFileBaseBytes: a title is
// prose, and a name is read in a listing.
constexpr std::size_t kTitleNameBytes = 200;

constexpr char kMergedSuffix[] = "__合并";

}  // namespace

std::string_view CutName(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return name;
    // Back to the first byte of the character the limit falls in.
    std::size_t end = limit;
    // Steps back over UTF-8 continuation bytes (10xxxxxx). For "ab中" with limit 4, byte 4 is a
    // continuation byte, so end drops to 3, where the character starts, giving "ab".
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

std::string FoldedName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    // ICU walks a string by int32_t offsets; a longer one is never a name.
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(name.size(), INT32_MAX));
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // On a malformed sequence U8_NEXT gives a negative c and moves past the bad bytes, which
        // are copied unchanged.
        if (c < 0) {
            folded.append(
                name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        } else if (c < 0x80) {
            // ASCII is folded by hand, and only A to Z change.
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        } else {
            std::uint8_t out[U8_MAX_LENGTH];
            std::int32_t size = 0;
            U8_APPEND_UNSAFE(out, size, u_foldCase(c, U_FOLD_CASE_DEFAULT));
            folded.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(size));
        }
    }
    return folded;
}

std::string AddressName(std::string_view address) {
    const std::string fullPath = web::GetUrlPath(address);
    std::string_view path = fullPath;
    // The query and fragment go first, then trailing slashes, so "/docs/?x" yields "docs".
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is taken.
    std::string segment = DecodePercents(path.substr(path.rfind('/') + 1));
    const std::size_t dot = segment.rfind('.');
    // "dot > 0" keeps a name that starts with its only dot, such as ".htaccess", whole.
    if (dot != std::string::npos && dot > 0) segment.erase(dot);
    if (!segment.empty()) return segment;
    return web::GetUrlHost(address, false);
}

std::string TitleFileBase(std::string_view title) {
    std::string name = CleanName(title);
    name.resize(CutName(name, kTitleNameBytes).size());
    // A cut can end on a space. When only spaces are left, npos + 1 is 0 and the name becomes
    // empty.
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string EntryBaseName(const Source& source, const std::string& itemText) {
    std::string base;
    switch (source.kind) {
        case SourceKind::kLocalFile:
            base = DeriveOutputName(FileNameOf(source.location), true);
            break;
        case SourceKind::kWebPage:
            base = CleanOutputName(AddressName(source.location));
            break;
        case SourceKind::kWebLink:
            base = DeriveOutputName(itemText, false);
            break;
    }
    base.resize(CutName(base, kFileBaseBytes).size());
    base.erase(base.find_last_not_of(' ') + 1);
    return base;
}

std::string OfferedMergedName(const Source& first, const std::string& itemText) {
    // sizeof counts the terminating NUL, hence the - 1; the 4 is ".txt".
    const std::size_t room = kFileNameBytes - (sizeof kMergedSuffix - 1) - 4;  // ".txt"
    std::string base = EntryBaseName(first, itemText);
    base.resize(CutName(base, room).size());
    base.erase(base.find_last_not_of(' ') + 1);
    return base + kMergedSuffix;
}

}  // namespace qoril::sources
