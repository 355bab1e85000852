#include "decode/utf8_text.h"

#include "decode/icu_convert.h"
#include "decode/utf8_check.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace qoril::decode {

namespace {

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Runs of at least this many well-formed bytes go to the sink as views of
// the input; shorter ones are copied into the current piece.
constexpr std::size_t kViewRunBytes = 4096;

constexpr bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Position of the first byte at or after `pos` that is not ASCII, eight at
// a time.
std::size_t SkipAscii(const unsigned char* data, std::size_t pos, std::size_t size) {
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

// Collects short texts into pieces of up to kPieceBytes; long runs of the
// input skip the copy.
class PieceWriter {
  public:
    explicit PieceWriter(const text::TextSink& sink) : sink_(sink) { piece_.reserve(kPieceBytes); }

    void Copy(std::string_view text) {
        if (piece_.size() + text.size() > kPieceBytes) Flush();
        piece_.append(text);
    }

    // `run` is well-formed UTF-8.
    void Run(std::string_view run) {
        if (run.size() < kViewRunBytes) {
            Copy(run);
            return;
        }
        Flush();
        while (run.size() > kPieceBytes) {
            std::size_t cut = kPieceBytes;
            while (IsContinuation(static_cast<unsigned char>(run[cut])))
                --cut;
            sink_(run.substr(0, cut));
            run.remove_prefix(cut);
        }
        sink_(run);
    }

    void Flush() {
        if (piece_.empty()) return;
        sink_(piece_);
        piece_.clear();
    }

  private:
    const text::TextSink& sink_;
    std::string piece_;
};

// Walks well-formed characters from `pos` and stops at the first malformed
// one or at the end; returns where it stopped. Two- and three-byte
// characters whose second byte may be any continuation byte (all but those
// led by E0 and ED) are checked here; the rest by ICU.
std::size_t WalkWellFormed(const unsigned char* data, std::size_t pos, std::size_t size,
                           bool* sawNonAscii) {
    while (pos < size) {
        pos = SkipAscii(data, pos, size);
        if (pos >= size) break;
        *sawNonAscii = true;
        while (pos < size && data[pos] >= 0x80) {
            const unsigned char lead = data[pos];
            if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && pos + 2 < size &&
                IsContinuation(data[pos + 1]) && IsContinuation(data[pos + 2])) {
                pos += 3;
                continue;
            }
            if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < size && IsContinuation(data[pos + 1])) {
                pos += 2;
                continue;
            }
            auto next = static_cast<std::int64_t>(pos);
            UChar32 c;
            U8_NEXT(data, next, static_cast<std::int64_t>(size), c);
            if (c < 0) return pos;
            pos = static_cast<std::size_t>(next);
        }
    }
    return pos;
}

}  // namespace

std::size_t ValidUtf8Prefix(std::string_view bytes, bool* sawNonAscii) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    bool nonAscii = false;
    std::size_t pos = 0;
    // Whole blocks that end where a character ends are checked at once; the
    // first block with a fault is walked below to find where it lies.
    constexpr std::size_t kBlock = 1 << 16;
    while (size - pos > kBlock) {
        std::size_t end = pos + kBlock;
        for (int back = 0; back < 3 && IsContinuation(data[end]); ++back)
            --end;
        bool blockNonAscii = false;
        if (!IsWellFormedUtf8(data + pos, end - pos, &blockNonAscii)) break;
        nonAscii = nonAscii || blockNonAscii;
        pos = end;
    }
    if (size - pos <= kBlock && pos < size) {
        bool blockNonAscii = false;
        if (IsWellFormedUtf8(data + pos, size - pos, &blockNonAscii)) {
            if (sawNonAscii) *sawNonAscii = nonAscii || blockNonAscii;
            return size;
        }
    }
    pos = WalkWellFormed(data, pos, size, &nonAscii);
    if (sawNonAscii) *sawNonAscii = nonAscii;
    return pos;
}

