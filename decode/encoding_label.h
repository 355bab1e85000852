// The encodings a web page can be in, and the labels that name them: every
// label of the WHATWG Encoding Standard's table, matched after trimming
// ASCII whitespace and without regard to ASCII case.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qoril::decode {

enum class Encoding : std::uint8_t {
    kUtf8,
    kIbm866,
    kIso8859_2,
    kIso8859_3,
    kIso8859_4,
    kIso8859_5,
    kIso8859_6,
    kIso8859_7,
    kIso8859_8,
    kIso8859_8I,
    kIso8859_10,
    kIso8859_13,
    kIso8859_14,
    kIso8859_15,
    kIso8859_16,
    kKoi8R,
    kKoi8U,
    kMacintosh,
    kWindows874,
    kWindows1250,
    kWindows1251,
    kWindows1252,
    kWindows1253,
    kWindows1254,
    kWindows1255,
    kWindows1256,
    kWindows1257,
    kWindows1258,
    kXMacCyrillic,
    kGbk,
    kGb18030,
    kBig5,
    kEucJp,
    kIso2022Jp,
    kShiftJis,
    kEucKr,
    kReplacement,
    kUtf16Be,
    kUtf16Le,
    kXUserDefined,
};

inline constexpr int kEncodingCount = static_cast<int>(Encoding::kXUserDefined) + 1;

// The encoding a label names; nothing for an unknown label.
std::optional<Encoding> EncodingForLabel(std::string_view label);

// The encoding's canonical name ("UTF-8", "GBK", "Big5", "windows-1252"...).
std::string_view EncodingName(Encoding encoding);

// The name of the ICU converter that decodes the encoding, or nullptr for
// the ones decoded here without ICU (UTF-8 on its fast path, x-user-defined,
// ISO-8859-16, which ICU's data lacks, and "replacement").
const char* IcuDecoderName(Encoding encoding);

}  // namespace qoril::decode
