// Page decoding: raw page bytes to ANSI text (code page 936).
//
// The encoding is settled from the first two bytes of the block (a UTF-16
// byte-order mark, the UTF-8 mark, or the bytes E9 97 taken as UTF-8), and
// failing that from a "charset=utf-8" declaration in a meta tag of the first
// head section. Every other page is taken to be in code page 936 already and
// passes through unchanged up to its first zero byte. There is no sniffing
// beyond that: a UTF-8 page with neither mark nor declaration comes back raw.
//
// Conversions never fail. A character that code page 936 lacks becomes one
// "?" (a supplementary character too); a malformed UTF-8 sequence becomes
// U+FFFD and so "?"; no look-alike is substituted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/ansi_text.h"

namespace qoril::decode {

using text::AnsiText;
using text::ByteBlock;

// Decodes a page's bytes. Never fails; the result may be empty.
AnsiText DecodeHtmlBytes(std::string_view bytes);

// The same, handing the text to `sink` in pieces instead of building it:
// a page that passes through raw is handed on as one view of `bytes`, a
// converted one in pieces of up to 64 KiB. Nothing when the text is empty.
void DecodeHtmlBytes(std::string_view bytes, const text::TextSink& sink);

// For each occurrence of `startMarker`, the stretch from its end to the next
// occurrence (or the end of the text), cut at the first `endMarker` in it.
// Empty stretches contribute nothing; a stretch that begins with the end
// marker contributes an empty text. Markers (ASCII only) match without
// regard to ASCII case, only where a character begins.
std::vector<AnsiText> TextsBetween(std::string_view text, std::string_view startMarker,
                                   std::string_view endMarker);

// UTF-16 (little- or big-endian, no byte-order mark expected) and UTF-8 to
// ANSI text. The text ends at the first zero code unit (zero byte for UTF-8);
// the lone last byte of an odd-length UTF-16 block is dropped.
AnsiText Utf16LeToAnsi(std::string_view bytes);
AnsiText Utf16BeToAnsi(std::string_view bytes);
AnsiText Utf8ToAnsi(std::string_view bytes);

// ANSI text to UTF-8, for the fronts that show or write Unicode (the way
// back is Utf8ToAnsi). A byte sequence that is not valid code page 936
// becomes U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace qoril::decode
