#include "convert/readable/text_layout.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "convert/readable/byte_scan.h"

namespace qoril::convert {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::string_view kRule = "----------------------------------------";
constexpr std::size_t kMarkerWidth = 2;
// Indentation grows no further than eight levels, so that no page's text
// outgrows its bytes by more than a few times: deeper items and dd line up
// with the eighth level.
constexpr std::size_t kMaxIndent = 8 * kMarkerWidth;

enum class Utf8 : std::uint8_t { kCharacter, kInvalid, kIncomplete };

struct Decoded {
    Utf8 kind;
    std::uint8_t length;
    char32_t codePoint;
};

// Decodes the character at `p` (a byte of 0x80 or more), checking it as
// UTF-8 must be: no overlong forms, no surrogates, nothing past U+10FFFF.
// kIncomplete when the bytes up to `end` are a correct start of one.
Decoded DecodeUtf8(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = p[0];
    int length;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {Utf8::kInvalid, 1, 0};
    }
    for (int i = 1; i < length; ++i) {
        if (p + i == end) return {Utf8::kIncomplete, static_cast<std::uint8_t>(i), 0};
        const unsigned char b = p[i];
        if (b < low || b > high) return {Utf8::kInvalid, 1, 0};
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (b & 0x3F);
    }
    return {Utf8::kCharacter, static_cast<std::uint8_t>(length), c};
}

// Characters of East Asian width F, W or H, Hangul left out: between two
// of them a line break in the source is no space (CSS Text, segment break
// transformation).
bool IsWideEastAsian(char32_t c) {
    if (c < 0x2E80) return false;
    if (c <= 0xA4CF) return !(c >= 0x3130 && c <= 0x318F) && c != 0x303F;
    if (c >= 0xAC00 && c <= 0xD7FF) return false;  // Hangul syllables and jamo
    if (c >= 0xF900 && c <= 0xFAFF) return true;
    if (c >= 0xFE10 && c <= 0xFE19) return true;
    if (c >= 0xFE30 && c <= 0xFE6F) return true;
    if (c >= 0xFF00 && c <= 0xFF9F) return true;  // full-width forms, half-width Kana
    if (c >= 0xFFE0 && c <= 0xFFE6) return true;
    if (c >= 0x1B000 && c <= 0x1B2FF) return true;  // Kana supplements
    return c >= 0x20000 && c <= 0x3FFFD;
}

std::string Alphabetic(std::int64_t n, char first) {
    std::string letters;
    while (n > 0) {
        --n;
        letters.insert(letters.begin(), static_cast<char>(first + n % 26));
        n /= 26;
    }
    return letters;
}

std::string Roman(std::int64_t n, bool upper) {
    static constexpr struct {
        int value;
        const char* lower;
        const char* upper;
    } kDigits[] = {{1000, "m", "M"}, {900, "cm", "CM"}, {500, "d", "D"}, {400, "cd", "CD"},
                   {100, "c", "C"},  {90, "xc", "XC"},  {50, "l", "L"},  {40, "xl", "XL"},
                   {10, "x", "X"},   {9, "ix", "IX"},   {5, "v", "V"},   {4, "iv", "IV"},
                   {1, "i", "I"}};
    std::string out;
    for (const auto& digit : kDigits) {
        while (n >= digit.value) {
            out += upper ? digit.upper : digit.lower;
            n -= digit.value;
        }
    }
    return out;
}

// The item number as the list's numbering writes it; letters need a
// number from 1 up and Roman numerals one from 1 to 3999, other numbers are
// written in decimal.
std::string FormatNumber(std::int64_t n, ListNumbering numbering) {
    switch (numbering) {
        case ListNumbering::kLowerAlpha:
        case ListNumbering::kUpperAlpha:
            if (n >= 1) return Alphabetic(n, numbering == ListNumbering::kLowerAlpha ? 'a' : 'A');
            break;
        case ListNumbering::kLowerRoman:
        case ListNumbering::kUpperRoman:
            if (n >= 1 && n <= 3999) return Roman(n, numbering == ListNumbering::kUpperRoman);
            break;
        default:
            break;
    }
    return std::to_string(n);
}

}  // namespace

