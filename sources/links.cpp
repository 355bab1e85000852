#include "links.h"

#include <optional>
#include <set>

#include "character_references.h"
#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "decode/url_query.h"
#include "entry_names.h"
#include "link_search.h"
#include "text/ansi_text.h"
#include "web/uri_reference.h"

namespace qoril::sources {

// Nothing but blanks: spaces and ideographic spaces (U+3000), in `form`.
bool IsBlankPiece(std::string_view piece, decode::TextForm form) {
    if (form == decode::TextForm::kGbk) return text::IsBlankText(piece);
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    while (!piece.empty()) {
        if (piece.front() == ' ') {
            piece.remove_prefix(1);
        } else if (piece.substr(0, 3) == kIdeographicSpace) {
            piece.remove_prefix(3);
        } else {
            return false;
        }
    }
    return true;
}

namespace {

// A link's text that shows nothing: blanks, tabs and line breaks only. No
// byte of these is part of a double-byte character.
bool IsBlankLabel(std::string_view label, decode::TextForm form) {
    std::string kept;
    for (const char c : label) {
        if (c != '\t' && c != '\r' && c != '\n' && c != '\f') kept += c;
    }
    return IsBlankPiece(kept, form);
}

}  // namespace

std::string LinkLocation(std::string_view pageAddress, std::string_view href,
                         decode::TextForm form) {
    const std::string decoded = DecodeCharacterReferences(href, form);
    if (const auto scheme = web::SchemeOf(decoded)) {
        const std::string lower = text::ToLowerAscii(*scheme);
        if (lower != "http" && lower != "https") return std::string(href);
    }
    std::string base(text::TrimBlanks(pageAddress));
    if (!text::StartsWithIgnoreCase(base, "http://") &&
        !text::StartsWithIgnoreCase(base, "https://")) {
        base.insert(0, "http://");
    }
    return web::ResolveReference(base, decoded);
}

std::vector<std::string> SplitAddresses(std::string_view typed, decode::TextForm form) {
    // The separators, each a whole character of `form`: ";" and the
    // full-width "；", the ideographic space, and the ASCII blanks and line
    // breaks. No web address holds one of them unescaped, so a pasted list,
    // one address a line or a row of them, splits where the user sees it
    // split.
    const bool gbk = form == decode::TextForm::kGbk;
    const std::string_view fullWidthSemicolon = gbk ? "\xA3\xBB" : "\xEF\xBC\x9B";
    const std::string_view ideographicSpace = gbk ? "\xA1\xA1" : "\xE3\x80\x80";
    std::vector<std::string> pieces;
    std::string piece;
    auto endPiece = [&] {
        if (!piece.empty()) pieces.push_back(std::move(piece));
        piece.clear();
    };
    for (std::size_t at = 0; at < typed.size();) {
        const char c = typed[at];
        if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
            endPiece();
            ++at;
            continue;
        }
        // In UTF-8 no byte of a character is ASCII and no character starts
        // inside another; in code page 936 the text is stepped character
        // by character, so a trail byte never starts a match.
        const std::size_t length = gbk ? text::CharLengthAt(typed, at) : 1;
        const std::string_view here = typed.substr(at, length);
        if (typed.substr(at, fullWidthSemicolon.size()) == fullWidthSemicolon ||
            typed.substr(at, ideographicSpace.size()) == ideographicSpace) {
            endPiece();
            at += fullWidthSemicolon.size();  // both are as long
            continue;
        }
        piece += here;
        at += length;
    }
    endPiece();
    return pieces;
}

namespace {

// Whether a link's location leads to a web page: http or https. The others
// (javascript:, mailto:, tel:, data:, ftp:) can only fail as entries.
bool IsWebLocation(std::string_view location) {
    const std::optional<std::string_view> scheme = web::SchemeOf(location);
    return scheme && (text::EqualsIgnoreAsciiCase(*scheme, "http") ||
                      text::EqualsIgnoreAsciiCase(*scheme, "https"));
}

// `location` without its fragment.
std::string_view WithoutFragment(std::string_view location) {
    return location.substr(0, location.find('#'));
}

// The query of a link (UTF-8) in the page's encoding, as browsers send it:
// the path stays UTF-8.
std::string EncodeLinkQuery(const std::string& location, decode::Encoding pageEncoding) {
    const std::size_t query = location.find('?');
    if (query == std::string::npos) return location;
    const std::size_t fragment = location.find('#', query);
    const std::size_t end = fragment == std::string::npos ? location.size() : fragment;
    const std::string_view whole(location);
    std::string encoded(whole.substr(0, query + 1));
    encoded += decode::EncodeQuery(whole.substr(query + 1, end - query - 1), pageEncoding);
    encoded += whole.substr(end);
    return encoded;
}

}  // namespace

std::vector<ImportedEntry> PageEntries(std::string_view address, std::string_view page,
                                       decode::TextForm form, std::string_view finalAddress,
                                       decode::Encoding pageEncoding) {
    std::string base(finalAddress.empty() ? address : finalAddress);
    if (const std::optional<std::string_view> baseHref = FindBaseHref(page)) {
        // A base that is no web address (javascript:, a broken one) is
        // ignored, as browsers ignore it.
        std::string resolved = LinkLocation(base, *baseHref, form);
        const std::optional<std::string_view> scheme = web::SchemeOf(resolved);
        if (scheme && (text::EqualsIgnoreAsciiCase(*scheme, "http") ||
                       text::EqualsIgnoreAsciiCase(*scheme, "https"))) {
            base = std::move(resolved);
        }
    }
    // The page itself, as its links resolve: a link to a place on it
    // ("index.html#top") is no page of its own.
    const std::string self =
        LinkLocation(finalAddress.empty() ? address : finalAddress, std::string_view(), form);
    std::vector<ImportedEntry> entries;
    entries.push_back({SourceKind::kWebPage, std::string(address), std::string(address), true});
    // A table of contents often links a chapter twice (its title and a
    // "next" link): the first stays, with its text.
    std::set<std::string> listed;
    for (const LinkMatch& link : FindLinks(page)) {
        if (!link.href.empty() && (link.href[0] == '#' || link.href[0] == '?')) continue;
        std::string location = LinkLocation(base, link.href, form);
        // Only web pages are listed: a link that is no web address, or
        // that leads to a place on this same page, is left out.
        if (!IsWebLocation(location)) continue;
        if (location.find('#') != std::string::npos && WithoutFragment(location) == self) continue;
        if (form == decode::TextForm::kUtf8) location = EncodeLinkQuery(location, pageEncoding);
        if (!listed.insert(location).second) continue;
        // A link without text (an image, an empty anchor) is listed by
        // its address's last segment, not as a blank row.
        std::string label = convert::ConvertHtmlToText(link.inner);
        if (IsBlankLabel(label, form)) label = AddressName(location);
        entries.push_back({SourceKind::kWebLink, std::move(location), std::move(label), false});
    }
    return entries;
}

}  // namespace qoril::sources
