#include "decode/east_asian_to_utf8.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "decode/icu_convert.h"
#include "decode/utf8_to_gbk.h"

namespace qoril::decode {

// One step of the machine: bits 0-7 the length of its UTF-8 (kLong: too
// long to fit, kept in `longs`), bits 8-11 the bytes it takes (0: the
// sequence goes on, and a pair's entry holds the index of its row of third
// bytes), bits 12-15 how many of its characters code page 936 lacks (in a
// table that gives code page 936), bits 16-63 up to six bytes of UTF-8 (or
// the index).
using Entry = std::uint64_t;

struct EastAsianTable {
    Encoding encoding;
    std::array<Entry, 256> single{};
    std::array<bool, 256> plain{};  // ASCII that stands for itself
    std::vector<Entry> pairs = std::vector<Entry>(std::size_t{1} << 16);  // byte * 256 + next
    std::vector<Entry> triples;                                           // row * 256 + third
    std::vector<std::string> longs;
    bool gbk = false;  // the steps give code page 936, not UTF-8
};

namespace {

constexpr Entry kLong = 0xFF;
constexpr std::size_t kEntryBytes = 6;

constexpr unsigned Length(Entry entry) {
    return static_cast<unsigned>(entry & 0xFF);
}
constexpr unsigned Taken(Entry entry) {
    return static_cast<unsigned>((entry >> 8) & 0x0F);
}
constexpr unsigned UnwritableIn(Entry entry) {
    return static_cast<unsigned>((entry >> 12) & 0x0F);
}
constexpr std::size_t Payload(Entry entry) {
    return static_cast<std::size_t>(entry >> 16);
}

// A step that takes `taken` bytes and gives `text`.
Entry Packed(EastAsianTable& table, std::size_t taken, std::string text) {
    Entry entry = static_cast<Entry>(taken) << 8;
    if (text.size() > kEntryBytes) {
        entry |= kLong | (static_cast<Entry>(table.longs.size()) << 16);
        table.longs.push_back(std::move(text));
        return entry;
    }
    entry |= text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        entry |= static_cast<Entry>(static_cast<unsigned char>(text[i])) << (16 + 8 * i);
    return entry;
}

// The text of a step.
std::string TextOf(const EastAsianTable& table, Entry entry) {
    if (Length(entry) == kLong) return table.longs[Payload(entry)];
    std::string text;
    for (unsigned i = 0; i < Length(entry); ++i)
        text += static_cast<char>((entry >> (16 + 8 * i)) & 0xFF);
    return text;
}

// What ICU makes of a few bytes on their own: the UTF-16 and, for each
// unit, where in the bytes its sequence began.
struct Probe {
    std::vector<UChar> units;
    std::vector<std::int32_t> offsets;
};

Probe Ask(UConverter* from, const unsigned char* bytes, std::size_t size, bool flush) {
    ucnv_resetToUnicode(from);
    std::array<UChar, 32> units;
    std::array<std::int32_t, 32> offsets;
    UChar* target = units.data();
    const char* source = reinterpret_cast<const char*>(bytes);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(from, &target, units.data() + units.size(), &source, source + size,
                   offsets.data(), flush, &status);
    Probe probe;
    if (U_FAILURE(status)) return probe;
    const auto length = static_cast<std::size_t>(target - units.data());
    probe.units.assign(units.data(), units.data() + length);
    probe.offsets.assign(offsets.data(), offsets.data() + length);
    return probe;
}

// The step that begins a text of `size` bytes, as ICU reads it to the end:
// the units of the first sequence (those at offset 0) and, as taken, where
// the next sequence begins. False when ICU answered what no step can be
// (nothing at offset 0, or a lone surrogate).
bool StepOf(const Probe& probe, std::size_t size, EastAsianTable& table, Entry& entry) {
    std::size_t units = 0;
    while (units < probe.units.size() && probe.offsets[units] == 0)
        ++units;
    if (units == 0) return false;
    const std::size_t taken =
        units < probe.units.size() ? static_cast<std::size_t>(probe.offsets[units]) : size;
    if (taken == 0 || taken > size) return false;
    std::string utf8;
    for (std::size_t i = 0; i < units;) {
        UChar32 c = 0;
        U16_NEXT(probe.units.data(), i, units, c);
        if (U_IS_SURROGATE(c)) return false;
        char bytes[4];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        utf8.append(bytes, static_cast<std::size_t>(length));
    }
    entry = Packed(table, taken, std::move(utf8));
    return true;
}

// Asks ICU about every byte, every pair after a lead and every triple after
// a pair that goes on. Null when ICU lacks the converter or answers what
// the machine cannot follow (a four-byte sequence, a zero byte taken as a
// trail byte): ICU's decoder then does the work itself.
std::unique_ptr<EastAsianTable> Build(Encoding encoding) {
    ConverterPtr from = OpenPageDecoder(encoding);
    if (!from) return nullptr;
    auto table = std::make_unique<EastAsianTable>();
    table->encoding = encoding;
    for (unsigned lead = 0; lead < 256; ++lead) {
        const unsigned char one[1] = {static_cast<unsigned char>(lead)};
        // A lead: ICU holds it, waiting for the next byte.
        if (Ask(from.get(), one, 1, false).units.empty()) continue;
        if (!StepOf(Ask(from.get(), one, 1, true), 1, *table, table->single[lead])) return nullptr;
        if (Taken(table->single[lead]) != 1) return nullptr;
    }
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (Taken(table->single[lead]) != 0) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const unsigned char two[2] = {static_cast<unsigned char>(lead),
                                          static_cast<unsigned char>(trail)};
            Entry& pair = table->pairs[(lead << 8) | trail];
            if (!Ask(from.get(), two, 2, false).units.empty()) {
                if (!StepOf(Ask(from.get(), two, 2, true), 2, *table, pair)) return nullptr;
                if (trail == 0 && Taken(pair) != 1) return nullptr;
                continue;
            }
            // The pair goes on: a row of third bytes.
            if (trail == 0) return nullptr;
            const std::size_t row = table->triples.size() / 256;
            pair = static_cast<Entry>(row) << 16;
            table->triples.resize(table->triples.size() + 256);
            for (unsigned third = 0; third < 256; ++third) {
                const unsigned char three[3] = {two[0], two[1], static_cast<unsigned char>(third)};
                if (Ask(from.get(), three, 3, false).units.empty()) return nullptr;
                Entry& triple = table->triples[row * 256 + third];
                if (!StepOf(Ask(from.get(), three, 3, true), 3, *table, triple)) return nullptr;
                if (third == 0 && Taken(triple) > 2) return nullptr;
            }
        }
    }
    // A byte that leads nothing is its own step whatever follows: its row
    // of pairs repeats it, so the decoding loop reads every step from the
    // pairs without first asking whether a byte is a lead (a guess that
    // fails half the time on random bytes).
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (Taken(table->single[byte]) == 0) continue;
        std::fill_n(table->pairs.begin() + (byte << 8), 256, table->single[byte]);
    }
    return table;
}

