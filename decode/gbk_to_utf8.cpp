#include "decode/gbk_to_utf8.h"

#include <unicode/ucnv.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "decode/encoding_label.h"

namespace qoril::decode {

namespace {

constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kLastLead = 0xFE;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kLastTrail = 0xFE;
constexpr unsigned kTrails = kLastTrail - kFirstTrail + 1;

// A two-byte character's UTF-8: its length in the low byte (0: not a plain
// two-byte character), its bytes above.
using Entry = std::uint32_t;

// Indexed by lead byte * 256 + trail byte; zero for every other pair.
struct PairTable {
    std::array<Entry, 1 << 16> entries{};
    Entry Find(unsigned lead, unsigned trail) const { return entries[(lead << 8) | trail]; }
};

// Every pair decoded by ICU at once, each followed by a line feed: a pair
// that comes out as one character other than U+FFFD, followed by the line
// feed, is a plain two-byte character.
std::unique_ptr<PairTable> BuildTable() {
    auto table = std::make_unique<PairTable>();
    constexpr std::size_t kPairs = (kLastLead - kFirstLead + 1) * kTrails;
    std::string pairs;
    pairs.reserve(kPairs * 3);
    for (unsigned lead = kFirstLead; lead <= kLastLead; ++lead) {
        for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail) {
            pairs += static_cast<char>(lead);
            pairs += static_cast<char>(trail);
            pairs += '\n';
        }
    }
    ConverterPtr from = OpenPageDecoder(Encoding::kGb18030);
    if (!from) return table;
    std::vector<UChar> utf16(pairs.size() + 16);
    std::vector<int32_t> offsets(utf16.size());
    UChar* target = utf16.data();
    const char* source = pairs.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(from.get(), &target, utf16.data() + utf16.size(), &source,
                   pairs.data() + pairs.size(), offsets.data(), true, &status);
    if (U_FAILURE(status)) return table;
    const auto length = static_cast<std::size_t>(target - utf16.data());
    std::size_t at = 0;
    for (std::size_t index = 0; index < kPairs; ++index) {
        // The units that came of pair `index`, up to its line feed.
        const auto start = static_cast<int32_t>(index * 3);
        std::size_t end = at;
        while (end < length && !(utf16[end] == u'\n' && offsets[end] == start + 2))
            ++end;
        if (end >= length) break;
        UChar32 c = -1;
        if (end - at == 1 && !U16_IS_SURROGATE(utf16[at])) {
            c = utf16[at];
        } else if (end - at == 2 && U16_IS_LEAD(utf16[at]) && U16_IS_TRAIL(utf16[at + 1])) {
            c = U16_GET_SUPPLEMENTARY(utf16[at], utf16[at + 1]);
        }
        const bool fromPair = end > at && offsets[at] == start;
        if (c > 0x7F && c != 0xFFFD && fromPair) {
            std::uint8_t bytes[4];
            int32_t size = 0;
            U8_APPEND_UNSAFE(bytes, size, c);
            Entry entry = static_cast<Entry>(size);
            for (int32_t i = 0; i < size && i < 3; ++i)
                entry |= static_cast<Entry>(bytes[i]) << (8 * (i + 1));
            // Four-byte UTF-8 does not fit: those few go through ICU.
            const unsigned lead = kFirstLead + static_cast<unsigned>(index / kTrails);
            const unsigned trail = kFirstTrail + static_cast<unsigned>(index % kTrails);
            if (size <= 3) table->entries[(lead << 8) | trail] = entry;
        }
        at = end + 1;
    }
    return table;
}

const PairTable& Table() {
    static const std::unique_ptr<PairTable> table = BuildTable();
    return *table;
}

// A byte that no GB18030 sequence holds: ASCII other than the digits
// (which are the second and fourth bytes of four-byte sequences) and the
// letters and signs from 0x40 on (second bytes of two-byte ones).
constexpr bool EndsAnySequence(unsigned char byte) {
    return byte < 0x30 || (byte > 0x39 && byte < 0x40);
}

constexpr std::size_t kOutBytes = std::size_t{1} << 16;
// Runs of ASCII this long go to the sink as views of the page.
constexpr std::size_t kViewRunBytes = 1024;

}  // namespace

GbkToUtf8::GbkToUtf8(const text::TextSink& sink)
    : sink_(sink),
      icu_(OpenPageDecoder(Encoding::kGb18030), OpenEncoder("UTF-8"), true, sink),
      table_(&Table()),
      out_(new char[kOutBytes + 4]) {}

GbkToUtf8::~GbkToUtf8() = default;

void GbkToUtf8::Flush() {
    if (used_ == 0) return;
    sink_(std::string_view(out_.get(), used_));
    used_ = 0;
}

void GbkToUtf8::ThroughIcu(std::string_view bytes, bool flush) {
    Flush();
    icu_.Write(bytes, flush);
    inIcu_ = !flush;
}

void GbkToUtf8::Feed(std::string_view bytes) {
    const PairTable& table = *static_cast<const PairTable*>(table_);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t pos = 0;
    // A stretch begun in ICU goes on to the first byte that ends it.
    const auto finishIcuStretch = [&] {
        std::size_t end = pos;
        while (end < size && !EndsAnySequence(data[end]))
            ++end;
        if (end == size) {
            ThroughIcu(bytes.substr(pos), false);
        } else {
            ThroughIcu(bytes.substr(pos, end + 1 - pos), true);
        }
        pos = std::min(size, end + 1);
    };
    // Writes a table entry's UTF-8: four bytes stored, its length kept.
    const auto put = [this](Entry entry) {
        if (used_ > kOutBytes - 4) Flush();
        const std::uint32_t bytes = entry >> 8;
        std::memcpy(out_.get() + used_, &bytes, 4);
        used_ += entry & 0xFF;
    };
    if (hasLead_ && size > 0) {
        hasLead_ = false;
        if (const Entry entry = table.Find(static_cast<unsigned char>(lead_), data[0])) {
            put(entry);
            pos = 1;
        } else {
            ThroughIcu(std::string_view(&lead_, 1), false);
        }
    }
    if (inIcu_) finishIcuStretch();
    while (pos < size) {
        if (data[pos] < 0x80) {
            // ASCII as it is: a long run handed on as it stands.
            std::size_t end = pos + 1;
            while (end < size && data[end] < 0x80)
                ++end;
            const std::size_t run = end - pos;
            if (run >= kViewRunBytes) {
                Flush();
                sink_(bytes.substr(pos, run));
            } else {
                if (used_ + run > kOutBytes) Flush();
                std::memcpy(out_.get() + used_, data + pos, run);
                used_ += run;
            }
            pos = end;
            continue;
        }
        if (pos + 1 < size) {
            if (const Entry entry = table.Find(data[pos], data[pos + 1])) {
                put(entry);
                pos += 2;
                continue;
            }
        } else if (data[pos] >= kFirstLead && data[pos] <= kLastLead) {
            // A lead byte that the next piece may complete.
            lead_ = static_cast<char>(data[pos]);
            hasLead_ = true;
            return;
        }
        finishIcuStretch();
    }
}

void GbkToUtf8::Finish() {
    if (hasLead_) {
        hasLead_ = false;
        ThroughIcu(std::string_view(&lead_, 1), true);
    } else if (inIcu_) {
        ThroughIcu({}, true);
    }
    Flush();
}

}  // namespace qoril::decode
