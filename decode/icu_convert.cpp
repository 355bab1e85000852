/*
 * Opens ICU converters set up for page text and runs streaming conversions through them that pass
 * their output to a sink in pieces of at most kPieceBytes. ConvertStream and StreamTranscoder
 * drive ucnv_convertEx from one converter to another through a UTF-16 pivot, while Utf16Encoder
 * drives ucnv_fromUnicode from UTF-16. All three hand their output buffer to HandOn. For a UTF-8
 * target, while more output is due, HandOn keeps a cut-off character at the front of the buffer,
 * and the next conversion writes after it using the carried count. StreamTranscoder keeps its
 * reset flag and pivot pointers between Writes and resets them only after a flush.
 */
#include "decode/icu_convert.h"

#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "decode/utf8_text.h"

namespace qoril::decode {

namespace {

// Any non-null context asks for the euro sign at 0x80.
constexpr int kEuroAt80 = 1;

void ToUnicodeReplacing(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                        int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    // Reasons above UCNV_IRREGULAR are housekeeping calls with no bytes to replace. For the others
    // the error is cleared, so ICU goes on converting after the written character.
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
    *status = U_ZERO_ERROR;
    const UChar euro = 0x20AC;
    const UChar replacement = 0xFFFD;
    // The euro is chosen only for a lone 0x80 byte. Any other unassigned, illegal or irregular
    // sequence, of whatever length, becomes a single U+FFFD.
    const bool euro80 =
        context != nullptr && length == 1 && static_cast<unsigned char>(codeUnits[0]) == 0x80;
    ucnv_cbToUWriteUChars(args, euro80 ? &euro : &replacement, 1, 0, status);
}

ConverterPtr Open(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    // A failed open yields null, which each Open* function below passes on to its caller.
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

// Hands `out[0, size)` to the sink, keeping back (moved to the front) an
// incomplete UTF-8 character at its end when `holdTail`; returns how many
// bytes were kept.
std::size_t HandOn(char* out, std::size_t size, bool holdTail, const text::TextSink& sink) {
    const std::size_t keep = holdTail ? IncompleteUtf8Tail(out, size) : 0;
    if (size > keep) sink(std::string_view(out, size - keep));
    // The kept bytes become the start of the buffer, and callers write the next output after them
    // through their carried count.
    if (keep > 0) std::memmove(out, out + size - keep, keep);
    return keep;
}

}  // namespace

std::size_t IncompleteUtf8Tail(const char* out, std::size_t size) {
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(out[size - back]);
        if ((byte & 0xC0) == 0x80) continue;
        // Example: a buffer ending E4 B8 skips B8 at back 1, then finds the lead E4 at back 2 with
        // length 3, and returns 2. A buffer ending in ASCII or in a complete character gives 0, as
        // does one ending in four continuation bytes.
        const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        return back < length ? back : 0;
    }
    return 0;
}

ConverterPtr OpenDecoder(const char* icuName, bool euroAt80) {
    ConverterPtr converter = Open(icuName);
    if (!converter) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    // The context only has to be non-null; the callback never reads through it.
    ucnv_setToUCallBack(converter.get(), ToUnicodeReplacing, euroAt80 ? &kEuroAt80 : nullptr,
                        nullptr, nullptr, &status);
    return converter;
}

ConverterPtr OpenPageDecoder(Encoding encoding) {
    return OpenDecoder(IcuDecoderName(encoding),
                       encoding == Encoding::kGbk || encoding == Encoding::kGb18030);
}

ConverterPtr OpenAnsiEncoder() {
    ConverterPtr converter = Open(kAnsiCodePage);
    if (!converter) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setSubstChars(converter.get(), "?", 1, &status);
    // With fallbacks off, a character that has no exact mapping gets the "?" substitute rather
    // than a look-alike.
    ucnv_setFallback(converter.get(), false);
    return converter;
}

ConverterPtr OpenEncoder(const char* icuName) {
    return Open(icuName);
}

void ConvertStream(UConverter* to, UConverter* from, std::string_view input, bool utf8Target,
                   const text::TextSink& sink) {
    if (input.empty() || !to || !from) return;
    const char* source = input.data();
    const char* const sourceEnd = source + input.size();
    char out[kPieceBytes];
    UChar pivot[4096];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    std::size_t carried = 0;
    // Reset is true only on the first call, so the converters start clean. Flush is set on every
    // call because `input` is the whole text.
    bool reset = true;
    for (;;) {
        char* target = out + carried;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, out + sizeof out, &source, sourceEnd, pivot, &pivotSource,
                       &pivotTarget, pivot + std::size(pivot), reset,
                       /*flush=*/true, &status);
        reset = false;
        // Overflow means `out` is full and ICU has more to write. Only then is a cut-off UTF-8
        // tail held back, so the final piece is handed on whole.
        const bool more = status == U_BUFFER_OVERFLOW_ERROR;
        carried = HandOn(out, static_cast<std::size_t>(target - out), utf8Target && more, sink);
        if (!more) return;
    }
}

