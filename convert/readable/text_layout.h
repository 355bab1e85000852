// Laying out the visible text of a page as lines, the way a text browser
// sets the standard's default rendering without colours, widths or
// wrapping. The tree of visible elements says where blocks, list items,
// table rows and cells begin and end; this file decides what that looks
// like in text:
//
// - A block starts and ends a line; paragraphs, headings, lists, block
//   quotations, preformatted blocks, tables, figures, rules and
//   definition lists are set apart by one empty line. Never more than one
//   empty line in a row, none at the start, and the text ends with exactly
//   one line break. Line breaks are CR LF.
// - Flowing text collapses white space as CSS "white-space: normal": a run
//   of spaces, tabs and line breaks is one space, none at a line's start or
//   end; a line break between two wide East Asian characters (Han, Kana,
//   full-width forms; not Hangul) disappears. U+00A0 is a space that does
//   not collapse (dropped at a line's end); U+3000 is an ordinary character.
// - Preformatted text keeps every character; its line breaks end lines.
// - List items begin with "- " or their number ("1. ", "b. ", "iv. ") and
//   what follows the marker is indented two spaces per list level, up to
//   eight levels (16 columns; deeper levels line up with the eighth); table
//   cells of a row share a line, separated by one tab (empty cells keep
//   their tab, empty cells at a row's end are dropped); a rule is a row of
//   40 "-".
//
// Memory does not grow with the text: output is handed to the sink in
// pieces of about kOutputPiece bytes, and the list and table stacks are
// as deep as the tree lets elements nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/ansi_text.h"

namespace qoril::convert {

inline constexpr std::size_t kOutputPiece = 32 * 1024;

enum class ListNumbering : std::uint8_t {
    kBullet,
    kDecimal,
    kLowerAlpha,
    kUpperAlpha,
    kLowerRoman,
    kUpperRoman,
};

// The numbering an ol "type" (or li "type") value asks for; `fallback`
// when the value is not one of 1, a, A, i, I.
ListNumbering NumberingFromType(std::string_view type, ListNumbering fallback);

// kTextOnly leaves out what the layout adds of its own (list markers,
// indentation, the rule's dashes), for comparing the visible text alone
// with another reader's.
enum class Decoration : std::uint8_t { kFull, kTextOnly };

class TextLayout {
  public:
    explicit TextLayout(text::TextSink sink, Decoration decoration = Decoration::kFull);

    // Text in UTF-8, cut anywhere (a character may be split between two
    // calls); invalid bytes come out as U+FFFD.
    void Text(std::string_view utf8) {
        // Flowing text with no character left cut by the last call, the
        // usual case, without a call of its own.
        if (partialLength_ == 0 && preformatted_ == 0) {
            FlowingText(utf8.data(), utf8.data() + utf8.size());
            FlushIfFull();
            return;
        }
        TextAfterCutOrPreformatted(utf8);
    }
    void BeginPreformatted();
    void EndPreformatted();

    // `setApart`: one empty line before and after.
    void Block(bool setApart);
    void LineBreak();
    void Rule();

    void BeginList(ListNumbering numbering, bool hasStart, std::int64_t start, bool reversed);
    void EndList();
    void BeginListItem(bool hasValue, std::int64_t value, bool hasNumbering,
                       ListNumbering numbering);
    void EndListItem();
    // Lines inside are indented two more spaces (dd), up to 16 in all.
    void BeginIndent();
    void EndIndent();

    void BeginTable();
    void EndTable();
    void BeginRow();
    void EndRow();
    void BeginCell();

    // Ends the last line and hands over what is left.
    void Finish();

  private:
    struct List {
        ListNumbering numbering;
        std::int64_t next;
        bool reversed;
    };

    void TextAfterCutOrPreformatted(std::string_view utf8);
    void FlowingText(const char* p, const char* end);
    void PreformattedText(const char* p, const char* end);
    // Writes what comes before content: pending line breaks, indentation,
    // list marker, cell tabs, a collapsed space.
    void WritePrefix(bool nextIsWide);
    void Content(const char* from, const char* to, bool startsWide) {
        if (needPrefix_) WritePrefix(startsWide);
        Append(from, static_cast<std::size_t>(to - from));
    }
    // Output goes into a buffer of fixed size; a full one goes to the sink.
    void Append(const char* bytes, std::size_t count) {
        if (count > kOutputCapacity - used_) return AppendSlowly(bytes, count);
        char* to = buffer_.get() + used_;
        // Words: a call to memcpy costs more than the copy, and so does a
        // loop over the bytes. Two moves of 8 (or 4) bytes that overlap in
        // the middle copy 8 to 16 (or 4 to 8) bytes without a loop.
        if (count >= 8 && count <= 16) {
            CopyOverlapping<8>(to, bytes, count);
        } else if (count >= 4 && count < 8) {
            CopyOverlapping<4>(to, bytes, count);
        } else if (count < 4) {
            for (std::size_t i = 0; i < count; ++i)
                to[i] = bytes[i];
        } else {
            std::memcpy(to, bytes, count);
        }
        used_ += count;
    }
    // `count` bytes, from kWord to 2 * kWord, as two words.
    template <std::size_t kWord>
    static void CopyOverlapping(char* to, const char* from, std::size_t count) {
        char head[kWord], last[kWord];
        std::memcpy(head, from, kWord);
        std::memcpy(last, from + count - kWord, kWord);
        std::memcpy(to, head, kWord);
        std::memcpy(to + count - kWord, last, kWord);
    }
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    void AppendSlowly(const char* bytes, std::size_t count);
    void AppendRepeated(char c, std::size_t count);
    void Content(std::string_view text) { Content(text.data(), text.data() + text.size(), false); }
    void WhiteSpace(bool isLineBreak);
    void Nbsp();
    void RequestBreaks(int count);
    // Bytes of a character cut by the end of the last Text call that no
    // Text call completed: they are a broken character.
    void DropPartialCharacter();
    void UpdatePrefixFlag();
    bool LastWrittenIsWide() const;
    void FlushIfFull() {
        if (used_ >= kOutputPiece) FlushOutput();
    }
    void FlushOutput();

    text::TextSink sink_;
    bool decorated_;
    static constexpr std::size_t kOutputCapacity = 2 * kOutputPiece;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    char tail_[4] = {};  // the last bytes handed to the sink, for LastWrittenIsWide
    std::size_t tailLength_ = 0;

    bool wroteAnything_ = false;
    bool lineHasContent_ = false;
    int pendingBreaks_ = 0;  // 0, 1 (new line) or 2 (one empty line)
    bool pendingSpace_ = false;
    bool spaceBetweenWide_ = false;  // the pending space holds a line break after a wide char
    std::size_t pendingNbsp_ = 0;
    std::size_t pendingTabs_ = 0;
    bool needPrefix_ = true;  // the first content marks the text begun
    std::string marker_;      // list marker waiting for its item's first content
    std::size_t markerIndent_ = 0;
    std::size_t indent_ = 0;
    int preformatted_ = 0;
    bool skipLineFeed_ = false;  // a CR was a line break; an LF right after it is not
    char partial_[4] = {};
    std::size_t partialLength_ = 0;

    std::vector<List> lists_;
    std::vector<std::size_t> indents_;     // how much each open item or dd added
    std::vector<std::size_t> cellsInRow_;  // per open table
};

}  // namespace qoril::convert
