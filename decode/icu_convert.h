// ICU converters set up the way page text needs them, and streaming
// conversions between them that hand their output on in pieces.
#pragma once

#include <unicode/ucnv.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "decode/encoding_label.h"
#include "text/ansi_text.h"

namespace qoril::decode {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Windows code page 936 as ICU knows it: GBK with the euro sign at 0x80.
inline constexpr const char* kAnsiCodePage = "windows-936-2000";

// A decoder for `icuName` that turns each malformed or unmapped sequence
// into one U+FFFD, and, with `euroAt80`, the lone byte 0x80 into the euro
// sign (as GBK pages use it). Null when ICU lacks the converter.
ConverterPtr OpenDecoder(const char* icuName, bool euroAt80 = false);

// The decoder for a page in `encoding` (which must have an ICU name).
ConverterPtr OpenPageDecoder(Encoding encoding);

// An encoder to code page 936 that writes one "?" for each character the
// code page lacks, and no best-fit look-alikes.
ConverterPtr OpenAnsiEncoder();

// An encoder to UTF-8 or GB18030 (which lack nothing).
ConverterPtr OpenEncoder(const char* icuName);

// Converts all of `input` with `from` then `to` through ICU's UTF-16 pivot
// and hands the result to `sink` in pieces of up to 64 KiB. With
// `utf8Target`, pieces end where a character ends. No whole intermediate
// text is built.
void ConvertStream(UConverter* to, UConverter* from, std::string_view input, bool utf8Target,
                   const text::TextSink& sink);

// ConvertStream for input that comes in parts: `from` then `to` through
// ICU's UTF-16 pivot, the converters' state kept from one part to the next
// (a character may be cut between two parts). Output goes to `sink` in
// pieces of up to 64 KiB, handed on at the end of each Write.
class StreamTranscoder {
  public:
    StreamTranscoder(ConverterPtr from, ConverterPtr to, bool utf8Target,
                     const text::TextSink& sink);
    ~StreamTranscoder();
    StreamTranscoder(const StreamTranscoder&) = delete;
    StreamTranscoder& operator=(const StreamTranscoder&) = delete;

    // With `flush`, a character cut short at the end of `input` is
    // malformed, and the next Write starts afresh.
    void Write(std::string_view input, bool flush);
    bool Usable() const { return from_ && to_; }

  private:
    void Convert(std::string_view input, bool flush);

    ConverterPtr from_;
    ConverterPtr to_;
    bool utf8Target_;
    char held_[4];  // the last bytes of the input so far, not yet converted
    std::size_t heldBytes_ = 0;
    const text::TextSink& sink_;
    std::unique_ptr<char[]> out_;
    std::size_t carried_ = 0;
    std::unique_ptr<UChar[]> pivot_;
    UChar* pivotSource_;
    UChar* pivotTarget_;
    bool reset_ = true;
};

// Encodes UTF-16 text given in parts, handing the bytes to a sink in pieces
// of up to 64 KiB (ending where a character ends for a UTF-8 target). A
// surrogate pair may be split between two parts.
class Utf16Encoder {
  public:
    Utf16Encoder(ConverterPtr to, bool utf8Target, const text::TextSink& sink);
    ~Utf16Encoder();
    Utf16Encoder(const Utf16Encoder&) = delete;
    Utf16Encoder& operator=(const Utf16Encoder&) = delete;

    void Write(const UChar* text, std::size_t length, bool last);

  private:
    ConverterPtr to_;
    bool utf8Target_;
    const text::TextSink& sink_;
    std::unique_ptr<char[]> out_;
    std::size_t carried_ = 0;
};

// Bytes at the end of `out` that begin a UTF-8 character without ending it.
std::size_t IncompleteUtf8Tail(const char* out, std::size_t size);

}  // namespace qoril::decode
