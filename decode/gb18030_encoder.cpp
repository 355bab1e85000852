#include "decode/gb18030_encoder.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decode/icu_convert.h"
#include "decode/utf8_text.h"

namespace qoril::decode {

namespace {

// A BMP code point's GB18030 bytes, the first in the top byte: one byte
// below 0x80, four when the second is a digit (0x30-0x39), else two.
using Gb18030Table = std::array<std::uint32_t, 1 << 16>;

std::size_t EntryLength(std::uint32_t entry) {
    if (entry >> 24 < 0x80) return 1;
    const std::uint32_t second = (entry >> 16) & 0xFF;
    return second >= 0x30 && second <= 0x39 ? 4 : 2;
}

// Every BMP code point but the surrogates encoded by ICU at once; the
// offsets tell which bytes came of which code point.
std::unique_ptr<Gb18030Table> BuildTable() {
    auto table = std::make_unique<Gb18030Table>();
    std::vector<UChar> units;
    units.reserve(1 << 16);
    for (unsigned unit = 0; unit < (1u << 16); ++unit) {
        if (!U16_IS_SURROGATE(unit)) units.push_back(static_cast<UChar>(unit));
    }
    ConverterPtr to = OpenEncoder("gb18030");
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
        std::uint32_t entry = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto byte = at + i < end ? static_cast<unsigned char>(bytes[at + i]) : 0u;
            entry |= static_cast<std::uint32_t>(byte) << (24 - 8 * i);
        }
        (*table)[units[static_cast<std::size_t>(offsets[at])]] = entry;
        at = end;
    }
    return table;
}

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

const Gb18030Table& Table() {
    static const std::unique_ptr<Gb18030Table> table = BuildTable();
    return *table;
}

}  // namespace

struct Gb18030Encoder::State {
    State() : encode([this](std::string_view utf8) { Encode(utf8); }), checker(0, encode) {}

    void Encode(std::string_view utf8);
    void Flush() {
        if (used > 0 && sink != nullptr) (*sink)(std::string_view(out, used));
        used = 0;
    }

    const Gb18030Table& table = Table();
    const text::TextSink* sink = nullptr;  // the sink of the call under way
    char out[kPieceBytes];
    std::size_t used = 0;
    text::TextSink encode;  // Encode, as the checker's sink
    Utf8TextWriter checker;
};

void Gb18030Encoder::State::Encode(std::string_view utf8) {
    const auto* data = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    std::size_t pos = 0;
    while (pos < size) {
        if (used + 4 > sizeof out) Flush();
        const unsigned char lead = data[pos];
        if (lead < 0x80) {
            // ASCII as it is: a long run handed on as it stands, a short
            // one copied.
            const std::size_t end = AsciiEnd(data, pos, size);
            if (end - pos >= kViewRunBytes && sink != nullptr) {
                Flush();
                (*sink)(utf8.substr(pos, end - pos));
                pos = end;
                continue;
            }
            const std::size_t taken = std::min(end - pos, sizeof out - used);
            std::memcpy(out + used, data + pos, taken);
            used += taken;
            pos += taken;
            continue;
        }
        std::uint32_t entry;
        if (lead < 0xE0) {
            entry = table[(lead & 0x1Fu) << 6 | (data[pos + 1] & 0x3Fu)];
            pos += 2;
        } else if (lead < 0xF0) {
            entry = table[(lead & 0x0Fu) << 12 | (data[pos + 1] & 0x3Fu) << 6 |
                          (data[pos + 2] & 0x3Fu)];
            pos += 3;
        } else {
            // Beyond the BMP, four bytes counted up from 90 30 81 30: the
            // last and second digits, the third from 0x81 to 0xFE.
            std::uint32_t index = ((lead & 0x07u) << 18 | (data[pos + 1] & 0x3Fu) << 12 |
                                   (data[pos + 2] & 0x3Fu) << 6 | (data[pos + 3] & 0x3Fu)) -
                                  0x10000;
            const std::uint32_t fourth = 0x30 + index % 10;
            index /= 10;
            const std::uint32_t third = 0x81 + index % 126;
            index /= 126;
            const std::uint32_t second = 0x30 + index % 10;
            entry = (0x90 + index / 10) << 24 | second << 16 | third << 8 | fourth;
            pos += 4;
        }
        out[used] = static_cast<char>(entry >> 24);
        out[used + 1] = static_cast<char>(entry >> 16);
        out[used + 2] = static_cast<char>(entry >> 8);
        out[used + 3] = static_cast<char>(entry);
        used += EntryLength(entry);
    }
}

Gb18030Encoder::Gb18030Encoder() : state_(std::make_unique<State>()) {}

Gb18030Encoder::~Gb18030Encoder() = default;

void Gb18030Encoder::Feed(std::string_view utf8, const text::TextSink& sink) {
    state_->sink = &sink;
    state_->checker.Feed(utf8);
    // What the piece held goes on at once, as the sink may differ next
    // time; a piece is written out whole.
    state_->Flush();
    state_->sink = nullptr;
}

void Gb18030Encoder::Finish(const text::TextSink& sink) {
    state_->sink = &sink;
    state_->checker.Finish();
    state_->Flush();
    state_->sink = nullptr;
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
