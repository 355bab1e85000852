#include "decode/page_encoding.h"

#include "decode/content_type.h"
#include "decode/prescan.h"
#include "decode/utf8_text.h"
#include "text/ansi_text.h"

namespace qoril::decode {

PageEncoding DetectEncoding(std::string_view bytes, std::string_view contentType) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return {Encoding::kUtf8, 3};
    if (bytes.starts_with("\xFF\xFE")) return {Encoding::kUtf16Le, 2};
    if (bytes.starts_with("\xFE\xFF")) return {Encoding::kUtf16Be, 2};
    if (!contentType.empty()) {
        if (const auto charset = CharsetParameter(contentType)) {
            if (const auto encoding = EncodingForLabel(*charset)) return {*encoding};
        }
    }
    if (const auto declared = PrescanForEncoding(bytes)) return {*declared};
    // A page cut off in the middle of a character is not well-formed: GBK
    // text often looks like such a cut-off UTF-8 sequence at its end.
    const std::string_view text = text::UpToFirstZero(bytes);
    bool nonAscii = false;
    const std::size_t valid = ValidUtf8Prefix(text, &nonAscii);
    if (valid == text.size() && nonAscii) return {Encoding::kUtf8, 0, valid};
    return {Encoding::kGbk};
}

}  // namespace qoril::decode
