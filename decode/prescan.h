// The HTML standard's prescan of a byte stream for a character encoding
// declaration: <meta charset=...> and <meta http-equiv="Content-Type"
// content="...; charset=...">, found the way browsers find them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "decode/encoding_label.h"

namespace qoril::decode {

// The prescan never looks past this many bytes...
inline constexpr std::size_t kPrescanMaxBytes = 65536;
// ...and always looks at least this far (when the page is that long).
inline constexpr std::size_t kPrescanMinBytes = 1024;

// How much of the page the prescan reads: up to the first "</head" or
// "<body" (ASCII case-insensitive), but no less than kPrescanMinBytes and no
// more than kPrescanMaxBytes.
std::size_t PrescanLength(std::string_view bytes);

// The encoding a page declares in its first PrescanLength(bytes) bytes.
// Comments are skipped, and so are the attributes of other tags and the
// insides of <!...>, </...> and <?...>. A declaration of UTF-16 means UTF-8
// and one of x-user-defined means windows-1252, as a byte-oriented
// declaration cannot be right about either. A tag cut off by the end of the
// prescanned part declares nothing.
std::optional<Encoding> PrescanForEncoding(std::string_view bytes);

// The encoding named by "charset=..." in the value of a meta element's
// content attribute; nothing when there is none or its label is unknown.
std::optional<Encoding> EncodingFromMetaContent(std::string_view content);

}  // namespace qoril::decode