namespace {
// The same size as ConvertStream's local pivot array.
constexpr std::size_t kPivotUnits = 4096;
}  // namespace

StreamTranscoder::StreamTranscoder(ConverterPtr from, ConverterPtr to, bool utf8Target,
                                   const text::TextSink& sink)
    : from_(std::move(from)),
      to_(std::move(to)),
      utf8Target_(utf8Target),
      sink_(sink),
      out_(new char[kPieceBytes]),
      pivot_(new UChar[kPivotUnits]),
      pivotSource_(pivot_.get()),
      pivotTarget_(pivot_.get()) {}

StreamTranscoder::~StreamTranscoder() = default;

void StreamTranscoder::Write(std::string_view input, bool flush) {
    if (!Usable()) return;
    // ICU's direct conversions (UTF-8 to GBK, GBK to UTF-8) drop a character
    // cut short at the end of the text when the flush comes with no input,
    // so the last bytes of each part wait for the next call: a flush always
    // comes with the bytes that may hold such a character.
    if (!flush) {
        // Small parts just collect in the 4-byte held_, and nothing is converted until a part no
        // longer fits.
        if (input.size() <= sizeof held_ - heldBytes_) {
            std::memcpy(held_ + heldBytes_, input.data(), input.size());
            heldBytes_ += input.size();
            return;
        }
        Convert(std::string_view(held_, heldBytes_), false);
        // Example: with 3 bytes held and a 10-byte part, the 3 held bytes and the part's first 6
        // bytes are converted, and its last 4 bytes are held.
        const std::size_t keep = std::min(input.size(), sizeof held_);
        Convert(input.substr(0, input.size() - keep), false);
        std::memcpy(held_, input.data() + input.size() - keep, keep);
        heldBytes_ = keep;
        return;
    }
    if (heldBytes_ > 0) {
        // The held bytes carry the flush only when no input follows. Otherwise the flush goes with
        // `input`, so the last bytes of the text always come with it.
        Convert(std::string_view(held_, heldBytes_), input.empty());
        heldBytes_ = 0;
    }
    if (!input.empty()) Convert(input, true);
    // The next part is a text of its own.
    reset_ = true;
    pivotSource_ = pivotTarget_ = pivot_.get();
}

void StreamTranscoder::Convert(std::string_view input, bool flush) {
    if (input.empty() && !flush) return;
    const char* source = input.data();
    const char* const sourceEnd = source + input.size();
    char* const out = out_.get();
    for (;;) {
        char* target = out + carried_;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(to_.get(), from_.get(), &target, out + kPieceBytes, &source, sourceEnd,
                       pivot_.get(), &pivotSource_, &pivotTarget_, pivot_.get() + kPivotUnits,
                       reset_, flush, &status);
        reset_ = false;
        const bool more = status == U_BUFFER_OVERFLOW_ERROR;
        const auto size = static_cast<std::size_t>(target - out);
        // Without a flush, a cut-off UTF-8 character at the end stays in out_ for the next
        // Convert, since its remaining bytes may arrive later.
        carried_ = HandOn(out, size, utf8Target_ && (more || !flush), sink_);
        if (!more) break;
    }
}

Utf16Encoder::Utf16Encoder(ConverterPtr to, bool utf8Target, const text::TextSink& sink)
    : to_(std::move(to)), utf8Target_(utf8Target), sink_(sink), out_(new char[kPieceBytes]) {}

Utf16Encoder::~Utf16Encoder() = default;

void Utf16Encoder::Write(const UChar* text, std::size_t length, bool last) {
    if (!to_) return;
    const UChar* source = text;
    const UChar* const sourceEnd = text + length;
    char* const out = out_.get();
    for (;;) {
        char* target = out + carried_;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(to_.get(), &target, out + kPieceBytes, &source, sourceEnd, nullptr, last,
                         &status);
        const bool more = status == U_BUFFER_OVERFLOW_ERROR;
        const auto size = static_cast<std::size_t>(target - out);
        // Between parts the bytes wait for more unless the piece is full.
        if (!more && !last) {
            carried_ = size;
            if (size < kPieceBytes / 2) return;
        }
        carried_ = HandOn(out, size, utf8Target_ && !last, sink_);
        if (!more) return;
    }
}

}  // namespace qoril::decode
