// Where the text of a source goes as it is made: the chain (chain.h)
// writes into it, the run's outputs and the fronts' own keep it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decode/encoding_label.h"

namespace qoril::sources {

// Where the text of a source goes as it is made: bytes in the text's
// encoding, in pieces.
class TextOutput {
  public:
    virtual ~TextOutput() = default;
    // False when the bytes could not be kept: the source is read no further.
    virtual bool Write(std::string_view bytes) = 0;
    // Another attempt at the source begins: what was written is forgotten.
    virtual void Restart() = 0;
    // Whether the page's title is wanted (a text named after it). When it
    // is, the chain looks for it as the page goes by and hands it to
    // Titled once the page has been read: UTF-8, empty when there was
    // none.
    virtual bool WantsTitle() const { return false; }
    virtual void Titled(std::string title) { (void)title; }
    // Whether the page's heading is wanted (each entry of a merged file
    // opens with it). When it is, the chain hands it to Headed once the
    // page has been read: UTF-8, white space collapsed, empty when the page
    // has none. In the readable style it is the text of the first <h1>,
    // else the <title> without the site's name (convert::CutSiteName); in
    // the main-text style the title its text opens with. The rules name
    // none.
    virtual bool WantsHeading() const { return false; }
    virtual void Headed(std::string heading) { (void)heading; }
    // The encoding the page was found to be in, once it has been read.
    virtual void Decoded(decode::Encoding encoding) { (void)encoding; }
    // The rules ended the text at a zero byte: where that byte lay in the page's bytes as read,
    // counted from 1 (for UTF-16, the zero unit's first byte). Told once the page has been read;
    // the text is whole all the same.
    virtual void EndedAtZero(std::uint64_t byte) { (void)byte; }
    // How many characters the output encoding could not hold, each written
    // as "?": told once the page has been read, when there were any. In
    // GBK the rules work on the page in code page 936, so for them this
    // counts the page's characters (tags and scripts included); the other
    // styles count those of their text.
    virtual void Unwritable(std::uint64_t characters) { (void)characters; }
};

}  // namespace qoril::sources
