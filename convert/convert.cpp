#include "convert.h"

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

// Position of the first byte equal to `a` or `b` in [p, end), or end.
const char* FindEitherByte(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != a && *p != b)
        ++p;
    return p;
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

// Rules 3, 4 and 5 in one pass over the text after rules 1 and 2.
//
// Rules 3 and 4 run before 5 on every position, inside tags too, so rule 5
// sees "<br>" and "<br/>" already turned into CR LF (their '>' is gone and
// does not end an enclosing tag) and a CR LF behind every "</p>" (its '>'
// does end an enclosing tag, and the CR LF behind it stays).
//
// Writes at most in.size() bytes to `out` and returns the end.
char* StripTags(std::string_view in, char* out) {
    const char* p = in.data();
    const char* const end = p + in.size();
    for (;;) {
        const char* lt = FindByte(p, end, '<');
        std::memcpy(out, p, static_cast<std::size_t>(lt - p));
        out += lt - p;
        if (lt == end) return out;
        p = lt;
        if (std::size_t n = BreakTagLength(p, end)) {
            *out++ = '\r';
            *out++ = '\n';
            p += n;
            continue;
        }
        if (IsParagraphEnd(p, end)) {
            *out++ = '\r';
            *out++ = '\n';
            p += 4;
            continue;
        }
        if (end - p < 2 || p[1] == '>') {
            // "<>" or a '<' that ends the text: no tag starts here.
            *out++ = *p++;
            continue;
        }
        // A tag: runs to the first '>' that survives rule 3.
        const char* gt = p + 1;
        for (;;) {
            gt = FindByte(gt, end, '>');
            if (gt == end) break;
            const bool closesBreak = (gt - 3 > p && BreakTagLength(gt - 3, end) == 4) ||
                                     (gt - 4 > p && BreakTagLength(gt - 4, end) == 5);
            if (!closesBreak) break;
            ++gt;
        }
        if (gt == end) {
            // No tag can end in the rest of the text, so rule 5 matches
            // nothing more; only the line breaks of rule 3 remain to be made.
            // (A "</p>" cannot be left: its '>' would have ended this tag.)
            for (;;) {
                const char* next = FindByte(p, end, '<');
                std::memcpy(out, p, static_cast<std::size_t>(next - p));
                out += next - p;
                if (next == end) break;
                p = next;
                if (std::size_t n = BreakTagLength(p, end)) {
                    *out++ = '\r';
                    *out++ = '\n';
                    p += n;
                } else {
                    *out++ = *p++;
                }
            }
            return out;
        }
        if (gt - 3 > p && IsParagraphEnd(gt - 3, end)) {
            *out++ = '\r';
            *out++ = '\n';
        }
        p = gt + 1;
    }
}

// "&nbsp;" or "&#160;" at p: rule 6 makes them a space before rule 7 runs.
bool IsNoBreakSpaceEntity(const char* p, const char* end) {
    return end - p >= 6 && p[0] == '&' &&
           (std::memcmp(p + 1, "nbsp;", 5) == 0 || std::memcmp(p + 1, "#160;", 5) == 0);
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
    const char* p = in.data();
    const char* const end = p + in.size();
    char* out = outStart;
    for (;;) {
        const char* hit = FindEitherByte(p, end, '&', '\n');
        std::memcpy(out, p, static_cast<std::size_t>(hit - p));
        out += hit - p;
        if (hit == end) return out;
        p = hit;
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
            continue;
        }
        // *p == '&'
        if (IsNoBreakSpaceEntity(p, end)) {
            *out++ = ' ';
            p += 6;
        } else if (StartsWith(p, end, "&lt;")) {
            *out++ = '<';
            p += 4;
        } else if (StartsWith(p, end, "&#60;")) {
            *out++ = '<';
            p += 5;
        } else if (StartsWith(p, end, "&gt;")) {
            *out++ = '>';
            p += 4;
        } else if (StartsWith(p, end, "&#62;")) {
            *out++ = '>';
            p += 5;
        } else if (StartsWith(p, end, "&quot;")) {
            *out++ = '"';
            p += 6;
        } else if (StartsWith(p, end, "&#34;")) {
            *out++ = '"';
            p += 5;
        } else if (StartsWith(p, end, "&amp;") || StartsWith(p, end, "&#38;")) {
            p += 5;
            if (StartsWith(p, end, "laquo;") || StartsWith(p, end, "raquo;")) {
                *out++ = '?';
                p += 6;
            } else {
                *out++ = '&';
            }
        } else if (StartsWith(p, end, "&laquo;") || StartsWith(p, end, "&raquo;")) {
            *out++ = '?';
            p += 7;
        } else {
            *out++ = *p++;
        }
    }
}

// Working buffers reused from one slice to the next.
class SliceConverter {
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
        buffer.reset(new char[wanted + 1]);
        size = wanted;
    }

    std::string headless_;
    std::string scriptless_;
    std::unique_ptr<char[]> stripped_;
    std::size_t stripSize_ = 0;
    std::unique_ptr<char[]> result_;
    std::size_t resultSize_ = 0;
};

}  // namespace

void ConvertSlice(std::string_view slice, std::string& out) {
    SliceConverter converter;
    out.append(converter.Convert(slice));
}

void ConvertHtmlToText(std::string_view html, const std::function<void(std::string_view)>& sink) {
    html = text::UpToFirstZero(html);
    SliceConverter converter;
    for (std::size_t offset = 0; offset < html.size(); offset += kSliceBytes) {
        sink(converter.Convert(html.substr(offset, kSliceBytes)));
    }
}

std::string ConvertHtmlToText(std::string_view html) {
    html = text::UpToFirstZero(html);
    std::string result;
    // Real pages shrink; this saves the early regrowths.
    result.reserve(html.size() / 2);
    SliceConverter converter;
    for (std::size_t offset = 0; offset < html.size(); offset += kSliceBytes) {
        result.append(converter.Convert(html.substr(offset, kSliceBytes)));
    }
    return result;
}

}  // namespace qoril::convert