// The same machine giving code page 936: each step's UTF-8 through
// Utf8ToGbk (which encodes each character on its own, as ICU's encoder
// does), one encoder for all with a line feed after each, which also
// counts the characters of each step the code page lacks. The text is what
// the UTF-8 table's text gives through Utf8ToGbk, without that second pass
// over every character of the page.
std::unique_ptr<EastAsianTable> IntoGbk(const EastAsianTable& utf8) {
    auto table = std::make_unique<EastAsianTable>(utf8);
    table->gbk = true;
    table->longs.clear();
    std::vector<Entry*> entries;
    std::vector<std::uint64_t> unwritable;
    std::string gbk;
    const text::TextSink sink = [&gbk](std::string_view piece) { gbk.append(piece); };
    Utf8ToGbk encoder(sink);
    const auto add = [&](Entry& entry) {
        if (Taken(entry) == 0) return;
        const std::uint64_t before = encoder.Unwritable();
        encoder.Feed(TextOf(utf8, entry) + '\n');
        unwritable.push_back(encoder.Unwritable() - before);
        entries.push_back(&entry);
    };
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (!table->plain[byte]) add(table->single[byte]);
    }
    const auto leads = [&table](unsigned byte) { return Taken(table->single[byte]) == 0; };
    for (unsigned byte = 0; byte < 256; ++byte) {
        for (unsigned next = 0; leads(byte) && next < 256; ++next)
            add(table->pairs[(byte << 8) | next]);
    }
    for (Entry& entry : table->triples)
        add(entry);
    encoder.Finish();
    // No GBK character holds the byte 0x0A.
    std::size_t at = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry* const entry = entries[i];
        const std::size_t end = gbk.find('\n', at);
        if (end == std::string::npos || unwritable[i] > 0x0F) return nullptr;
        *entry = Packed(*table, Taken(*entry), gbk.substr(at, end - at)) | unwritable[i] << 12;
        at = end + 1;
    }
    if (at != gbk.size()) return nullptr;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (!leads(byte)) std::fill_n(table->pairs.begin() + (byte << 8), 256, table->single[byte]);
    }
    return table;
}

