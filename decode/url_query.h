// The query of a link found on a page, encoded as browsers encode it: in
// the page's own encoding, not in UTF-8 (the URL Standard's rule for
// queries; paths are always UTF-8).
#pragma once

#include <string>
#include <string_view>

#include "decode/encoding_label.h"

namespace qoril::decode {

// `query` (UTF-8, the part after "?") with each non-ASCII character written
// in `encoding` and percent-escaped; a character the encoding lacks becomes
// "%26%23" NNN "%3B" (its "&#NNN;", escaped). ASCII stays as it is. Under
// UTF-8, UTF-16 and the encodings without a converter the query is
// returned unchanged: its UTF-8 is what is sent.
std::string EncodeQuery(std::string_view query, Encoding encoding);

}  // namespace qoril::decode