void WriteUtf8Text(std::string_view bytes, std::size_t knownValid, const text::TextSink& sink) {
    // After a malformed sequence the next one is likely near (a page in
    // another encoding): the bytes that follow are read a character at a
    // time, each malformed sequence replaced on the way, and only a long
    // well-formed stretch goes back to the block check, which reads a whole
    // block before it answers.
    constexpr std::size_t kWalkBytes = 4096;
    PieceWriter writer(sink);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t runStart = 0;
    std::size_t pos = knownValid;
    while (pos < size) {
        pos += ValidUtf8Prefix(bytes.substr(pos), nullptr);
        std::size_t wellFormedFrom = pos;
        while (pos < size && pos - wellFormedFrom < kWalkBytes) {
            const unsigned char lead = data[pos];
            if (lead < 0x80) {
                pos = SkipAscii(data, pos, size);
                continue;
            }
            std::size_t next = pos + 1;
            if (lead >= 0xC2 && lead <= 0xF4) {
                if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && pos + 2 < size &&
                    IsContinuation(data[pos + 1]) && IsContinuation(data[pos + 2])) {
                    pos += 3;
                    continue;
                }
                if (lead <= 0xDF && pos + 1 < size && IsContinuation(data[pos + 1])) {
                    pos += 2;
                    continue;
                }
                auto after = static_cast<std::int64_t>(pos);
                UChar32 c;
                U8_NEXT(data, after, static_cast<std::int64_t>(size), c);
                next = static_cast<std::size_t>(after);
                if (c >= 0) {
                    pos = next;
                    continue;
                }
            }
            // A malformed sequence (a byte that starts no character is one
            // by itself): one U+FFFD for the maximal subpart that starts here.
            if (pos > runStart) writer.Run(bytes.substr(runStart, pos - runStart));
            writer.Copy(kReplacementUtf8);
            runStart = next;
            wellFormedFrom = next;
            pos = next;
        }
    }
    if (runStart < size) writer.Run(bytes.substr(runStart));
    writer.Flush();
}

void Utf8TextWriter::Feed(std::string_view bytes) {
    const auto consumed = [this](std::size_t count) {
        knownValid_ -= std::min(knownValid_, count);
    };
    // A character begun in the last piece: it is settled with the first
    // bytes of this one, a maximal subpart at a time, exactly as the joined
    // text would be read.
    while (carried_ > 0 && !bytes.empty()) {
        unsigned char joined[8];
        std::memcpy(joined, carry_, carried_);
        const std::size_t taken = std::min<std::size_t>(bytes.size(), 4);
        std::memcpy(joined + carried_, bytes.data(), taken);
        const std::size_t size = carried_ + taken;
        const char* const joinedChars = reinterpret_cast<const char*>(joined);
        if (IncompleteUtf8Tail(joinedChars, size) == size) {
            // Still cut short: this piece was too short to end it.
            std::memcpy(carry_, joined, size);
            carried_ = size;
            consumed(taken);
            return;
        }
        std::int64_t next = 0;
        UChar32 c;
        U8_NEXT(joined, next, static_cast<std::int64_t>(size), c);
        const auto length = static_cast<std::size_t>(next);
        sink_(c < 0 ? kReplacementUtf8 : std::string_view(joinedChars, length));
        if (length <= carried_) {
            // A malformed start that ended inside the carried bytes.
            std::memmove(carry_, carry_ + length, carried_ - length);
            carried_ -= length;
        } else {
            bytes.remove_prefix(length - carried_);
            consumed(length - carried_);
            carried_ = 0;
        }
    }
    if (bytes.empty()) return;
    const std::size_t tail = IncompleteUtf8Tail(bytes.data(), bytes.size());
    const std::string_view whole = bytes.substr(0, bytes.size() - tail);
    WriteUtf8Text(whole, std::min(knownValid_, whole.size()), sink_);
    consumed(whole.size());
    std::memcpy(carry_, bytes.data() + whole.size(), tail);
    carried_ = tail;
}

void Utf8TextWriter::Finish() {
    if (carried_ > 0) WriteUtf8Text(std::string_view(carry_, carried_), 0, sink_);
    carried_ = 0;
}

}  // namespace qoril::decode
