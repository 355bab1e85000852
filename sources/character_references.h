// Character references in a link's href: the named ones &amp; &lt; &gt;
// &quot; &apos; (looked up in the one table of named references,
// convert::MarkupEscapeReference) and the numeric forms &#NN; and &#xHH;,
// decoded into the text form the href is written in. Its rules are the link
// import's own, narrower than a browser's: a reference needs its ";", and a
// number is the code point it says (no table for 0x80-0x9F).
#pragma once

#include <string>
#include <string_view>

#include "decode/decode.h"

namespace qoril::sources {

// `href` with its character references decoded. A reference runs from "&"
// to the next ";" at most 32 bytes on; its name is one of the five above,
// or "#" and decimal digits, or "#x" (or "#X") and hexadecimal digits.
// Anything else, an unknown name or a reference without its ";", stays as
// written, and a decoded "&" never starts another reference.
//
// kGbk: `href` is code page 936 text; a decoded character the code page
// lacks becomes "?", and so does U+0000, a surrogate or a number beyond
// U+10FFFF. kUtf8: `href` is UTF-8 text and the characters are appended as
// UTF-8; U+0000, a surrogate or a number beyond U+10FFFF becomes U+FFFD, as
// browsers decode it.
std::string DecodeCharacterReferences(std::string_view href,
                                      decode::TextForm form = decode::TextForm::kGbk);

}  // namespace qoril::sources
