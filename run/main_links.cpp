#include "main_links.h"

#include <filesystem>
#include <set>

#include "convert/main/main_text.h"
#include "sources/link_search.h"
#include "text/ansi_text.h"

namespace qoril::sources {

namespace {

constexpr std::string_view kStandInOrigin = "http://local-file.invalid";

// `value` written so that an attribute in double quotes holds it and the
// link search reads it back as it was: the references the search decodes
// are written for the characters that would end or change the value.
std::string AttributeValue(std::string_view value) {
    std::string written;
    for (const char c : value) {
        switch (c) {
            case '&':
                written += "&amp;";
                break;
            case '"':
                written += "&quot;";
                break;
            case '<':
                written += "&lt;";
                break;
            case '>':
                written += "&gt;";
                break;
            default:
                written += c;
        }
    }
    return written;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::vector<bool> MainBlockMarks(const std::vector<ImportedEntry>& entries,
                                 std::string_view address, std::string_view page,
                                 decode::TextForm form, std::string_view finalAddress,
                                 decode::Encoding pageEncoding) {
    std::vector<bool> marks(entries.size(), false);
    const bool gbk = form == decode::TextForm::kGbk;
    convert::MainTextConverter converter([](std::string_view) {},
                                         convert::MainTextOptions{.collectLinks = true});
    converter.Feed(gbk ? decode::AnsiToUtf8(page) : std::string(page));
    converter.Finish();
    if (converter.MainLinks().empty()) return marks;
    // The hrefs are resolved by the link import's own rules, so that both
    // sides of the comparison went the same way: they are handed to
    // PageEntries as a small page of their own, under the page's <base>.
    std::string hrefs;
    if (const std::optional<std::string_view> base = FindBaseHref(page)) {
        const std::string value = gbk ? decode::AnsiToUtf8(*base) : std::string(*base);
        hrefs += "<base href=\"" + AttributeValue(value) + "\">";
    }
    for (const std::string& href : converter.MainLinks())
        hrefs += "<a href=\"" + AttributeValue(href) + "\">.</a>";
    if (gbk) hrefs = decode::Utf8ToAnsi(hrefs);
    std::set<std::string> main;
    const std::vector<ImportedEntry> resolved =
        PageEntries(address, hrefs, form, finalAddress, pageEncoding);
    for (const ImportedEntry& entry : resolved) {
        if (entry.kind == SourceKind::kWebLink) main.insert(entry.location);
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        marks[i] = entries[i].kind != SourceKind::kWebPage && main.count(entries[i].location) != 0;
    return marks;
}

std::string StandInAddress(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) absolute = path;
    // The bytes that would end the path part, or read as an escape, are
    // escaped; every other byte goes as it stands.
    std::string address(kStandInOrigin);
    for (const char c : absolute.lexically_normal().string()) {
        if (c == '%' || c == '?' || c == '#' || c == ' ') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            address += '%';
            address += kHex[static_cast<unsigned char>(c) >> 4];
            address += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            address += c;
        }
    }
    return address;
}

std::optional<std::string> LocalPathOf(std::string_view location) {
    if (!text::StartsWithIgnoreCase(location, kStandInOrigin) ||
        location.size() == kStandInOrigin.size() || location[kStandInOrigin.size()] != '/') {
        return std::nullopt;
    }
    std::string_view path = location.substr(kStandInOrigin.size());
    path = path.substr(0, path.find_first_of("?#"));
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 &&
            HexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

}  // namespace qoril::sources
