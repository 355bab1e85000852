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

// Converts `input` from one charset to another through ICU's UTF-16 pivot,
// without building the whole text in UTF-16 first. `sizeGuess` is the
// expected output size; the buffer grows if it was too small.
std::string ConvertCharset(const char* toName, const char* fromName, std::string_view input,
                           std::size_t sizeGuess) {
    if (input.empty()) return {};
    ConverterPtr from = OpenConverter(fromName);
    ConverterPtr to = OpenConverter(toName);
    if (!from || !to) return {};
    if (std::strcmp(toName, kAnsiCodePage) == 0) {
        // One "?" per character the code page lacks, and no best-fit
        // look-alikes.
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setSubstChars(to.get(), "?", 1, &status);
        ucnv_setFallback(to.get(), false);
    }

    std::string out(sizeGuess + 16, '\0');
    char* target = out.data();
    const char* source = input.data();
    const char* const sourceEnd = source + input.size();
    UChar pivot[4096];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool reset = true;
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(to.get(), from.get(), &target, out.data() + out.size(), &source, sourceEnd,
                       pivot, &pivotSource, &pivotTarget, pivot + std::size(pivot), reset,
                       /*flush=*/true, &status);
        reset = false;
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        const std::size_t used = static_cast<std::size_t>(target - out.data());
        out.resize(out.size() * 2);
        target = out.data() + used;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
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
// the text. Both markers must be ASCII.
template <typename Visit>
void ForEachTextBetween(std::string_view text, std::string_view startMarker,
                        std::string_view endMarker, Visit visit) {
    std::size_t occurrence = text::FindIgnoreCase(text, startMarker, 0);
    while (occurrence != text::npos) {
        const std::size_t pieceStart = occurrence + startMarker.size();
        const std::size_t close = text::FindIgnoreCase(text, endMarker, pieceStart);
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

// The conversion chosen by the first two bytes, if they choose one.
std::optional<AnsiText> DecodeByPrefix(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) return Utf16LeToAnsi(bytes.substr(2));
    if (b0 == 0xFE && b1 == 0xFF) return Utf16BeToAnsi(bytes.substr(2));
    // Not a mark: the UTF-8 form of U+95C0..U+95FF begins with these bytes,
    // and such a page is read as UTF-8 whole, these bytes included.
    if (b0 == 0xE9 && b1 == 0x97) return Utf8ToAnsi(bytes);
    if (b0 == 0xEF && b1 == 0xBB) {
        const std::size_t markLength =
            (bytes.size() >= 3 && static_cast<unsigned char>(bytes[2]) == 0xBF) ? 3 : 2;
        return Utf8ToAnsi(bytes.substr(markLength));
    }
    return std::nullopt;
}

}  // namespace

AnsiText Utf16LeToAnsi(std::string_view bytes) {
    const std::string_view units = Utf16UpToZero(bytes);
    return ConvertCharset(kAnsiCodePage, "UTF-16LE", units, units.size());
}

AnsiText Utf16BeToAnsi(std::string_view bytes) {
    const std::string_view units = Utf16UpToZero(bytes);
    return ConvertCharset(kAnsiCodePage, "UTF-16BE", units, units.size());
}

AnsiText Utf8ToAnsi(std::string_view bytes) {
    // A zero byte decodes to a zero unit and ends the text. No UTF-8
    // sequence yields more code-page bytes than it has, so the input size
    // is enough room.
    const std::string_view data = text::UpToFirstZero(bytes);
    return ConvertCharset(kAnsiCodePage, "UTF-8", data, data.size());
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
    if (std::optional<AnsiText> decoded = DecodeByPrefix(bytes)) return std::move(*decoded);
    const std::string_view raw = text::UpToFirstZero(bytes);
    if (DeclaresUtf8(raw)) return Utf8ToAnsi(bytes);
    return AnsiText(raw);
}

AnsiText DecodeOwnedHtmlBytes(ByteBlock bytes) {
    if (std::optional<AnsiText> decoded = DecodeByPrefix(bytes)) return std::move(*decoded);
    const std::size_t rawLength = text::UpToFirstZero(bytes).size();
    if (DeclaresUtf8(std::string_view(bytes).substr(0, rawLength))) return Utf8ToAnsi(bytes);
    bytes.resize(rawLength);
    return bytes;
}

}  // namespace qoril::decode