ListNumbering NumberingFromType(std::string_view type, ListNumbering fallback) {
    if (type == "1") return ListNumbering::kDecimal;
    if (type == "a") return ListNumbering::kLowerAlpha;
    if (type == "A") return ListNumbering::kUpperAlpha;
    if (type == "i") return ListNumbering::kLowerRoman;
    if (type == "I") return ListNumbering::kUpperRoman;
    return fallback;
}

TextLayout::TextLayout(text::TextSink sink, Decoration decoration)
    : sink_(std::move(sink)), decorated_(decoration == Decoration::kFull) {
    buffer_ = std::make_unique<char[]>(kOutputCapacity);
}

void TextLayout::TextAfterCutOrPreformatted(std::string_view utf8) {
    const char* p = utf8.data();
    const char* end = p + utf8.size();
    if (partialLength_ > 0) {
        // Complete the character the last call cut.
        char joined[8];
        std::copy_n(partial_, partialLength_, joined);
        std::size_t have = partialLength_;
        while (have < 4 && p < end)
            joined[have++] = *p++;
        const auto* u = reinterpret_cast<const unsigned char*>(joined);
        const Decoded d = DecodeUtf8(u, u + have);
        if (d.kind == Utf8::kIncomplete) {
            std::copy_n(joined, have, partial_);
            partialLength_ = have;
            return;
        }
        // Bytes taken beyond the character go back to the text.
        const std::size_t used = d.kind == Utf8::kCharacter ? d.length : partialLength_;
        p -= have - std::max(used, partialLength_);
        partialLength_ = 0;
        if (d.kind == Utf8::kCharacter) {
            if (preformatted_ > 0) {
                PreformattedText(joined, joined + used);
            } else {
                FlowingText(joined, joined + used);
            }
        } else {
            // As in a whole text: each byte of the broken start is one U+FFFD.
            for (std::size_t i = 0; i < used; ++i)
                Content(kReplacementCharacter);
        }
    }
    if (preformatted_ > 0) {
        PreformattedText(p, end);
    } else {
        FlowingText(p, end);
    }
    FlushIfFull();
}

// Space, tab, LF, FF and CR: what flowing text collapses.
static bool IsCollapsibleSpace(unsigned char b) {
    return b == ' ' || b == '\n' || b == '\t' || b == '\r' || b == '\f';
}

// The end of the run of whole UTF-8 characters of two bytes or more at `p`,
// U+00A0 left out: the first ASCII byte, broken or cut character, or
// U+00A0.
static const char* SkipMultibyteCharacters(const char* p, const char* end) {
    // Characters of three bytes (all of Chinese) are checked a word at a
    // time: lead 1110xxxx, two bytes 10xxxxxx, and none of the leads E0 and
    // ED, which need a closer look (overlong forms, surrogates).
    while (end - p >= 4 && std::endian::native == std::endian::little) {
        std::uint32_t w;
        std::memcpy(&w, p, 4);
        const std::uint32_t lowNibble = w & 0x0F;
        if ((w & 0xC0C0F0) != 0x8080E0 || lowNibble == 0 || lowNibble == 0xD) break;
        p += 3;
    }
    while (p < end && static_cast<unsigned char>(*p) >= 0x80) {
        const Decoded d = DecodeUtf8(reinterpret_cast<const unsigned char*>(p),
                                     reinterpret_cast<const unsigned char*>(end));
        if (d.kind != Utf8::kCharacter || d.codePoint == 0xA0) return p;
        p += d.length;
    }
    return p;
}

