// DecodeHtmlBytes for a page that arrives in pieces (read from a file in
// blocks, or from the network): the text comes out as the bytes come in,
// and equals DecodeHtmlBytes of the whole page.
//
// The encoding is decided from the page's first bytes (see
// page_encoding.h): the decoder holds at most the prescan's 64 KiB (three
// bytes, for a byte-order mark, when the encoding was chosen), then,
// for an undeclared page, the ASCII before its first other byte goes out
// at once and at most kUtf8SniffBytes more are held until the UTF-8 check
// has its answer. Nothing else is held, whatever the page's length.
//
// A zero byte (U+0000 in a UTF-16 page) ends nothing: it goes on in the text
// as a 0x00 byte, and the decoder tells where the first one lay, for those
// that end a text there (the rules, as an ANSI text ends).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "decode/decode.h"
#include "decode/encoding_label.h"
#include "text/ansi_text.h"

namespace qoril::decode {

class PageDecoder {
  public:
    // The text goes to `sink` in pieces (views valid only during the call).
    PageDecoder(const DecodeOptions& options, text::TextSink sink);
    ~PageDecoder();
    PageDecoder(const PageDecoder&) = delete;
    PageDecoder& operator=(const PageDecoder&) = delete;

    void Feed(std::string_view bytes);
    // The end of the page; call once, after the last Feed.
    void Finish();
    // A whole page at once: Feed then Finish, without holding anything.
    void FeedAll(std::string_view bytes);
    // Where the page's first zero character begins: its first byte's place
    // in the bytes fed so far, counted from 0 (the byte-order mark
    // included), once one has been decoded.
    std::optional<std::uint64_t> FirstZero() const { return firstZero_; }
    // The encoding the page was found to be in, once decided.
    std::optional<Encoding> FoundEncoding() const { return encoding_; }
    // How many characters of the page the GBK form could not hold, each
    // written as "?" (or, for the few meant to be invisible, left out):
    // counted as the text is made, so far. A malformed sequence is not
    // counted (no encoding would hold more of it), nor is any character
    // in the UTF-8 form.
    std::uint64_t Unwritable() const;
    // Those of them that lay before the text's first zero character (all
    // of them when it has none): those a text that ends there holds.
    std::uint64_t UnwritableBeforeZero() const;

    class Decoder;

  private:
    std::string_view Settle(std::string_view bytes, bool complete);
    void Start(Encoding encoding, std::size_t validUtf8Bytes, std::string_view rest);
    void NoteZero(std::optional<std::uint64_t> at);

    // Nothing more is needed to decide: `bytes` (held so far) is enough.
    bool CanSettle(std::string_view bytes) const;

    std::string contentType_;
    std::optional<Encoding> chosen_;
    TextForm form_;
    text::TextSink sink_;
    std::string held_;         // bytes waiting for the decision
    bool undeclared_ = false;  // no declaration: the UTF-8 check decides
    std::unique_ptr<Decoder> decoder_;
    bool finished_ = false;
    std::uint64_t read_ = 0;  // bytes fed so far
    std::optional<std::uint64_t> firstZero_;
    bool zeroBeforeStart_ = false;  // the first zero went out before the decoder began
    std::optional<Encoding> encoding_;
};

}  // namespace qoril::decode
