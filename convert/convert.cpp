#include "convert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "text/ansi_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qoril::convert {

namespace {

constexpr bool IsSpace(unsigned char c) {
    // The white-space class of the chain: space, tab, LF, VT, FF, CR. The
    // no-break space (0xA0) and the ideographic space (A1 A1) are not in it.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// ASCII letter test without regard to case: `lower` must be a small letter.
constexpr bool IsLetter(char c, char lower) {
    return (static_cast<unsigned char>(c) | 0x20) == lower;
}

bool EqualsIgnoreCase(const char* p, std::string_view lowerLiteral) {
    for (std::size_t i = 0; i < lowerLiteral.size(); ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lowerLiteral[i]) return false;
    }
    return true;
}

bool StartsWith(const char* p, const char* end, std::string_view literal) {
    return static_cast<std::size_t>(end - p) >= literal.size() &&
           std::memcmp(p, literal.data(), literal.size()) == 0;
}

const char* FindByte(const char* p, const char* end, char c) {
    if (p >= end) return end;
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

// First occurrence at or after `p` of `lowerNeedle` (which starts with '<'
// and holds only characters whose case folding is `| 0x20`) with ASCII
// letters matched in any case; `end` when there is none. The SIMD filter
// looks at the first three bytes at once, so ordinary tags ("<span", "<a")
// are skipped without a look at each one.
const char* FindTagIgnoreCase(const char* p, const char* end, std::string_view lowerNeedle) {
    const std::size_t n = lowerNeedle.size();
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i fold = _mm_set1_epi8(0x20);
    const __m128i c1 = _mm_set1_epi8(lowerNeedle[1]);
    const __m128i c2 = _mm_set1_epi8(lowerNeedle[2]);
    while (end - p >= 18) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
        const __m128i hit = _mm_and_si128(
            _mm_cmpeq_epi8(v0, lt), _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(v1, fold), c1),
                                                  _mm_cmpeq_epi8(_mm_or_si128(v2, fold), c2)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        while (mask != 0) {
            const char* candidate = p + __builtin_ctz(mask);
            if (static_cast<std::size_t>(end - candidate) >= n &&
                EqualsIgnoreCase(candidate, lowerNeedle)) {
                return candidate;
            }
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; static_cast<std::size_t>(end - p) >= n; ++p) {
        if (*p == '<' && EqualsIgnoreCase(p, lowerNeedle)) return p;
    }
    return end;
}

// Rules 1 and 2 remove whole blocks. For both, a failed match at one start
// means every later start fails too (the later start's end marker would lie
// after this one's), so the scan ends at the first failure: no rescanning of
// the rest of the slice for each further start marker.
//
// Each returns the text after the rule: `in` itself when nothing matched,
// otherwise a view of `buffer`.
std::string_view RemoveHeadBlocks(std::string_view in, std::string& buffer) {
    const char* p = in.data();
    const char* const end = p + in.size();
    bool removed = false;
    for (;;) {
        const char* start = FindTagIgnoreCase(p, end, "<head>");
        if (start == end) break;
        const char* close = FindTagIgnoreCase(start + 6, end, "</head>");
        if (close == end) break;
        if (!removed) buffer.clear();
        removed = true;
        buffer.append(p, start);
        p = close + 7;
    }
    if (!removed) return in;
    buffer.append(p, end);
    return buffer;
}

std::string_view RemoveScriptBlocks(std::string_view in, std::string& buffer) {
    const char* p = in.data();
    const char* const end = p + in.size();
    bool removed = false;
    for (;;) {
        const char* start = FindTagIgnoreCase(p, end, "<script");
        if (start == end) break;
        // `[^>]*?>` can only stop at the first '>' after the name.
        const char* gt = FindByte(start + 7, end, '>');
        if (gt == end) break;
        const char* close = FindTagIgnoreCase(gt + 1, end, "</script>");
        if (close == end) break;
        if (!removed) buffer.clear();
        removed = true;
        buffer.append(p, start);
        p = close + 9;
    }
    if (!removed) return in;
    buffer.append(p, end);
    return buffer;
}

// Length of "<br>" or "<br/>" (any case) at p, or 0.
std::size_t BreakTagLength(const char* p, const char* end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (left < 4 || p[0] != '<' || !IsLetter(p[1], 'b') || !IsLetter(p[2], 'r')) return 0;
    if (p[3] == '>') return 4;
    if (left >= 5 && p[3] == '/' && p[4] == '>') return 5;
    return 0;
}

bool IsParagraphEnd(const char* p, const char* end) {
    return end - p >= 4 && p[0] == '<' && p[1] == '/' && IsLetter(p[2], 'p') && p[3] == '>';
}

// Copies `length` bytes. Short copies, the common case between two tags,
// move one 16-byte block when the source has that many bytes left; the
// destination buffers keep kSlack spare bytes for the overshoot.
constexpr std::size_t kSlack = 64;

inline char* CopyBytes(char* out, const char* from, std::size_t length, const char* inEnd) {
#if defined(__SSE2__)
    if (length <= 16 && inEnd - from >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        return out + length;
    }
#endif
    std::memcpy(out, from, length);
    return out + length;
}

// Bit i set where byte i of a 64-byte block equals `a` (first) or `b`
// (second).
struct BlockMasks {
    std::uint64_t first;
    std::uint64_t second;
};

BlockMasks MasksOf64(const char* p, char a, char b) {
    BlockMasks masks{0, 0};
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        masks.first |= static_cast<std::uint64_t>(
                           static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va))))
                       << (16 * k);
        masks.second |= static_cast<std::uint64_t>(
                            static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vb))))
                        << (16 * k);
    }