// The end of the run at `p` that goes out as it is: words, single spaces
// between them and whole UTF-8 characters other than U+00A0 (or, when
// `kPreformatted`, every character but LF, CR and U+00A0).
template <bool kPreformatted>
static const char* FindContentRunEnd(const char* p, const char* end) {
    bool afterWord = false;
    for (;;) {
        p = FindTextRunEnd<kPreformatted>(p, end, afterWord);
        if (p == end || static_cast<unsigned char>(*p) < 0x80) return p;
        // Characters the scan leaves to a closer look (leads E0, ED, F0-F4).
        const char* after = SkipMultibyteCharacters(p, end);
        if (after == p) return p;
        p = after;
        afterWord = true;
    }
}

void TextLayout::FlowingText(const char* p, const char* end) {
    while (p < end) {
        // White space first: many runs between tags are a line break and
        // indentation alone. A run of it collapses as its bytes one by one
        // would: into one space, which holds a line break if any of them is
        // one.
        const unsigned char b = static_cast<unsigned char>(*p);
        if (IsCollapsibleSpace(b)) {
            bool lineBreak = false;
            do {
                lineBreak |= *p == '\n' || *p == '\r';
                ++p;
            } while (p < end && IsCollapsibleSpace(static_cast<unsigned char>(*p)));
            WhiteSpace(lineBreak);
            continue;
        }
        const char* stop = FindContentRunEnd<false>(p, end);
        if (stop != p) {
            bool wide = false;
            if (needPrefix_ && spaceBetweenWide_ && b >= 0x80) {
                const Decoded d = DecodeUtf8(reinterpret_cast<const unsigned char*>(p),
                                             reinterpret_cast<const unsigned char*>(end));
                wide = IsWideEastAsian(d.codePoint);
            }
            Content(p, stop, wide);
            p = stop;
            continue;
        }
        if (b < 0x80) {  // other control characters are kept as they are
            Content(p, p + 1, false);
            ++p;
            continue;
        }
        const Decoded d = DecodeUtf8(reinterpret_cast<const unsigned char*>(p),
                                     reinterpret_cast<const unsigned char*>(end));
        if (d.kind == Utf8::kIncomplete) {
            partialLength_ = static_cast<std::size_t>(end - p);
            std::copy(p, end, partial_);
            return;
        }
        if (d.kind == Utf8::kInvalid) {
            Content(kReplacementCharacter);
            ++p;
            continue;
        }
        // U+00A0: the only character the run stops at.
        Nbsp();
        p += 2;
    }
}

void TextLayout::PreformattedText(const char* p, const char* end) {
    while (p < end) {
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (*p == '\n') {
                ++p;
                continue;
            }
        }
        const char* stop = FindContentRunEnd<true>(p, end);
        if (stop != p) {
            Content(p, stop, false);
            p = stop;
            if (p == end) return;
        }
        if (*p == '\n' || *p == '\r') {
            skipLineFeed_ = *p == '\r';
            ++p;
            LineBreak();
            continue;
        }
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        const Decoded d = DecodeUtf8(u, reinterpret_cast<const unsigned char*>(end));
        if (d.kind == Utf8::kIncomplete) {
            partialLength_ = static_cast<std::size_t>(end - p);
            std::copy(p, end, partial_);
            return;
        }
        if (d.kind == Utf8::kInvalid) {
            Content(kReplacementCharacter);
            ++p;
        } else if (d.codePoint == 0xA0) {
            Content(" ");
            p += 2;
        } else {
            Content(p, p + d.length, false);
            p += d.length;
        }
    }
}

void TextLayout::WhiteSpace(bool isLineBreak) {
    if (pendingBreaks_ > 0 || !lineHasContent_) return;  // nothing before it on the line
    if (!pendingSpace_) {
        pendingSpace_ = true;
        spaceBetweenWide_ = false;
        needPrefix_ = true;
        if (isLineBreak && pendingNbsp_ == 0) spaceBetweenWide_ = LastWrittenIsWide();
    } else if (isLineBreak && !spaceBetweenWide_ && pendingNbsp_ == 0) {
        spaceBetweenWide_ = LastWrittenIsWide();
    }
}

