/*
 * Turns the chain's text into the bytes of the chosen output encoding, either whole or piece by
 * piece. TextEncoder picks one path when it is built: UTF-8 text bound for a GBK file is converted
 * here and a character cut at a piece's end is held back; GB18030 goes through its own encoder;
 * anything else is handed to the sink as it came. Feed may be called any number of times, then
 * Finish once to flush what is held.
 */
#include "text_encoding.h"

namespace qoril::sources {

decode::TextForm FormOf(TextEncoding encoding) {
    return encoding == TextEncoding::kGbk ? decode::TextForm::kGbk : decode::TextForm::kUtf8;
}

std::string EncodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::kGb18030) return decode::Utf8ToGb18030(text);
    return std::string(text);
}

TextEncoder::TextEncoder(TextEncoding encoding, text::TextSink sink)
    : TextEncoder(encoding, FormOf(encoding), std::move(sink)) {}

TextEncoder::TextEncoder(TextEncoding encoding, decode::TextForm form, text::TextSink sink)
    : sink_(std::move(sink)) {
    if (encoding == TextEncoding::kGb18030) gb18030_ = std::make_unique<decode::Gb18030Encoder>();
    utf8ToGbk_ = encoding == TextEncoding::kGbk && form == decode::TextForm::kUtf8;
}

void TextEncoder::FeedUtf8ToGbk(std::string_view piece) {
    // Whole characters only: a character cut at the piece's end waits for
    // the rest (at most three bytes are held).
    std::string joined;
    if (!held_.empty()) {
        joined = held_ + std::string(piece);
        held_.clear();
        piece = joined;
    }
    std::size_t end = piece.size();
    std::size_t start = end;
    // Example: a piece ending in E4 B8, two bytes of a three-byte character, stops start one byte
    // back; the lead E4 asks for 3 bytes but only 2 are there, so end drops before E4 and both
    // bytes are held.
    while (start > 0 && end - start < 4 &&
           (static_cast<unsigned char>(piece[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(piece[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > 1 && length > end - (start - 1)) end = start - 1;
    }
    held_.assign(piece.substr(end));
    if (end > 0) {
        const std::string gbk = decode::Utf8ToAnsi(piece.substr(0, end), unwritable_);
        if (!gbk.empty()) sink_(gbk);
    }
}

void TextEncoder::Feed(std::string_view piece) {
    if (utf8ToGbk_) {
        FeedUtf8ToGbk(piece);
    } else if (gb18030_) {
        gb18030_->Feed(piece, sink_);
    } else if (!piece.empty()) {
        sink_(piece);
    }
}

void TextEncoder::Finish() {
    if (gb18030_) gb18030_->Finish(sink_);
    if (utf8ToGbk_ && !held_.empty()) {
        const std::string gbk = decode::Utf8ToAnsi(held_, unwritable_);
        held_.clear();
        if (!gbk.empty()) sink_(gbk);
    }
}

}  // namespace qoril::sources
