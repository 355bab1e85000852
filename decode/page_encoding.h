// Which encoding a page is in, decided the way browsers decide it, from the
// page's first bytes only: a page that arrives in pieces is decided as soon
// as those have come, the same way as the whole page.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "decode/encoding_label.h"

namespace qoril::decode {

struct PageEncoding {
    Encoding encoding;
    // Length of the byte-order mark that settled it (dropped from the text).
    std::size_t markBytes = 0;
    // How many bytes after the mark are already known to be well-formed
    // UTF-8.
    std::size_t validUtf8Bytes = 0;
};

// An undeclared page is taken for UTF-8 when this many bytes from its first
// non-ASCII byte on are well-formed UTF-8 (or the whole text is, when it is
// shorter), so that the decision never waits for the end of a long page.
inline constexpr std::size_t kUtf8SniffBytes = 65536;

// In order: a byte-order mark (EF BB BF, FF FE, FE FF); the charset
// parameter of `contentType` (the HTTP Content-Type header value, empty for
// a local file); the prescan for a meta declaration; UTF-8 (see
// SniffUndeclared); GBK. An unknown label counts as no declaration.
PageEncoding DetectEncoding(std::string_view bytes, std::string_view contentType);

// The first step alone: the encoding a byte-order mark at the start of
// `bytes` names, with its length. `bytes` must hold the page's first three
// bytes, or the whole page when it is shorter.
std::optional<PageEncoding> ByteOrderMark(std::string_view bytes);

// The first three steps: what the page declares. `bytes` must hold the
// page's first kPrescanMaxBytes bytes, or the whole page when it is shorter.
std::optional<PageEncoding> DeclaredEncoding(std::string_view bytes, std::string_view contentType);

// Position of the first byte of `text` that is zero or 0x80 and above;
// text.size() when there is none.
std::size_t FirstNonAsciiOrZero(std::string_view text);

// Position of the first byte of `text` that is 0x80 or above (zero bytes
// pass as ASCII); text.size() when there is none.
std::size_t FirstNonAscii(std::string_view text);

// The decision for an undeclared page: UTF-8 when the page's text is
// well-formed UTF-8 from its first non-ASCII byte for kUtf8SniffBytes
// bytes, or to its end when it ends sooner; GBK otherwise. A zero byte is
// an ASCII character to the check like any other: the check reads on past
// it, so that a zero byte changes no page's encoding (a short GBK text
// before one often looks like UTF-8, the text after it says otherwise).
// A character cut by the end of the text is not well-formed (GBK text often
// looks like such a cut-off sequence); one cut by the end of the window is.
// `fromFirstNonAscii` is the text from its first non-ASCII byte on, at
// least kUtf8SniffBytes + 3 bytes of it or all of it; validUtf8Bytes counts
// from there.
PageEncoding SniffUndeclared(std::string_view fromFirstNonAscii);

}  // namespace qoril::decode
