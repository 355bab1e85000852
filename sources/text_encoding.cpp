#include "text_encoding.h"

namespace qoril::sources {

decode::TextForm FormOf(TextEncoding encoding) {
    return encoding == TextEncoding::kGbk ? decode::TextForm::kGbk : decode::TextForm::kUtf8;
}

std::string EncodeText(std::string_view text, TextEncoding encoding) {
    if (encoding == TextEncoding::kGb18030) return decode::Utf8ToGb18030(text);
    return std::string(text);
}

TextEncoder::TextEncoder(TextEncoding encoding, text::TextSink sink) : sink_(std::move(sink)) {
    if (encoding == TextEncoding::kGb18030) gb18030_ = std::make_unique<decode::Gb18030Encoder>();
}

void TextEncoder::Feed(std::string_view piece) {
    if (gb18030_) {
        gb18030_->Feed(piece, sink_);
    } else if (!piece.empty()) {
        sink_(piece);
    }
}

void TextEncoder::Finish() {
    if (gb18030_) gb18030_->Finish(sink_);
}

}  // namespace qoril::sources
