#include "decode/decode.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "decode/icu_convert.h"
#include "decode/page_encoding.h"
#include "decode/utf8_text.h"

namespace qoril::decode {

namespace {

// The UTF-16 data up to its first zero code unit, whole units only.
std::string_view Utf16UpToZero(std::string_view bytes) {
    std::size_t end = bytes.size() & ~std::size_t{1};
    for (std::size_t i = 0; i < end; i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) {
            end = i;
            break;
        }
    }
    return bytes.substr(0, end);
}

// Calls `visit` with each text of TextsBetween in order until it returns
// true. The end marker is looked for first, and the next start marker only
// up to it, so a section that ends early never costs a scan of the rest of
// the text. The end marker found for one piece stays the first one for every
// later piece that starts before it (and "none" stays "none"), so it is only
// looked for again once a piece starts past it: every byte is scanned for
// each marker a bounded number of times, whatever the text. Both markers
// must be ASCII.
template <typename Visit>
void ForEachTextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker, Visit visit) {
    std::size_t occurrence = text::FindIgnoreCase(text, startMarker, 0);
    // First end marker at or after the last place it was looked for from;
    // kUnknown before the first search.
    constexpr std::size_t kUnknown = text::npos - 1;
    std::size_t close = kUnknown;
    while (occurrence != text::npos) {
        const std::size_t pieceStart = occurrence + startMarker.size();
        if (close == kUnknown || (close != text::npos && close < pieceStart)) {
            // Character starts do not depend on where a search begins, so an
            // earlier result that lies at or after pieceStart is still first.
            close = text::FindIgnoreCase(text, endMarker, pieceStart);
        }
        // A next start marker that begins before the end marker is complete
        // ends this piece first; look for one only that far.
        const std::size_t searchEnd =
            close == text::npos
                ? text.size()
                : std::min(text.size(), close + endMarker.size() + startMarker.size() - 1);
        const std::size_t next =
            text::FindIgnoreCase(text.substr(0, searchEnd), startMarker, pieceStart);
        if (next != text::npos && (close == text::npos || next < close + endMarker.size())) {
            // The piece [pieceStart, next) holds no whole end marker.
            if (next > pieceStart && visit(text.substr(pieceStart, next - pieceStart))) return;
            occurrence = next;
            continue;
        }
        if (close == text::npos) {
            // No further start marker and no end marker: the rest is the piece.
            if (pieceStart < text.size()) visit(text.substr(pieceStart));
            return;
        }
        if (visit(text.substr(pieceStart, close - pieceStart))) return;
        occurrence = text::FindIgnoreCase(text, startMarker, close + endMarker.size());
    }
}

// Decodes `input` with an ICU decoder into `encoder`, up to the first
// U+0000 of the decoded text. The zero is looked for after decoding, as in
// UTF-16 and ISO-2022-JP a zero byte need not be one.
void DecodeThroughUtf16(UConverter* from, std::string_view input, Utf16Encoder& encoder) {
    if (!from || input.empty()) return;
    const char* source = input.data();
    const char* const sourceEnd = source + input.size();
    UChar buffer[8192];
    for (;;) {
        UChar* target = buffer;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(from, &target, buffer + std::size(buffer), &source, sourceEnd, nullptr,
                       /*flush=*/true, &status);
        const auto length = static_cast<std::int32_t>(target - buffer);
        if (const UChar* zero = u_memchr(buffer, 0, length)) {
            encoder.Write(buffer, static_cast<std::size_t>(zero - buffer), true);
            return;
        }
        const bool more = status == U_BUFFER_OVERFLOW_ERROR;
        encoder.Write(buffer, static_cast<std::size_t>(length), !more);
        if (!more) return;
    }
}

// The bytes 0x80-0xFF of the single-byte encodings that ICU's data lacks.
using HighHalf = std::array<UChar, 128>;

HighHalf Iso8859_16() {
    static constexpr UChar kA0[96] = {
        0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218,
        0x00AB, 0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D,
        0x00B6, 0x00B7, 0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0,
        0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
        0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6,
        0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1,
        0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC,
        0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x015B,
        0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
    };
    HighHalf high{};
    for (int i = 0; i < 32; ++i)
        high[i] = static_cast<UChar>(0x80 + i);
    for (int i = 0; i < 96; ++i)
        high[32 + i] = kA0[i];
    return high;
}

// x-user-defined puts the upper bytes in the private use area.
HighHalf XUserDefined() {
    HighHalf high{};
    for (int i = 0; i < 128; ++i)
        high[i] = static_cast<UChar>(0xF780 + i);
    return high;
}

// Decodes a single-byte encoding (ASCII in the lower half) that has no
// malformed bytes. `input` holds no zero byte.
void DecodeSingleByte(const HighHalf& high, std::string_view input, Utf16Encoder& encoder) {
    UChar buffer[8192];
    while (!input.empty()) {
        const std::size_t length = std::min(input.size(), std::size(buffer));
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(input[i]);
            buffer[i] = byte < 0x80 ? byte : high[byte - 0x80];
        }
        input.remove_prefix(length);
        encoder.Write(buffer, length, input.empty());
    }
}