void TextLayout::Nbsp() {
    if (pendingSpace_ && pendingBreaks_ == 0 && lineHasContent_) ++pendingNbsp_;
    pendingSpace_ = false;
    spaceBetweenWide_ = false;
    ++pendingNbsp_;
    needPrefix_ = true;
}

void TextLayout::WritePrefix(bool nextIsWide) {
    if (pendingBreaks_ == 0 && lineHasContent_ && pendingTabs_ == 0 && pendingNbsp_ == 0) {
        // Within a line, only a collapsed space can be waiting.
        if (pendingSpace_ && !(spaceBetweenWide_ && nextIsWide)) Append(" ", 1);
        pendingSpace_ = spaceBetweenWide_ = needPrefix_ = false;
        return;
    }
    if (pendingBreaks_ > 0) {
        if (wroteAnything_) {
            for (int i = 0; i < pendingBreaks_; ++i)
                Append("\r\n", 2);
        }
        pendingBreaks_ = 0;
        lineHasContent_ = false;
    }
    if (!lineHasContent_) {
        // Indentation is at most kMaxIndent: copied as words, not set by a
        // call.
        static constexpr char kSpaces[kMaxIndent + 1] = "                ";
        static_assert(sizeof kSpaces == kMaxIndent + 1 && kSpaces[kMaxIndent - 1] == ' ');
        if (!marker_.empty()) {
            Append(kSpaces, std::min(markerIndent_, kMaxIndent));
            Append(marker_);
            marker_.clear();
        } else if (indent_ > 0) {
            Append(kSpaces, std::min(indent_, kMaxIndent));
        }
        pendingSpace_ = false;
    }
    if (pendingTabs_ > 0) {
        AppendRepeated('\t', pendingTabs_);
        pendingTabs_ = 0;
        pendingSpace_ = false;
    }
    if (pendingSpace_ && !(spaceBetweenWide_ && nextIsWide)) Append(" ", 1);
    AppendRepeated(' ', pendingNbsp_);
    pendingSpace_ = false;
    spaceBetweenWide_ = false;
    pendingNbsp_ = 0;
    needPrefix_ = false;
    lineHasContent_ = true;
    wroteAnything_ = true;
}

void TextLayout::RequestBreaks(int count) {
    DropPartialCharacter();
    pendingSpace_ = false;
    spaceBetweenWide_ = false;
    pendingNbsp_ = 0;
    pendingTabs_ = 0;
    if (!wroteAnything_) return;  // no empty lines at the start
    pendingBreaks_ = std::min(2, count);
    needPrefix_ = true;
}

void TextLayout::Block(bool setApart) {
    RequestBreaks(std::max(pendingBreaks_, (setApart ? 2 : (lineHasContent_ ? 1 : 0))));
}

void TextLayout::LineBreak() {
    RequestBreaks(pendingBreaks_ + 1);
}

void TextLayout::Rule() {
    Block(true);
    if (decorated_) Content(kRule);
    Block(true);
}

void TextLayout::BeginPreformatted() {
    DropPartialCharacter();
    ++preformatted_;
}

void TextLayout::EndPreformatted() {
    DropPartialCharacter();
    if (preformatted_ > 0) --preformatted_;
    skipLineFeed_ = false;
}

void TextLayout::BeginList(ListNumbering numbering, bool hasStart, std::int64_t start,
                           bool reversed) {
    Block(lists_.empty());
    // A reversed list without "start" would count down from its number of
    // items, which is not known until it ends; it counts up instead.
    lists_.push_back({numbering, hasStart ? start : 1, reversed && hasStart});
}

void TextLayout::EndList() {
    if (!lists_.empty()) lists_.pop_back();
    Block(lists_.empty());
}

