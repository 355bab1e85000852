#include "decode/utf8_to_gbk.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode/icu_convert.h"

namespace qoril::decode {

namespace {

// A BMP code point's bytes in code page 936: one byte below 0x100, else
// the lead byte above the trail byte (a lead byte is 0x81 or more); or
// kNothing.
using GbkTable = std::array<std::uint16_t, 1 << 16>;

// ICU writes no "?" for a character the code page lacks that is meant to
// be invisible (a soft hyphen, a zero-width space...): it drops it.
constexpr std::uint16_t kNothing = 0xFFFF;

// Every BMP code point but the surrogates encoded by ICU at once; the
// offsets tell which bytes came of which code point. A code point the code
// page lacks comes out as the encoder's "?", or as nothing.
std::unique_ptr<GbkTable> BuildTable() {
    auto table = std::make_unique<GbkTable>();
    table->fill(kNothing);
    std::vector<UChar> units;
    units.reserve(1 << 16);
    for (unsigned unit = 0; unit < (1u << 16); ++unit) {
        if (!U16_IS_SURROGATE(unit)) units.push_back(static_cast<UChar>(unit));
    }
    ConverterPtr to = OpenAnsiEncoder();
    if (!to) return table;
    std::vector<char> bytes(units.size() * 4);
    std::vector<int32_t> offsets(bytes.size());
    char* target = bytes.data();
    const UChar* source = units.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(to.get(), &target, bytes.data() + bytes.size(), &source,
                     units.data() + units.size(), offsets.data(), true, &status);
    if (U_FAILURE(status)) return table;
    const auto length = static_cast<std::size_t>(target - bytes.data());
    for (std::size_t at = 0; at < length;) {
        std::size_t end = at + 1;
        while (end < length && offsets[end] == offsets[at])
            ++end;
        const UChar unit = units[static_cast<std::size_t>(offsets[at])];
        const auto first = static_cast<unsigned char>(bytes[at]);
        if (end - at == 1) {
            (*table)[unit] = first;
        } else if (end - at == 2) {
            (*table)[unit] =
                static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(bytes[at + 1]));
        }
        at = end;
    }
    return table;
}

const GbkTable& Table() {
    static const std::unique_ptr<GbkTable> table = BuildTable();
    return *table;
}

constexpr std::size_t kOutBytes = std::size_t{1} << 16;

// Runs of ASCII this long go to the sink as views of the text.
constexpr std::size_t kViewRunBytes = 1024;

// Where the run of ASCII that starts at `pos` ends, eight bytes at a time.
std::size_t AsciiEnd(const unsigned char* data, std::size_t pos, std::size_t size) {
    while (pos + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + pos, 8);
        if (word & 0x8080808080808080ULL) break;
        pos += 8;
    }
    while (pos < size && data[pos] < 0x80)
        ++pos;
    return pos;
}

}  // namespace

Utf8ToGbk::Utf8ToGbk(const text::TextSink& sink)
    : sink_(sink),
      table_(Table().data()),
      out_(new char[kOutBytes]),
      encode_([this](std::string_view utf8) { Encode(utf8); }),
      checker_(0, encode_) {}

Utf8ToGbk::~Utf8ToGbk() = default;

void Utf8ToGbk::Feed(std::string_view bytes) {
    checker_.Feed(bytes);
}

void Utf8ToGbk::Finish() {
    checker_.Finish();
    Flush();
}

void Utf8ToGbk::Flush() {
    if (used_ == 0) return;
    sink_(std::string_view(out_.get(), used_));
    used_ = 0;
}

void Utf8ToGbk::EncodeBeyondBmp(std::string_view character) {
    const auto* data = reinterpret_cast<const unsigned char*>(character.data());
    const UChar32 c =
        (data[0] & 0x07) << 18 | (data[1] & 0x3F) << 12 | (data[2] & 0x3F) << 6 | (data[3] & 0x3F);
    const UChar units[2] = {U16_LEAD(c), U16_TRAIL(c)};
    if (!beyondBmp_) beyondBmp_ = OpenAnsiEncoder();
    if (!beyondBmp_) return;
    char bytes[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(beyondBmp_.get(), bytes, sizeof bytes, units, 2, &status);
    if (U_FAILURE(status) || length <= 0) return;
    // Nothing in the code page lies beyond the BMP: what is written is "?".
    ++unwritable_;
    if (used_ + static_cast<std::size_t>(length) > kOutBytes) Flush();
    std::memcpy(out_.get() + used_, bytes, static_cast<std::size_t>(length));
    used_ += static_cast<std::size_t>(length);
}

void Utf8ToGbk::Encode(std::string_view utf8) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    char* const out = out_.get();
    std::size_t pos = 0;
    while (pos < size) {
        if (used_ + 2 > kOutBytes) Flush();
        const unsigned char lead = data[pos];
        if (lead < 0x80) {
            // ASCII as it is: a long run handed on as it stands, a short
            // one copied.
            const std::size_t end = AsciiEnd(data, pos, size);
            if (end - pos >= kViewRunBytes) {
                Flush();
                sink_(utf8.substr(pos, end - pos));
                pos = end;
                continue;
            }
            const std::size_t taken = std::min(end - pos, kOutBytes - used_);
            std::memcpy(out + used_, data + pos, taken);
            used_ += taken;
            pos += taken;
            continue;
        }
        unsigned codePoint;
        if (lead < 0xE0) {
            codePoint = (lead & 0x1Fu) << 6 | (data[pos + 1] & 0x3Fu);
            pos += 2;
        } else if (lead < 0xF0) {
            codePoint =
                (lead & 0x0Fu) << 12 | (data[pos + 1] & 0x3Fu) << 6 | (data[pos + 2] & 0x3Fu);
            pos += 3;
        } else {
            // Beyond the BMP none is in the code page, and ICU says which
            // of them it drops (they are rare: not worth a table).
            EncodeBeyondBmp(std::string_view(utf8.data() + pos, 4));
            pos += 4;
            continue;
        }
        const std::uint16_t entry = table_[codePoint];
        // The code page's "?" stands for a character it lacks unless the
        // character was "?" itself (ASCII, not here) or U+FFFD.
        if (entry == '?' && codePoint != 0xFFFD) ++unwritable_;
        if (entry == kNothing) continue;
        if (entry < 0x100) {
            out[used_++] = static_cast<char>(entry);
        } else {
            out[used_++] = static_cast<char>(entry >> 8);
            out[used_++] = static_cast<char>(entry & 0xFF);
        }
    }
}

}  // namespace qoril::decode
