// The readable text style (易读排版): an HTML page read as the HTML
// standard reads it and laid out as a text browser shows it.
//
// What goes in: the page decoded to UTF-8 (the page decoder's output),
// handed over in pieces cut anywhere, even inside a character, a tag, a
// character reference or a run of white space. The result does not depend
// on where the pieces were cut. Bytes that are not UTF-8 do no harm and
// come out as U+FFFD.
//
// What comes out: UTF-8 text, handed to the sink in pieces in order. Line
// breaks are CR LF; a non-empty text ends with exactly one line break, an
// empty page (or one with nothing visible) gives empty text. The text is
// what a browser with scripting on shows of the body (not head, script,
// style, template, noscript, hidden elements, comments, svg or math), with
// blocks, list items and table rows on lines of their own, paragraphs and
// the like set apart by one empty line, and white space collapsed as CSS
// "white-space: normal" does except in pre, textarea, listing, xmp and
// plaintext. convert/visible_tree.h and convert/text_layout.h give the
// rules in full.
//
// Memory stays bounded whatever the page: the converter keeps the open
// elements (at most kMaxOpenElements deep), the tag or reference being
// read (attribute values only for the few attributes it uses, and those
// only up to kMaxAttributeValue bytes) and up to kOutputPiece bytes of
// output before handing them to the sink.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::convert {

class ReadableConverter {
  public:
    explicit ReadableConverter(text::TextSink sink);
    ~ReadableConverter();
    ReadableConverter(const ReadableConverter&) = delete;
    ReadableConverter& operator=(const ReadableConverter&) = delete;

    void Feed(std::string_view utf8Piece);
    // Ends the page: what is still held back is laid out and handed to the
    // sink. Call once, after the last Feed.
    void Finish();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The whole page at once, the text returned.
std::string ConvertHtmlToReadableText(std::string_view utf8Html);

}  // namespace qoril::convert
