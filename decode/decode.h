// Page decoding: raw page bytes to text, the encoding decided the way
// browsers decide it (see page_encoding.h): a byte-order mark, the HTTP
// charset, a meta declaration found by the HTML prescan, well-formed UTF-8,
// and failing all of these GBK.
//
// The text comes in one of two forms. kGbk is code page 936 ("ANSI text"):
// a page taken as GBK passes through byte for byte, and any other page is converted, one "?" for
// each character the code page lacks (no look-alike is substituted). kUtf8 is UTF-8 without a mark:
// a UTF-8 page is only checked, never converted.
//
// Decoding never fails. A malformed sequence becomes U+FFFD (so "?" in the
// GBK form). U+0000 is a character like any other: a zero byte in the text,
// which goes on after it (the rules end their text there, see
// convert/rules/convert.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/encoding_label.h"
#include "decode/gb18030_encoder.h"
#include "text/ansi_text.h"

namespace qoril::decode {

using text::AnsiText;
using text::ByteBlock;

enum class TextForm { kGbk, kUtf8 };

struct DecodeOptions {
    TextForm form = TextForm::kGbk;
    // The HTTP Content-Type header value of a web page; empty for a local
    // file. Only its charset parameter is used.
    std::string_view contentType;
    // The encoding the user said the page is in: it wins over the charset
    // of `contentType`, a meta declaration and the UTF-8 check, but not
    // over a byte-order mark, which says for sure what the bytes are.
    // Nothing: the page decides.
    std::optional<Encoding> chosen = {};
};

// Decodes a page's bytes into the text form of `options`. The streamed form
// hands the text to `sink` in pieces instead of building it: a page that
// passes through raw (GBK into GBK) is handed on as one view of `bytes`;
// other text in pieces of up to 64 KiB, views of `bytes` where the page is
// UTF-8 already. UTF-8 pieces end where a character ends. Nothing when the
// text is empty.
std::string DecodeHtmlBytes(std::string_view bytes, const DecodeOptions& options);
void DecodeHtmlBytes(std::string_view bytes, const DecodeOptions& options,
                     const text::TextSink& sink);

// The same into ANSI text, for a page without an HTTP header.
AnsiText DecodeHtmlBytes(std::string_view bytes);
void DecodeHtmlBytes(std::string_view bytes, const text::TextSink& sink);

// The canonical name of the encoding a page is decoded from ("UTF-8",
// "GBK", "Big5", "windows-1252", "UTF-16LE"...).
std::string_view DetectPageEncoding(std::string_view bytes, std::string_view contentType = {});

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
// The same, adding to `unwritable` the characters the code page lacks (see
// Utf8ToGbk::Unwritable).
AnsiText Utf8ToAnsi(std::string_view bytes, std::uint64_t& unwritable);

// ANSI text to UTF-8, for the fronts that show or write Unicode (the way
// back is Utf8ToAnsi). A byte sequence that is not valid code page 936
// becomes U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace qoril::decode
