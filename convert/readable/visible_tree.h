// The tree rules of the readable converter: a stack of open elements kept
// as the HTML standard's tree construction keeps it, as far as deciding
// what is visible and where blocks, list items and table rows begin and
// end; the layout is told, nothing is built.
//
// Kept from the standard: implied end tags (a block start or "</p>"
// closes an open p, "</p>" with no p open makes an empty paragraph; li,
// dt/dd, option/optgroup, tr/td/th and rb/rt/rp/rtc close their open
// siblings), "</br>" read as "<br>", end tags that close only what is in
// scope and stop at special elements (so misnested inline tags never hide
// or swallow text), svg and math content with its HTML integration points
// and the tags that break out of it, the text states of title, textarea,
// style, xmp, iframe, noembed, noframes, noscript (scripting on), script
// and plaintext, and the dropped line break right after <pre>, <listing>
// and <textarea>.
//
// Not shown: head content (title, style, script, meta ...), script, style,
// template, noscript, noembed, noframes, iframe, rp and datalist; elements
// with the "hidden" attribute; input type=hidden (other inputs show their
// value when they are text fields or buttons); everything inside svg and
// math. An img shows its alt text.
//
// Left out, as they move no visible text, or only move it: the adoption
// agency (misnested formatting), re-opening formatting elements after a
// block ends, and foster parenting (text placed directly in a table, not in
// a cell, stays where it is in the source instead of moving before the
// table; a streaming reader cannot move text backwards).
//
// Nesting is bounded: at kMaxOpenElements open elements, a new element
// replaces the innermost one instead of going inside it, so that 100000
// nested divs cost no more than 100000 siblings. When the innermost one
// hides what it holds (hidden, svg, math, template ...), the new element
// is not opened at all: what follows stays hidden until the hiding
// element's end tag (an end tag with the name of an element left unopened
// closes the nearest open element of that name, as it would any
// misnested tag).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "convert/readable/html_tokenizer.h"
#include "convert/readable/open_names.h"
#include "convert/readable/text_layout.h"

namespace qoril::convert {

inline constexpr std::size_t kMaxOpenElements = 256;

class VisibleTree final : public TokenHandler {
  public:
    explicit VisibleTree(TextLayout& layout);

    void Text(std::string_view text) override;
    TokenizerState StartTag(const Tag& tag) override;
    void EndTag(const Tag& tag) override;
    bool InForeignContent() const override;
    void EndOfFile() override;

  private:
    enum class Namespace : std::uint8_t { kHtml, kSvg, kMath };
    // What the scope searches stop at; each open element knows the
    // innermost of each kind at or below it, so no search walks the stack.
    enum Boundary : std::uint8_t {
        kSpecialBoundary,      // "any other end tag"
        kScopeBoundary,        // "in scope"
        kButtonBoundary,       // "in button scope"
        kListItemBoundary,     // "in list item scope"
        kTableBoundary,        // "in table scope"
        kListSiblingBoundary,  // a new li, dt or dd closing the open one
        kHtmlBoundary,         // an HTML element (ends an end tag's search in svg or math)
        kBoundaryCount,
    };
    struct OpenElement {
        std::uint8_t id;
        Namespace ns;
        bool hides;                  // hides itself and everything inside
        bool shown;                  // the layout was told it started
        bool integration;            // an HTML integration point inside svg or math
        std::uint16_t nameSlot;      // NameSlot of its name
        std::int16_t sameNameBelow;  // the next open element with the same name and space
        // Padded to 8 entries, moved as two 8-byte words.
        alignas(8) std::int16_t boundary[8];
    };
    static_assert(kBoundaryCount <= 8);
    // For each boundary kind set in `kinds`, all ones in that entry.
    static void BoundaryLanes(unsigned kinds, std::uint64_t (&lanes)[2]);
    // Known names by id, unknown ones by their OpenNames slot after them.
    static constexpr std::size_t kNameSlots = 256 + OpenNames::kSlots;

    TokenizerState HtmlStartTag(const Tag& tag, std::uint8_t id);
    void HtmlEndTag(const Tag& tag, std::uint8_t id);
    void ForeignStartTag(const Tag& tag, std::uint8_t id);
    bool ForeignEndTag(const Tag& tag, std::uint8_t id);
    TokenizerState StartRawText(const Tag& tag, std::uint8_t id);

    void Push(const Tag& tag, std::uint8_t id, Namespace ns, bool hides, bool integration = false);
    void PopOne();
    void PopThrough(std::size_t index);
    void ClearBackToTable(bool keepSection, bool keepRow);
    // Index of the innermost open `id` not behind a boundary, or -1.
    long FindInScope(std::uint8_t id, Boundary boundary) const;
    long FindHeadingInScope() const;
    // The innermost open element of a name (known by id), or -1; only in
    // HTML, or also in svg and math.
    long Innermost(std::uint8_t id, const Tag& tag, bool htmlOnly) const;
    long InnermostKnown(std::uint8_t id, bool htmlOnly) const {
        return InnermostInSlot(id, htmlOnly);
    }
    long InnermostInSlot(std::size_t slot, bool htmlOnly) const {
        const long html = Head(slot, 0);
        return htmlOnly ? html : std::max<long>(html, Head(slot, 1));
    }
    long InnermostBoundary(Boundary boundary) const {
        return stack_.empty() ? -1 : stack_.back().boundary[boundary];
    }
    // The head of the list of open elements of a name slot in HTML (0) or
    // in svg and math (1), linked through sameNameBelow.
    std::int16_t& Head(std::size_t slot, int space) {
        return slot < 256 ? knownInnermost_[slot][space] : names_.Innermost(slot - 256, space);
    }
    std::int16_t Head(std::size_t slot, int space) const {
        return slot < 256 ? knownInnermost_[slot][space] : names_.Innermost(slot - 256, space);
    }
    void ClosePInButtonScope();
    // Closes an open li, or dt/dd, as a new one starts.
    void CloseListItem(std::uint8_t id);
    long FindTableInScope() const;
    void AnyOtherEndTag(const Tag& tag, std::uint8_t id);
    static unsigned BoundaryKindsOf(const OpenElement& e);
    static std::uint32_t FlagsOf(const OpenElement& e);
    bool Visible() const { return hiddenDepth_ == 0; }

    void NotifyStart(const OpenElement& e, const Tag& tag);
    void NotifyEnd(std::uint8_t id);
    void ShowInput(const Tag& tag);

    TextLayout& layout_;
    std::vector<OpenElement> stack_;
    // The innermost open element of each known name, in HTML and in svg
    // and math; those of unknown names are kept with their names.
    std::int16_t knownInnermost_[256][2];
    OpenNames names_;
    std::size_t hiddenDepth_ = 0;  // open elements that hide
    // BoundaryLanes of BoundaryKindsOf for every known HTML element, worked
    // out once.
    std::uint64_t htmlBoundaryLanes_[256][2] = {};
    // Inside the text of title, textarea, style, ...: whether it shows and
    // how the layout took its start.
    bool inRawText_ = false;
    bool rawTextShown_ = false;
    std::uint8_t rawTextId_ = 0;
    // The next text's first line break is dropped (after pre, listing,
    // textarea); after a dropped CR, so is an LF right after it.
    bool dropNextLineFeed_ = false;
    bool dropLineFeedAfterCr_ = false;
};

}  // namespace qoril::convert
