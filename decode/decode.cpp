#include "decode/decode.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "decode/icu_convert.h"
#include "decode/page_decoder.h"
#include "decode/page_encoding.h"
#include "decode/utf8_text.h"
#include "decode/utf8_to_gbk.h"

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

void DecodeTo(std::string_view bytes, const DecodeOptions& options, const text::TextSink& sink) {
    PageDecoder decoder(options, sink);
    decoder.FeedAll(bytes);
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
    std::uint64_t unwritable = 0;
    return Utf8ToAnsi(bytes, unwritable);
}

AnsiText Utf8ToAnsi(std::string_view bytes, std::uint64_t& unwritable) {
    AnsiText out;
    out.reserve(bytes.size());
    const text::TextSink sink = [&out](std::string_view piece) { out.append(piece); };
    Utf8ToGbk encoder(sink);
    encoder.Feed(text::UpToFirstZero(bytes));
    encoder.Finish();
    unwritable += encoder.Unwritable();
    return out;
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