constexpr std::size_t kOutBytes = std::size_t{1} << 16;
// Runs of ASCII this long go to the sink as views of the page.
constexpr std::size_t kViewRunBytes = 1024;

}  // namespace

const EastAsianTable* EastAsianTableFor(Encoding encoding, bool intoGbk) {
    const auto make = [](Encoding e) {
        std::unique_ptr<EastAsianTable> table = Build(e);
        // Runs of these are copied as they are. Not all ASCII is: ICU's
        // Shift_JIS swaps the control characters 0x1A, 0x1C and 0x7F.
        for (unsigned byte = 0; table && byte < 0x80; ++byte) {
            const Entry entry = table->single[byte];
            table->plain[byte] = Taken(entry) == 1 && Length(entry) == 1 && Payload(entry) == byte;
        }
        // Where the first zero character lies is read off the zero bytes.
        if (table && !table->plain[0]) table.reset();
        return table;
    };
    // The tables of an encoding: into UTF-8, and into code page 936.
    using Tables = std::pair<std::unique_ptr<EastAsianTable>, std::unique_ptr<EastAsianTable>>;
    const auto both = [&make](Encoding e) {
        Tables tables;
        tables.first = make(e);
        if (tables.first) tables.second = IntoGbk(*tables.first);
        return tables;
    };
    const auto pick = [intoGbk](const Tables& tables) {
        return intoGbk ? tables.second.get() : tables.first.get();
    };
    switch (encoding) {
        case Encoding::kBig5: {
            static const Tables tables = both(encoding);
            return pick(tables);
        }
        case Encoding::kEucKr: {
            static const Tables tables = both(encoding);
            return pick(tables);
        }
        case Encoding::kShiftJis: {
            static const Tables tables = both(encoding);
            return pick(tables);
        }
        case Encoding::kEucJp: {
            static const Tables tables = both(encoding);
            return pick(tables);
        }
        default:
            return nullptr;
    }
}

EastAsianToUtf8::EastAsianToUtf8(const EastAsianTable& table, const text::TextSink& sink)
    : table_(table), sink_(sink), out_(new char[kOutBytes + 8]) {}

EastAsianToUtf8::~EastAsianToUtf8() = default;

void EastAsianToUtf8::Flush() {
    if (used_ == 0) return;
    sink_(std::string_view(out_.get(), used_));
    used_ = 0;
}

