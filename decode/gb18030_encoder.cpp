#include "decode/gb18030_encoder.h"

#include <iterator>

#include "decode/icu_convert.h"
#include "decode/utf8_text.h"

namespace qoril::decode {

struct Gb18030Encoder::State {
    ConverterPtr from = OpenDecoder("UTF-8");
    ConverterPtr to = OpenEncoder("gb18030");
    // ICU's pivot between the two converters must outlive each call.
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool reset = true;
    char out[kPieceBytes];
};

Gb18030Encoder::Gb18030Encoder() : state_(std::make_unique<State>()) {}

Gb18030Encoder::~Gb18030Encoder() = default;

void Gb18030Encoder::Convert(std::string_view utf8, bool flush, const text::TextSink& sink) {
    State& s = *state_;
    if (!s.from || !s.to) return;
    // ICU wants a real pointer even for no input.
    static const char kNothing = 0;
    if (utf8.empty()) utf8 = std::string_view(&kNothing, 0);
    const char* source = utf8.data();
    const char* const sourceEnd = source + utf8.size();
    for (;;) {
        char* target = s.out;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_convertEx(s.to.get(), s.from.get(), &target, s.out + sizeof s.out, &source, sourceEnd,
                       s.pivot, &s.pivotSource, &s.pivotTarget, s.pivot + std::size(s.pivot),
                       s.reset, flush, &status);
        s.reset = false;
        if (target > s.out) sink(std::string_view(s.out, static_cast<std::size_t>(target - s.out)));
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
    }
    if (flush) {
        s.reset = true;
        s.pivotSource = s.pivotTarget = s.pivot;
    }
}

void Gb18030Encoder::Feed(std::string_view utf8, const text::TextSink& sink) {
    if (!utf8.empty()) Convert(utf8, false, sink);
}

void Gb18030Encoder::Finish(const text::TextSink& sink) {
    Convert({}, true, sink);
}

std::string Utf8ToGb18030(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    Gb18030Encoder encoder;
    const text::TextSink sink = [&](std::string_view piece) { out.append(piece); };
    encoder.Feed(utf8, sink);
    encoder.Finish(sink);
    return out;
}

}  // namespace qoril::decode
