// Which encoding a page is in, decided the way browsers decide it.
#pragma once

#include <cstddef>
#include <string_view>

#include "decode/encoding_label.h"

namespace qoril::decode {

struct PageEncoding {
    Encoding encoding;
    // Length of the byte-order mark that settled it (dropped from the text).
    std::size_t markBytes = 0;
    // How many bytes after the mark are already known to be well-formed
    // UTF-8 (up to the first zero byte at most).
    std::size_t validUtf8Bytes = 0;
};

// In order: a byte-order mark (EF BB BF, FF FE, FE FF); the charset
// parameter of `contentType` (the HTTP Content-Type header value, empty for
// a local file); the prescan for a meta declaration; UTF-8 when the text
// (up to its first zero byte) is well-formed UTF-8 with a byte of 0x80 or
// more; GBK. An unknown label counts as no declaration.
PageEncoding DetectEncoding(std::string_view bytes, std::string_view contentType);

}  // namespace qoril::decode
