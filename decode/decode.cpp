#include "decode.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace qoril::decode {

namespace {

// Windows code page 936 as ICU knows it: GBK with the euro sign at 0x80.
constexpr const char* kAnsiCodePage = "windows-936-2000";

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr OpenConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

// Converts `input` from one charset to another through ICU's UTF-16 pivot
// and hands the result to `sink` in pieces of up to 64 KiB, so no whole
// intermediate text (UTF-16 or otherwise) is ever built.
void ConvertCharset(const char* toName, const char* fromName, std::string_view input,
                    const text::TextSink& sink) {
    if (input.empty()) return;
    ConverterPtr from = OpenConverter(fromName);
    ConverterPtr to = OpenConverter(toName);
    if (!from || !to) return;
    if (std::strcmp(toName, kAnsiCodePage) == 0) {
        // One "?" per character the code page lacks, and no best-fit
        // look-alikes.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(to.get(), "?", 1, &status);
        ucnv_setFallback(to.get(), false);
    }

    const char* source = input.data();
    const char* const sourceEnd = source + input.size();
    char out[1 << 16];
    UChar pivot[4096];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool reset = true;
    for (;;) {
        char* target = out;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(to.get(), from.get(), &target, out + sizeof out, &source, sourceEnd, pivot,
                       &pivotSource, &pivotTarget, pivot + std::size(pivot), reset,
                       /*flush=*/true, &status);
        reset = false;
        if (target > out) sink(std::string_view(out, static_cast<std::size_t>(target - out)));
        if (status != U_BUFFER_OVERFLOW_ERROR) return;
    }
}

std::string ConvertCharset(const char* toName, const char* fromName, std::string_view input,
                           std::size_t sizeGuess) {
    std::string out;
    out.reserve(sizeGuess);
    ConvertCharset(toName, fromName, input, [&](std::string_view piece) { out.append(piece); });
    return out;
}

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

std::string WithoutQuotesAndCommas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = text::CharLengthAt(text, pos);
        if (length == 2 || (text[pos] != '"' && text[pos] != ','))
            out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

// True when a meta tag of the first head section declares UTF-8.
bool DeclaresUtf8(std::string_view rawText) {
    std::optional<std::string_view> head;
    ForEachTextBetween(rawText, "<head>", "</head>", [&](std::string_view section) {
        head = section;
        return true;
    });
    if (!head) return false;
    bool declared = false;
    ForEachTextBetween(*head, "<meta ", ">", [&](std::string_view meta) {
        declared =
            text::FindIgnoreCase(WithoutQuotesAndCommas(meta), "charset=utf-8") != text::npos;
        return declared;
    });
    return declared;
}

enum class Encoding { kRaw, kUtf16Le, kUtf16Be, kUtf8 };

// How a page is to be decoded: from which encoding, and which bytes.
struct DecodePlan {
    Encoding encoding;
    std::string_view data;  // for kRaw, the raw text itself
};

// The prefix table, then the charset declaration.
DecodePlan PlanDecoding(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE) return {Encoding::kUtf16Le, bytes.substr(2)};
        if (b0 == 0xFE && b1 == 0xFF) return {Encoding::kUtf16Be, bytes.substr(2)};
        // Not a mark: the UTF-8 form of U+95C0..U+95FF begins with these
        // bytes, and such a page is read as UTF-8 whole, these bytes included.
        if (b0 == 0xE9 && b1 == 0x97) return {Encoding::kUtf8, bytes};
        if (b0 == 0xEF && b1 == 0xBB) {
            const bool fullMark = bytes.size() >= 3 && static_cast<unsigned char>(bytes[2]) == 0xBF;
            return {Encoding::kUtf8, bytes.substr(fullMark ? 3 : 2)};
        }
    }
    const std::string_view raw = text::UpToFirstZero(bytes);
    // A declaration converts the whole block, not just the raw text.
    if (DeclaresUtf8(raw)) return {Encoding::kUtf8, bytes};
    return {Encoding::kRaw, raw};
}

// Converts `bytes` from `encoding` to ANSI text into `sink`. The text ends
// at the first zero code unit (zero byte for UTF-8); the lone last byte of
// odd-length UTF-16 is dropped. No UTF-16 unit or UTF-8 sequence yields
// more code-page bytes than it has, so the input size bounds the output.
void ConvertToAnsi(Encoding encoding, std::string_view bytes, const text::TextSink& sink) {
    switch (encoding) {
        case Encoding::kRaw:
            if (!bytes.empty()) sink(bytes);
            return;
        case Encoding::kUtf16Le:
            return ConvertCharset(kAnsiCodePage, "UTF-16LE", Utf16UpToZero(bytes), sink);
        case Encoding::kUtf16Be:
            return ConvertCharset(kAnsiCodePage, "UTF-16BE", Utf16UpToZero(bytes), sink);
        case Encoding::kUtf8:
            return ConvertCharset(kAnsiCodePage, "UTF-8", text::UpToFirstZero(bytes), sink);
    }
}

AnsiText ConvertToAnsi(Encoding encoding, std::string_view bytes) {
    AnsiText out;
    out.reserve(bytes.size());
    ConvertToAnsi(encoding, bytes, [&](std::string_view piece) { out.append(piece); });
    return out;
}

}  // namespace

AnsiText Utf16LeToAnsi(std::string_view bytes) {
    return ConvertToAnsi(Encoding::kUtf16Le, bytes);
}

AnsiText Utf16BeToAnsi(std::string_view bytes) {
    return ConvertToAnsi(Encoding::kUtf16Be, bytes);
}

AnsiText Utf8ToAnsi(std::string_view bytes) {
    return ConvertToAnsi(Encoding::kUtf8, bytes);
}

std::string AnsiToUtf8(std::string_view ansi) {
    return ConvertCharset("UTF-8", kAnsiCodePage, ansi, ansi.size() + ansi.size() / 2);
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

AnsiText DecodeHtmlBytes(std::string_view bytes) {
    const DecodePlan plan = PlanDecoding(bytes);
    return ConvertToAnsi(plan.encoding, plan.data);
}

void DecodeHtmlBytes(std::string_view bytes, const text::TextSink& sink) {
    const DecodePlan plan = PlanDecoding(bytes);
    ConvertToAnsi(plan.encoding, plan.data, sink);
}

}  // namespace qoril::decode