#else
    for (int i = 0; i < 64; ++i) {
        masks.first |= static_cast<std::uint64_t>(p[i] == a) << i;
        masks.second |= static_cast<std::uint64_t>(p[i] == b) << i;
    }
#endif
    return masks;
}

// Masks of the block at p, of which `available` bytes belong to the text;
// bytes past the text count as neither (`a` and `b` are never zero).
BlockMasks MasksOfBlock(const char* p, std::size_t available, char a, char b) {
    if (available >= 64) return MasksOf64(p, a, b);
    char padded[64] = {};
    std::memcpy(padded, p, available);
    return MasksOf64(padded, a, b);
}

// Bits of `mask` at or after `cursor`, for the block that starts at `base`
// (cursor < base + 64).
inline std::uint64_t BitsFrom(std::uint64_t mask, std::size_t base, std::size_t cursor) {
    return cursor > base ? mask & ~((std::uint64_t{1} << (cursor - base)) - 1) : mask;
}

// The rest of a text in which no tag can end any more: only rule 3's line
// breaks remain to be made.
char* CopyWithBreaks(const char* p, const char* end, char* out) {
    for (;;) {
        const char* next = FindTagIgnoreCase(p, end, "<br");
        out = CopyBytes(out, p, static_cast<std::size_t>(next - p), end);
        if (next == end) return out;
        p = next;
        if (std::size_t n = BreakTagLength(p, end)) {
            *out++ = '\r';
            *out++ = '\n';
            p += n;
        } else {
            *out++ = *p++;
        }
    }
}

// Rules 3, 4 and 5 in one pass over the text after rules 1 and 2.
//
// Rules 3 and 4 run before 5 on every position, inside tags too, so rule 5
// sees "<br>" and "<br/>" already turned into CR LF (their '>' is gone and
// does not end an enclosing tag) and a CR LF behind every "</p>" (its '>'
// does end an enclosing tag, and the CR LF behind it stays).
//
// The scan walks 64-byte blocks with bit masks of '<' and '>', so a page
// dense with short tags costs a few instructions per tag rather than two
// library searches.
//
// Writes at most in.size() bytes (plus kSlack of scratch) to `out` and
// returns the end.
char* StripTags(std::string_view in, char* out) {
    const char* const s = in.data();
    const std::size_t n = in.size();
    const char* const end = s + n;
    std::size_t cursor = 0;  // first byte not yet copied or consumed
    bool inTag = false;
    std::size_t tagStart = 0;
    for (std::size_t base = 0; base < n; base += 64) {
        const BlockMasks masks = MasksOfBlock(s + base, n - base, '<', '>');
        for (;;) {
            if (cursor >= base + 64) break;
            if (!inTag) {
                const std::uint64_t lts = BitsFrom(masks.first, base, cursor);
                if (lts == 0) break;
                const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(lts));
                out = CopyBytes(out, s + cursor, i - cursor, end);
                const char* p = s + i;
                // Most tags start with a letter other than b: one look at
                // the next byte settles them.
                const char next = i + 1 < n ? p[1] : '>';
                const bool mayBreak = (next | 0x20) == 'b' || next == '/';
                std::size_t length = 0;
                if (mayBreak && (length = BreakTagLength(p, end)) != 0) {
                    *out++ = '\r';
                    *out++ = '\n';
                    cursor = i + length;
                } else if (mayBreak && IsParagraphEnd(p, end)) {
                    *out++ = '\r';
                    *out++ = '\n';
                    cursor = i + 4;
                } else if (next == '>') {
                    // "<>" or a '<' that ends the text: no tag starts here.
                    *out++ = '<';
                    cursor = i + 1;
                } else {
                    inTag = true;
                    tagStart = i;
                    cursor = i + 1;
                }
            } else {
                const std::uint64_t gts = BitsFrom(masks.second, base, cursor);
                if (gts == 0) {
                    cursor = base + 64;
                    break;
                }
                const std::size_t j = base + static_cast<std::size_t>(__builtin_ctzll(gts));
                cursor = j + 1;
                // Only a tag that ends in "r>", "/>" or "p>" can hold the
                // end of a "<br>", "<br/>" or "</p>".
                const char last = static_cast<char>(s[j - 1] | 0x20);
                if (last == 'r' || last == '/' || last == 'p') {
                    // A '>' of a "<br>" or "<br/>" inside the tag was taken
                    // by rule 3; the tag goes on.
                    if ((j >= tagStart + 4 && BreakTagLength(s + j - 3, end) == 4) ||
                        (j >= tagStart + 5 && BreakTagLength(s + j - 4, end) == 5)) {
                        continue;
                    }
                    if (j >= tagStart + 4 && IsParagraphEnd(s + j - 3, end)) {
                        *out++ = '\r';
                        *out++ = '\n';
                    }
                }
                inTag = false;
            }
        }
    }
    if (inTag) {
        // No '>' that survives rule 3 follows this '<', so rule 5 matches
        // nothing more. (A "</p>" cannot be left: its '>' would have ended
        // the tag.)
        return CopyWithBreaks(s + tagStart, end, out);
    }
    if (cursor < n) out = CopyBytes(out, s + cursor, n - cursor, end);
    return out;
}

