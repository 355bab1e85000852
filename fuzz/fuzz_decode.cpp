// Decoding must accept any bytes in either text form and with any header,
// the streamed and whole forms must agree, the UTF-8 form must be
// well-formed, and a zero character may come only of a zero byte.
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decode/decode.h"
#include "decode/icu_convert.h"
#include "decode/page_decoder.h"
#include "decode/prescan.h"

namespace {

bool IsWellFormedUtf8(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto size = static_cast<int64_t>(text.size());
    for (int64_t i = 0; i < size;) {
        UChar32 c;
        U8_NEXT(data, i, size, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qoril::decode::DecodeHtmlBytes;
    using qoril::decode::TextForm;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A first byte below 64 picks a header from the next bytes, up to a
    // line feed.
    std::string_view contentType;
    if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) < 64) {
        const std::size_t end = bytes.find('\n');
        contentType = bytes.substr(1, end == std::string_view::npos ? 0 : end - 1);
        bytes.remove_prefix(end == std::string_view::npos ? 1 : end + 1);
    }

    // A zero character goes on through the decoder, but only a zero byte of
    // the page makes one.
    const bool zeroIn = bytes.find('\0') != std::string_view::npos;
    const auto strayZero = [zeroIn](const std::string& text) {
        return !zeroIn && text.find('\0') != std::string::npos;
    };
    const std::string whole = DecodeHtmlBytes(bytes);
    std::string streamed;
    DecodeHtmlBytes(bytes, [&](std::string_view piece) { streamed.append(piece); });
    if (streamed != whole) std::abort();
    if (strayZero(whole)) std::abort();

    for (const TextForm form : {TextForm::kGbk, TextForm::kUtf8}) {
        const std::string text = DecodeHtmlBytes(bytes, {form, contentType});
        std::string pieces;
        DecodeHtmlBytes(bytes, {form, contentType}, [&](std::string_view piece) {
            if (piece.empty() || piece.size() > 65536) std::abort();
            if (form == TextForm::kUtf8 && !IsWellFormedUtf8(piece)) std::abort();
            pieces.append(piece);
        });
        if (pieces != text || strayZero(text)) std::abort();
    }

    // A page that arrives in pieces of a few bytes (their sizes taken from
    // the page) decodes to the same text. The ASCII before the fuzzed bytes
    // fills the prescan's reach, so that they are decoded piece by piece.
    const std::string page = std::string(qoril::decode::kPrescanMaxBytes, 'a') + std::string(bytes);
    for (const TextForm form : {TextForm::kGbk, TextForm::kUtf8}) {
        const std::string text = DecodeHtmlBytes(page, {form, contentType});
        std::string pieces;
        qoril::decode::PageDecoder decoder({form, contentType},
                                           [&](std::string_view piece) { pieces.append(piece); });
        const std::string_view all = page;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t length = at < qoril::decode::kPrescanMaxBytes
                                           ? qoril::decode::kPrescanMaxBytes
                                           : 1 + static_cast<uint8_t>(all[at]) % 7;
            decoder.Feed(all.substr(at, length));
            at += length;
        }
        decoder.Finish();
        if (pieces != text) std::abort();
    }

    // A GBK page into UTF-8 goes through a table of its own making: the text
    // must be exactly ICU's.
    {
        const std::string fast =
            DecodeHtmlBytes(bytes, {TextForm::kUtf8, "text/html; charset=gbk"});
        std::string icu;
        qoril::decode::ConverterPtr from =
            qoril::decode::OpenPageDecoder(qoril::decode::Encoding::kGbk);
        qoril::decode::ConverterPtr to = qoril::decode::OpenEncoder("UTF-8");
        const std::string_view body = bytes.starts_with("\xEF\xBB\xBF") ||
                                              bytes.starts_with("\xFF\xFE") ||
                                              bytes.starts_with("\xFE\xFF")
                                          ? std::string_view()
                                          : bytes;
        qoril::decode::ConvertStream(to.get(), from.get(), body, true,
                                     [&](std::string_view piece) { icu.append(piece); });
        if (!body.empty() && fast != icu) std::abort();
    }

    // GB18030 takes the UTF-8 text in any two pieces.
    const std::string utf8 = DecodeHtmlBytes(bytes, {TextForm::kUtf8, contentType});
    const std::string gb18030 = qoril::decode::Utf8ToGb18030(utf8);
    std::string split;
    const qoril::text::TextSink sink = [&](std::string_view piece) { split.append(piece); };
    qoril::decode::Gb18030Encoder encoder;
    encoder.Feed(utf8.substr(0, utf8.size() / 3), sink);
    encoder.Feed(utf8.substr(utf8.size() / 3), sink);
    encoder.Finish(sink);
    if (split != gb18030) std::abort();

    const auto sections = qoril::decode::TextsBetween(bytes, "<head>", "</head>");
    (void)sections;
    return 0;
}