void DecodeTo(std::string_view bytes, const DecodeOptions& options, const text::TextSink& sink) {
    const PageEncoding page = DetectEncoding(bytes, options.contentType);
    const std::string_view body = bytes.substr(page.markBytes);
    const bool utf8 = options.form == TextForm::kUtf8;
    switch (page.encoding) {
        case Encoding::kUtf8: {
            const std::string_view text = text::UpToFirstZero(body);
            if (utf8) return WriteUtf8Text(text, page.validUtf8Bytes, sink);
            ConverterPtr from = OpenDecoder("UTF-8");
            ConverterPtr to = OpenAnsiEncoder();
            return ConvertStream(to.get(), from.get(), text, false, sink);
        }
        case Encoding::kGbk:
            if (!utf8) {
                // GBK into GBK: the page is the text.
                const std::string_view text = text::UpToFirstZero(body);
                if (!text.empty()) sink(text);
                return;
            }
            [[fallthrough]];
        case Encoding::kGb18030: {
            // Neither has a zero byte inside a character.
            ConverterPtr from = OpenPageDecoder(page.encoding);
            ConverterPtr to = utf8 ? OpenEncoder("UTF-8") : OpenAnsiEncoder();
            return ConvertStream(to.get(), from.get(), text::UpToFirstZero(body), utf8, sink);
        }
        case Encoding::kReplacement:
            // The encodings behind these labels are unsafe to guess at: the
            // whole page stands for one malformed sequence.
            if (!body.empty()) sink(utf8 ? "\xEF\xBF\xBD" : "?");
            return;
        default:
            break;
    }
    Utf16Encoder encoder(utf8 ? OpenEncoder("UTF-8") : OpenAnsiEncoder(), utf8, sink);
    if (page.encoding == Encoding::kIso8859_16 || page.encoding == Encoding::kXUserDefined) {
        static const HighHalf kIso8859_16 = Iso8859_16();
        static const HighHalf kXUserDefined = XUserDefined();
        return DecodeSingleByte(
            page.encoding == Encoding::kIso8859_16 ? kIso8859_16 : kXUserDefined,
            text::UpToFirstZero(body), encoder);
    }
    ConverterPtr from = OpenPageDecoder(page.encoding);
    DecodeThroughUtf16(from.get(), body, encoder);
}

AnsiText ToAnsi(const char* fromName, std::string_view bytes) {
    AnsiText out;
    out.reserve(bytes.size());
    ConverterPtr from = OpenDecoder(fromName);
    ConverterPtr to = OpenAnsiEncoder();
    ConvertStream(to.get(), from.get(), bytes, false,
                  [&](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace

AnsiText Utf16LeToAnsi(std::string_view bytes) {
    return ToAnsi("UTF-16LE", Utf16UpToZero(bytes));
}

AnsiText Utf16BeToAnsi(std::string_view bytes) {
    return ToAnsi("UTF-16BE", Utf16UpToZero(bytes));
}

AnsiText Utf8ToAnsi(std::string_view bytes) {
    return ToAnsi("UTF-8", text::UpToFirstZero(bytes));
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 2);
    ConverterPtr from = OpenDecoder(kAnsiCodePage);
    ConverterPtr to = OpenEncoder("UTF-8");
    ConvertStream(to.get(), from.get(), ansi, true,
                  [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::vector<AnsiText> TextsBetween(std::string_view text, std::string_view startMarker,
                                   std::string_view endMarker) {
    std::vector<AnsiText> texts;
    ForEachTextBetween(text, startMarker, endMarker, [&](std::string_view piece) {
        texts.emplace_back(piece);
        return false;
    });
    return texts;
}

std::string_view DetectPageEncoding(std::string_view bytes, std::string_view contentType) {
    return EncodingName(DetectEncoding(bytes, contentType).encoding);
}

void DecodeHtmlBytes(std::string_view bytes, const DecodeOptions& options,
                     const text::TextSink& sink) {
    DecodeTo(bytes, options, sink);
}

std::string DecodeHtmlBytes(std::string_view bytes, const DecodeOptions& options) {
    std::string out;
    out.reserve(options.form == TextForm::kUtf8 ? bytes.size() + bytes.size() / 2 : bytes.size());
    DecodeTo(bytes, options, [&](std::string_view piece) { out.append(piece); });
    return out;
}

AnsiText DecodeHtmlBytes(std::string_view bytes) {
    return DecodeHtmlBytes(bytes, DecodeOptions{});
}

void DecodeHtmlBytes(std::string_view bytes, const text::TextSink& sink) {
    DecodeTo(bytes, DecodeOptions{}, sink);
}

}  // namespace qoril::decode
