#include "entry_names.h"

#include "decode/utf8_text.h"
#include "web/url.h"

namespace qoril::sources {

namespace {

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
        if (segment[i] == '%' && i + 2 < segment.size() && HexValue(segment[i + 1]) >= 0 &&
            HexValue(segment[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
            i += 2;
        } else {
            decoded += segment[i];
        }
    }
    bool nonAscii = false;
    if (decoded.find('\0') != std::string::npos ||
        decode::ValidUtf8Prefix(decoded, &nonAscii) != decoded.size()) {
        return std::string(segment);
    }
    return decoded;
}

// Cut after a whole UTF-8 character, at most `limit` bytes.
std::string_view CutUtf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// A title longer than this is cut: room is left for " (NN).txt" within the
// 255 bytes a file name may take.
constexpr std::size_t kTitleNameBytes = 200;

}  // namespace

std::string AddressName(std::string_view address) {
    const std::string fullPath = web::GetUrlPath(address);
    std::string_view path = fullPath;
    path = path.substr(0, path.find_first_of("?#"));
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    std::string segment = DecodePercents(path.substr(path.rfind('/') + 1));
    const std::size_t dot = segment.rfind('.');
    if (dot != std::string::npos && dot > 0) segment.erase(dot);
    if (!segment.empty()) return segment;
    return web::GetUrlHost(address, false);
}

std::string TitleFileBase(std::string_view title) {
    const std::string cleaned = RemoveIllegalNameChars(title);
    std::string_view name = cleaned;
    name.remove_prefix(std::min(name.size(), name.find_first_not_of(". ")));
    name = CutUtf8(name, kTitleNameBytes);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    return std::string(name);
}

std::string OfferedMergedName(const Source& first, const std::string& itemText) {
    const std::string base =
        first.kind == SourceKind::kWebPage ? AddressName(first.location) : itemText;
    return base + "__合并";
}

}  // namespace qoril::sources