void TextLayout::BeginListItem(bool hasValue, std::int64_t value, bool hasNumbering,
                               ListNumbering numbering) {
    Block(false);
    if (lists_.empty() || lists_.back().numbering == ListNumbering::kBullet) {
        marker_ = "- ";
    } else {
        List& list = lists_.back();
        const std::int64_t n = hasValue ? value : list.next;
        list.next = list.reversed ? n - 1 : n + 1;
        marker_ = FormatNumber(n, hasNumbering ? numbering : list.numbering) + ". ";
    }
    if (!decorated_) marker_.clear();
    needPrefix_ = true;
    markerIndent_ = indent_;
    BeginIndent();
}

void TextLayout::EndListItem() {
    Block(false);
    marker_.clear();  // an item with no text shows nothing
    EndIndent();
}

void TextLayout::BeginIndent() {
    const std::size_t width = decorated_ && indent_ < kMaxIndent ? kMarkerWidth : 0;
    indents_.push_back(width);
    indent_ += width;
}

void TextLayout::EndIndent() {
    if (indents_.empty()) return;
    indent_ -= indents_.back();
    indents_.pop_back();
}

void TextLayout::BeginTable() {
    Block(true);
    cellsInRow_.push_back(0);
}

void TextLayout::EndTable() {
    if (!cellsInRow_.empty()) cellsInRow_.pop_back();
    Block(true);
}

void TextLayout::BeginRow() {
    Block(false);
    if (!cellsInRow_.empty()) cellsInRow_.back() = 0;
}

void TextLayout::EndRow() {
    Block(false);
}

void TextLayout::BeginCell() {
    DropPartialCharacter();
    pendingSpace_ = false;
    if (cellsInRow_.empty()) return;
    if (cellsInRow_.back()++ > 0) {
        ++pendingTabs_;
        needPrefix_ = true;
    }
}

void TextLayout::Finish() {
    DropPartialCharacter();
    if (wroteAnything_) Append("\r\n", 2);
    FlushOutput();
}

void TextLayout::DropPartialCharacter() {
    for (; partialLength_ > 0; --partialLength_)
        Content(kReplacementCharacter);
}

bool TextLayout::LastWrittenIsWide() const {
    const char* begin = used_ == 0 ? tail_ : buffer_.get();
    const char* end = used_ == 0 ? tail_ + tailLength_ : buffer_.get() + used_;
    if (begin == end || static_cast<unsigned char>(end[-1]) < 0x80) return false;
    const char* start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(*start) & 0xC0) == 0x80)
        --start;
    const Decoded d = DecodeUtf8(reinterpret_cast<const unsigned char*>(start),
                                 reinterpret_cast<const unsigned char*>(end));
    return d.kind == Utf8::kCharacter && IsWideEastAsian(d.codePoint);
}

void TextLayout::AppendSlowly(const char* bytes, std::size_t count) {
    FlushOutput();
    if (count <= kOutputCapacity) {
        std::memcpy(buffer_.get(), bytes, count);
        used_ = count;
        return;
    }
    // Longer than the buffer: handed on as it is.
    tailLength_ = sizeof tail_;
    std::memcpy(tail_, bytes + count - tailLength_, tailLength_);
    sink_(std::string_view(bytes, count));
}

void TextLayout::AppendRepeated(char c, std::size_t count) {
    while (count > 0) {
        if (used_ == kOutputCapacity) FlushOutput();
        const std::size_t n = std::min(count, kOutputCapacity - used_);
        std::memset(buffer_.get() + used_, c, n);
        used_ += n;
        count -= n;
    }
}

void TextLayout::FlushOutput() {
    if (used_ == 0) return;
    tailLength_ = std::min<std::size_t>(used_, sizeof tail_);
    std::memcpy(tail_, buffer_.get() + used_ - tailLength_, tailLength_);
    sink_(std::string_view(buffer_.get(), used_));
    used_ = 0;
}

}  // namespace qoril::convert