// "&nbsp;" or "&#160;" at p: rule 6 makes them a space before rule 7 runs.
bool IsNoBreakSpaceEntity(const char* p, const char* end) {
    return end - p >= 6 && p[0] == '&' &&
           (std::memcmp(p + 1, "nbsp;", 5) == 0 || std::memcmp(p + 1, "#160;", 5) == 0);
}

// Decodes the entity (if any) at the '&' at p into `out` and returns the
// position after what it consumed.
const char* DecodeEntity(const char* p, const char* end, char*& out) {
    if (IsNoBreakSpaceEntity(p, end)) {
        *out++ = ' ';
        return p + 6;
    }
    if (StartsWith(p, end, "&lt;")) {
        *out++ = '<';
        return p + 4;
    }
    if (StartsWith(p, end, "&#60;")) {
        *out++ = '<';
        return p + 5;
    }
    if (StartsWith(p, end, "&gt;")) {
        *out++ = '>';
        return p + 4;
    }
    if (StartsWith(p, end, "&#62;")) {
        *out++ = '>';
        return p + 5;
    }
    if (StartsWith(p, end, "&quot;")) {
        *out++ = '"';
        return p + 6;
    }
    if (StartsWith(p, end, "&#34;")) {
        *out++ = '"';
        return p + 5;
    }
    if (StartsWith(p, end, "&amp;") || StartsWith(p, end, "&#38;")) {
        p += 5;
        if (StartsWith(p, end, "laquo;") || StartsWith(p, end, "raquo;")) {
            *out++ = '?';
            return p + 6;
        }
        *out++ = '&';
        return p;
    }
    if (StartsWith(p, end, "&laquo;") || StartsWith(p, end, "&raquo;")) {
        *out++ = '?';
        return p + 7;
    }
    *out++ = '&';
    return p + 1;
}