std::size_t EastAsianToUtf8::Run(const unsigned char* data, std::size_t size, std::size_t limit,
                                 std::string_view view) {
    const EastAsianTable& table = table_;
    std::size_t pos = 0;
    while (pos < limit) {
        const unsigned byte = data[pos];
        if (table.plain[byte]) {
            std::size_t end = pos + 1;
            while (end < size && table.plain[data[end]])
                ++end;
            const std::size_t run = end - pos;
            if (run >= kViewRunBytes && !view.empty()) {
                Flush();
                sink_(view.substr(pos, run));
            } else {
                if (used_ + run > kOutBytes) Flush();
                std::memcpy(out_.get() + used_, data + pos, run);
                used_ += run;
            }
            pos = end;
            continue;
        }
        Entry entry;
        if (pos + 1 < size) {
            entry = table.pairs[(byte << 8) | data[pos + 1]];
            if (Taken(entry) == 0) {
                if (pos + 2 >= size) return pos;
                entry = table.triples[Payload(entry) * 256 + data[pos + 2]];
            }
        } else {
            entry = table.single[byte];
            if (Taken(entry) == 0) return pos;
        }
        if (used_ > kOutBytes - 8) Flush();
        unwritable_ += UnwritableIn(entry);
        if (Length(entry) == kLong) {
            const std::string& utf8 = table.longs[Payload(entry)];
            if (used_ + utf8.size() > kOutBytes) Flush();
            std::memcpy(out_.get() + used_, utf8.data(), utf8.size());
            used_ += utf8.size();
        } else {
            // Eight bytes stored, the length kept.
            const std::uint64_t bytes = entry >> 16;
            std::memcpy(out_.get() + used_, &bytes, sizeof bytes);
            used_ += Length(entry);
        }
        pos += Taken(entry);
    }
    return pos;
}

void EastAsianToUtf8::Feed(std::string_view bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t pos = 0;
    if (heldBytes_ > 0) {
        // The held sequence with the first bytes of this piece: no
        // sequence is longer than three bytes.
        unsigned char joined[5];
        const std::size_t held = heldBytes_;
        const std::size_t added = std::min<std::size_t>(bytes.size(), 3);
        std::memcpy(joined, held_, held);
        std::memcpy(joined + held, data, added);
        const std::size_t reached = Run(joined, held + added, held, {});
        if (reached < held) {
            // Still cut short: the piece was shorter than the sequence.
            heldBytes_ = held + added - reached;
            std::memmove(held_, joined + reached, heldBytes_);
            return;
        }
        heldBytes_ = 0;
        pos = reached - held;
    }
    if (pos >= bytes.size()) return;
    const std::size_t rest = bytes.size() - pos;
    const std::size_t reached = pos + Run(data + pos, rest, rest, bytes.substr(pos));
    heldBytes_ = bytes.size() - reached;
    std::memcpy(held_, data + reached, heldBytes_);
}

void EastAsianToUtf8::Finish() {
    if (heldBytes_ > 0) {
        // A sequence cut short by the end of the page, as ICU ends a text.
        ConverterPtr from = OpenPageDecoder(table_.encoding);
        Probe probe;
        if (from) probe = Ask(from.get(), held_, heldBytes_, true);
        heldBytes_ = 0;
        std::string utf8;
        for (std::size_t i = 0; i < probe.units.size();) {
            UChar32 c = 0;
            U16_NEXT(probe.units.data(), i, probe.units.size(), c);
            char bytes[4];
            std::int32_t length = 0;
            U8_APPEND_UNSAFE(bytes, length, c);
            utf8.append(bytes, static_cast<std::size_t>(length));
        }
        Flush();
        if (table_.gbk) {
            Utf8ToGbk encoder(sink_);
            encoder.Feed(utf8);
            encoder.Finish();
            unwritable_ += encoder.Unwritable();
        } else if (!utf8.empty()) {
            sink_(utf8);
        }
    }
    Flush();
}

}  // namespace qoril::decode