// Rules 6 to 13 in one pass over the text after rule 5.
//
// Rule 7 turns every maximal whitespace run that holds a line feed into one
// empty line. Runs are handled at their line feeds: the whitespace already
// written before it is taken back, the whitespace after it (and any "&nbsp;"
// that rule 6 has turned into a space) is skipped.
//
// The entity rules can be decided at each '&' in one pass: every entity
// pattern holds a single '&', at its start, so their matches never overlap
// and rules 6 and 8 to 11 match exactly where their text stands. The one
// interaction is that rule 11 makes a new '&', which rules 12 and 13 (and no
// earlier rule) can then match: "&amp;laquo;" gives "?".
//
// Writes at most 4 * in.size() bytes to `out` and returns the end.
char* DecodeEntitiesAndBreaks(std::string_view in, char* const outStart) {
    const char* const s = in.data();
    const std::size_t n = in.size();
    const char* const end = s + n;
    char* out = outStart;
    std::size_t cursor = 0;  // first byte not yet copied or consumed
    for (std::size_t base = 0; base < n; base += 64) {
        const BlockMasks masks = MasksOfBlock(s + base, n - base, '&', '\n');
        const std::uint64_t special = masks.first | masks.second;
        for (;;) {
            if (cursor >= base + 64) break;
            const std::uint64_t bits = BitsFrom(special, base, cursor);
            if (bits == 0) break;
            const std::size_t i = base + static_cast<std::size_t>(__builtin_ctzll(bits));
            out = CopyBytes(out, s + cursor, i - cursor, end);
            const char* p = s + i;
            if (*p == '\n') {
                while (out > outStart && IsSpace(static_cast<unsigned char>(out[-1])))
                    --out;
                ++p;
                for (;;) {
                    if (p < end && IsSpace(static_cast<unsigned char>(*p))) {
                        ++p;
                    } else if (IsNoBreakSpaceEntity(p, end)) {
                        p += 6;
                    } else {
                        break;
                    }
                }
                std::memcpy(out, "\r\n\r\n", 4);
                out += 4;
            } else {
                p = DecodeEntity(p, end, out);
            }
            cursor = static_cast<std::size_t>(p - s);
        }
    }
    if (cursor < n) out = CopyBytes(out, s + cursor, n - cursor, end);
    return out;
}

}  // namespace

// Working buffers reused from one slice to the next.
class StreamConverter::SliceConverter {
  public:
    // Converts one slice; the result stays valid until the next call.
    std::string_view Convert(std::string_view slice) {
        std::string_view text = RemoveHeadBlocks(slice, headless_);
        text = RemoveScriptBlocks(text, scriptless_);
        Reserve(stripped_, stripSize_, text.size());
        const std::size_t strippedSize =
            static_cast<std::size_t>(StripTags(text, stripped_.get()) - stripped_.get());
        // Rule 7 can turn one line feed into four bytes.
        Reserve(result_, resultSize_, strippedSize * 4);
        const char* resultEnd =
            DecodeEntitiesAndBreaks(std::string_view(stripped_.get(), strippedSize), result_.get());
        return std::string_view(result_.get(), static_cast<std::size_t>(resultEnd - result_.get()));
    }

  private:
    // Plain buffers: std::string::resize would zero-fill bytes that are
    // about to be overwritten.
    static void Reserve(std::unique_ptr<char[]>& buffer, std::size_t& size, std::size_t wanted) {
        if (wanted <= size && buffer) return;
        buffer.reset(new char[wanted + kSlack]);
        size = wanted;
    }

    std::string headless_;
    std::string scriptless_;
    std::unique_ptr<char[]> stripped_;
    std::size_t stripSize_ = 0;
    std::unique_ptr<char[]> result_;
    std::size_t resultSize_ = 0;
};

StreamConverter::StreamConverter(text::TextSink sink)
    : sink_(std::move(sink)), converter_(std::make_unique<SliceConverter>()) {}

StreamConverter::~StreamConverter() = default;

void StreamConverter::ConvertOne(std::string_view slice) {
    sink_(converter_->Convert(slice));
}

void StreamConverter::Feed(std::string_view piece) {
    if (ended_) return;
    const std::string_view text = text::UpToFirstZero(piece);
    ended_ = text.size() < piece.size();
    piece = text;
    if (!pending_.empty()) {
        const std::size_t take = std::min(piece.size(), kSliceBytes - pending_.size());
        pending_.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (pending_.size() < kSliceBytes) return;
        ConvertOne(pending_);
        pending_.clear();
    }
    // Whole slices straight from the piece, without copying them.
    while (piece.size() >= kSliceBytes) {
        ConvertOne(piece.substr(0, kSliceBytes));
        piece.remove_prefix(kSliceBytes);
    }
    if (!piece.empty()) {
        pending_.reserve(kSliceBytes);
        pending_.assign(piece);
    }
}

void StreamConverter::Finish() {
    if (!pending_.empty()) ConvertOne(pending_);
    pending_.clear();
    ended_ = true;
}

void ConvertHtmlToText(std::string_view html, const text::TextSink& sink) {
    StreamConverter converter(sink);
    converter.Feed(html);
    converter.Finish();
}

std::string ConvertHtmlToText(std::string_view html) {
    std::string result;
    // Real pages shrink; this saves the early regrowths.
    result.reserve(text::UpToFirstZero(html).size() / 2);
    ConvertHtmlToText(html, [&](std::string_view slice) { result.append(slice); });
    return result;
}

}  // namespace qoril::convert
