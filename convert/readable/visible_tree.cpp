/*
 * Turns the tokenizer's start tags, end tags and text into calls on a TextLayout, using a stack of
 * open elements built by a reduced set of HTML tree-construction rules. Those rules cover implied
 * closing of p, list items, options, ruby parts, table parts and headings, plus scopes and svg or
 * math foreign content. Each name becomes an element id through a compile-time perfect-hash table.
 * Each pushed element copies the boundary indexes of the one below with itself put in place, so
 * every scope test and every innermost-of-a-name lookup is a read, not a walk. Raw-text elements
 * are never pushed: a flag carries them to their end tag, and the returned TokenizerState tells
 * the tokenizer how to read their content. Only elements opened while visible notify the layout,
 * and each of them notifies its end once when popped, including the pops done by EndOfFile.
 */
#include "convert/readable/visible_tree.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace qoril::convert {

namespace {

// What an element is to the tree rules and to the layout.
enum : std::uint32_t {
    kSpecial = 1u << 0,     // stops "any other end tag"
    kBlock = 1u << 1,       // starts and ends a line
    kSetApart = 1u << 2,    // one empty line before and after
    kClosesP = 1u << 3,     // its start tag closes an open p
    kScope = 1u << 4,       // bounds "in scope"
    kHides = 1u << 5,       // never shown, nor what it holds
    kImpliedEnd = 1u << 6,  // closed by "generate implied end tags"
    kBreaksOut = 1u << 7,   // its start tag leaves svg or math
    // h1 to h6: a new one closes a heading that is the current node, and any heading end tag
    // closes the innermost heading in scope, whatever its level.
    kHeading = 1u << 8,
    kTableScope = 1u << 9,     // bounds "in table scope"
    kTableSection = 1u << 10,  // thead, tbody, tfoot
};

// One row per element the rules or the layout know; the rest are unknown
// and pair with their end tags by their whole name (OpenNames). The ids
// below follow the rows.
#define QORIL_ELEMENTS(X)                                                               \
    X(kA, "a", 0)                                                                       \
    X(kAddress, "address", kSpecial | kBlock | kClosesP)                                \
    X(kApplet, "applet", kSpecial | kScope)                                             \
    X(kArea, "area", kSpecial)                                                          \
    X(kArticle, "article", kSpecial | kBlock | kClosesP)                                \
    X(kAside, "aside", kSpecial | kBlock | kClosesP)                                    \
    X(kB, "b", kBreaksOut)                                                              \
    X(kBase, "base", kSpecial)                                                          \
    X(kBasefont, "basefont", kSpecial)                                                  \
    X(kBgsound, "bgsound", kSpecial)                                                    \
    X(kBig, "big", kBreaksOut)                                                          \
    X(kBlockquote, "blockquote", kSpecial | kBlock | kSetApart | kClosesP | kBreaksOut) \
    X(kBody, "body", kSpecial | kBreaksOut)                                             \
    X(kBr, "br", kSpecial | kBreaksOut)                                                 \
    X(kButton, "button", kSpecial)                                                      \
    X(kCaption, "caption", kSpecial | kScope | kBlock)                                  \
    X(kCenter, "center", kSpecial | kBlock | kClosesP | kBreaksOut)                     \
    X(kCode, "code", kBreaksOut)                                                        \
    X(kCol, "col", kSpecial)                                                            \
    X(kColgroup, "colgroup", kSpecial)                                                  \
    X(kDatalist, "datalist", kHides)                                                    \
    X(kDd, "dd", kSpecial | kBlock | kClosesP | kImpliedEnd | kBreaksOut)               \
    X(kDesc, "desc", 0)                                                                 \
    X(kDetails, "details", kSpecial | kBlock | kClosesP)                                \
    X(kDialog, "dialog", kBlock | kClosesP)                                             \
    X(kDir, "dir", kSpecial | kBlock | kClosesP)                                        \
    X(kDiv, "div", kSpecial | kBlock | kClosesP | kBreaksOut)                           \
    X(kDl, "dl", kSpecial | kBlock | kSetApart | kClosesP | kBreaksOut)                 \
    X(kDt, "dt", kSpecial | kBlock | kClosesP | kImpliedEnd | kBreaksOut)               \
    X(kEm, "em", kBreaksOut)                                                            \
    X(kEmbed, "embed", kSpecial | kBreaksOut)                                           \
    X(kFieldset, "fieldset", kSpecial | kBlock | kClosesP)                              \
    X(kFigcaption, "figcaption", kSpecial | kBlock | kClosesP)                          \
    X(kFigure, "figure", kSpecial | kBlock | kSetApart | kClosesP)                      \
    X(kFont, "font", 0)                                                                 \
    X(kFooter, "footer", kSpecial | kBlock | kClosesP)                                  \
    X(kForm, "form", kSpecial | kBlock | kClosesP)                                      \
    X(kFrame, "frame", kSpecial)                                                        \
    X(kFrameset, "frameset", kSpecial)                                                  \
    X(kH1, "h1", kSpecial | kBlock | kSetApart | kClosesP | kHeading | kBreaksOut)      \
    X(kH2, "h2", kSpecial | kBlock | kSetApart | kClosesP | kHeading | kBreaksOut)      \
    X(kH3, "h3", kSpecial | kBlock | kSetApart | kClosesP | kHeading | kBreaksOut)      \
    X(kH4, "h4", kSpecial | kBlock | kSetApart | kClosesP | kHeading | kBreaksOut)      \
    X(kH5, "h5", kSpecial | kBlock | kSetApart | kClosesP | kHeading | kBreaksOut)      \
    X(kH6, "h6", kSpecial | kBlock | kSetApart | kClosesP | kHeading | kBreaksOut)      \
    X(kHead, "head", kSpecial | kBreaksOut)                                             \
    X(kHeader, "header", kSpecial | kBlock | kClosesP)                                  \
    X(kHgroup, "hgroup", kSpecial | kBlock | kClosesP)                                  \
    X(kHr, "hr", kSpecial | kClosesP | kBreaksOut)                                      \
    X(kHtml, "html", kSpecial | kScope | kTableScope)                                   \
    X(kI, "i", kBreaksOut)                                                              \
    X(kIframe, "iframe", kSpecial | kHides)                                             \
    X(kImage, "image", 0)                                                               \
    X(kImg, "img", kSpecial | kBreaksOut)                                               \
    X(kInput, "input", kSpecial)                                                        \
    X(kKeygen, "keygen", kSpecial)                                                      \
    X(kLegend, "legend", kBlock)                                                        \
    X(kLi, "li", kSpecial | kBlock | kClosesP | kImpliedEnd | kBreaksOut)               \
    X(kLink, "link", kSpecial)                                                          \
    X(kListing, "listing", kSpecial | kBlock | kSetApart | kClosesP | kBreaksOut)       \
    X(kMain, "main", kSpecial | kBlock | kClosesP)                                      \
    X(kMarquee, "marquee", kSpecial | kScope)                                           \
    X(kMath, "math", 0)                                                                 \
    X(kMenu, "menu", kSpecial | kBlock | kClosesP | kBreaksOut)                         \
    X(kMeta, "meta", kSpecial | kBreaksOut)                                             \
    X(kNav, "nav", kSpecial | kBlock | kClosesP)                                        \
    X(kNobr, "nobr", kBreaksOut)                                                        \
    X(kNoembed, "noembed", kSpecial | kHides)                                           \
    X(kNoframes, "noframes", kSpecial | kHides)                                         \
    X(kNoscript, "noscript", kSpecial | kHides)                                         \
    X(kObject, "object", kSpecial | kScope)                                             \
    X(kOl, "ol", kSpecial | kBlock | kClosesP | kBreaksOut)                             \
    X(kOptgroup, "optgroup", kBlock | kImpliedEnd)                                      \
    X(kOption, "option", kBlock | kImpliedEnd)                                          \
    X(kP, "p", kSpecial | kBlock | kSetApart | kClosesP | kImpliedEnd | kBreaksOut)     \
    X(kParam, "param", kSpecial)                                                        \
    X(kPlaintext, "plaintext", kSpecial | kBlock | kSetApart | kClosesP)                \
    X(kPre, "pre", kSpecial | kBlock | kSetApart | kClosesP | kBreaksOut)               \
    X(kRb, "rb", kImpliedEnd)                                                           \
    X(kRp, "rp", kImpliedEnd | kHides)                                                  \
    X(kRt, "rt", kImpliedEnd)                                                           \
    X(kRtc, "rtc", kImpliedEnd)                                                         \
    X(kRuby, "ruby", kBreaksOut)                                                        \
    X(kS, "s", kBreaksOut)                                                              \
    X(kScript, "script", kSpecial | kHides)                                             \
    X(kSearch, "search", kSpecial | kBlock | kClosesP)                                  \
    X(kSection, "section", kSpecial | kBlock | kClosesP)                                \
    X(kSelect, "select", kSpecial)                                                      \
    X(kSmall, "small", kBreaksOut)                                                      \
    X(kSource, "source", kSpecial)                                                      \
    X(kSpan, "span", kBreaksOut)                                                        \
    X(kStrike, "strike", kBreaksOut)                                                    \
    X(kStrong, "strong", kBreaksOut)                                                    \
    X(kStyle, "style", kSpecial | kHides)                                               \
    X(kSub, "sub", kBreaksOut)                                                          \
    X(kSummary, "summary", kSpecial | kBlock | kClosesP)                                \
    X(kSup, "sup", kBreaksOut)                                                          \
    X(kSvg, "svg", 0)                                                                   \
    X(kTable, "table", kSpecial | kScope | kTableScope | kBlock | kBreaksOut)           \
    X(kTbody, "tbody", kSpecial | kTableSection)                                        \
    X(kTd, "td", kSpecial | kScope)                                                     \
    X(kTemplate, "template", kSpecial | kScope | kTableScope | kHides)                  \
    X(kTextarea, "textarea", kSpecial)                                                  \
    X(kTfoot, "tfoot", kSpecial | kTableSection)                                        \
    X(kTh, "th", kSpecial | kScope)                                                     \
    X(kThead, "thead", kSpecial | kTableSection)                                        \
    X(kTitle, "title", kSpecial | kHides)                                               \
    X(kTr, "tr", kSpecial | kBlock)                                                     \
    X(kTrack, "track", kSpecial)                                                        \
    X(kTt, "tt", kBreaksOut)                                                            \
    X(kUl, "ul", kSpecial | kBlock | kClosesP | kBreaksOut)                             \
    X(kVar, "var", kBreaksOut)                                                          \
    X(kWbr, "wbr", kSpecial)                                                            \
    X(kXmp, "xmp", kSpecial | kBlock | kSetApart | kClosesP)                            \
    X(kMi, "mi", 0)                                                                     \
    X(kMo, "mo", 0)                                                                     \
    X(kMn, "mn", 0)                                                                     \
    X(kMs, "ms", 0)                                                                     \
    X(kMtext, "mtext", 0)                                                               \
    X(kAnnotationXml, "annotation-xml", 0)                                              \
    X(kForeignObject, "foreignobject", 0)

// One id per row of QORIL_ELEMENTS, in row order, so an id indexes kElements directly; kUnknown
// equals the number of rows and has no row, which is why lookups guard with id < kUnknown.
enum ElementId : std::uint8_t {
#define QORIL_ID(id, name, flags) id,
    QORIL_ELEMENTS(QORIL_ID)
#undef QORIL_ID
        kUnknown
};

// The name and the flag bits of one known element.
struct ElementRow {
    std::string_view name;
    std::uint32_t flags;
};

// Indexed by ElementId; there is no entry for kUnknown.
constexpr ElementRow kElements[] = {
#define QORIL_ROW(id, name, flags) {name, flags},
    QORIL_ELEMENTS(QORIL_ROW)
#undef QORIL_ROW
};

// Elements are found by the tokenizer's hash of the name in one look: a
// multiplier is chosen once so that every known name gets a slot of its
// own, and the name in the slot is compared as two 8-byte words and a
// length (every known name has at most 16 bytes; the tokenizer zeroes the
// name before reading it). Slots without a name hold kUnknown, whose
// length no name has.
class ElementIndex {
  public:
    // Packs each known name into two words, hashes it as a tag name would be hashed, then tries
    // odd multipliers, starting at 0x9E3779B1 and stepping by 2, until every hash falls in a slot
    // of its own.
    constexpr ElementIndex() {
        std::uint32_t hashes[std::size(kElements)] = {};
        for (std::size_t id = 0; id < std::size(kElements); ++id) {
            const std::string_view name = kElements[id].name;
            std::uint64_t words[kMaxTagName / 8] = {};
            for (std::size_t i = 0; i < name.size(); ++i)
                PutNameByte(words, i, name[i]);
            words_[id][0] = words[0];
            words_[id][1] = words[1];
            lengths_[id] = static_cast<std::uint8_t>(name.size());
            hashes[id] = TagNameHash(words, name.size(), 0);
        }
        // The extra row for kUnknown, so that Find can compare the row of an empty slot without a
        // special case.
        words_[kUnknown][0] = words_[kUnknown][1] = 0;
        lengths_[kUnknown] = 0xFF;
        // Each attempt refills every slot with kUnknown and stops at the first collision; the loop
        // ends only when a multiplier gives all rows distinct slots.
        for (multiplier_ = 0x9E3779B1u;; multiplier_ += 2) {
            slots_.fill(kUnknown);
            bool distinct = true;
            for (std::size_t id = 0; id < std::size(kElements) && distinct; ++id) {
                std::uint8_t& slot = slots_[Slot(hashes[id])];
                // A slot still holding kUnknown is free; finding an id there means two names
                // collide under this multiplier.
                distinct = slot == kUnknown;
                slot = static_cast<std::uint8_t>(id);
            }
            if (distinct) break;
        }
    }
    // One slot read and one compare: a name that is not known either lands on an empty slot, whose
    // 0xFF length never matches, or on a known name's slot, where the words differ. Both cases
    // return kUnknown.
    std::uint8_t Find(const Tag& tag) const {
        const std::uint8_t id = slots_[Slot(tag.nameHash)];
        const bool same = words_[id][0] == tag.nameWords[0] && words_[id][1] == tag.nameWords[1] &&
                          lengths_[id] == tag.nameLength;
        return same ? id : static_cast<std::uint8_t>(kUnknown);
    }

  private:
    // 4096 slots for about 130 names, so a collision-free multiplier is looked for in a sparse
    // table.
    static constexpr unsigned kSlotBits = 12;
    constexpr std::size_t Slot(std::uint32_t hash) const {
        // Multiplicative hashing: the product wraps modulo 2^32 and its top 12 bits pick the slot,
        // which is always in 0..4095.
        return (hash * multiplier_) >> (32 - kSlotBits);
    }
    std::uint32_t multiplier_ = 0;
    std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots_ = {};
    // One row more than kElements, for kUnknown.
    std::uint64_t words_[std::size(kElements) + 1][2] = {};
    std::uint8_t lengths_[std::size(kElements) + 1] = {};
};

// Worked out by the compiler: no test at each use whether it is built.
constexpr ElementIndex kElementIndex;

// Hands out the table built at compile time.
const ElementIndex& Elements() {
    return kElementIndex;
}

// kUnknown and foreign ids past the table never count as headings; the bound check keeps kElements
// from being read past its end.
bool IsHeading(std::uint8_t id) {
    return id < kUnknown && (kElements[id].flags & kHeading);
}

// Only a is folded to lower case, so b must already be lower case: "Text/HTML" matches
// "text/html", but "text" does not match "TEXT".
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (x != b[i]) return false;
    }
    return true;
}

// The rules for parsing integers: white space, a sign, digits; false when
// there are no digits. Values beyond a billion are held there.
bool ParseInteger(std::string_view text, std::int64_t& value) {
    // Leading white space is skipped before the optional sign.
    std::size_t i = 0;
    while (i < text.size() && IsTagSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // A sign with no digit after it, or empty text, fails and leaves value untouched, so callers
    // keep their default.
    if (i == text.size() || !IsAsciiDigit(text[i])) return false;
    std::int64_t n = 0;
    while (i < text.size() && IsAsciiDigit(text[i])) {
        // The clamp keeps n at most a billion, so n * 10 never overflows. For example,
        // "99999999999" yields 1000000000 and "  -12px" yields -12, since the loop stops at the
        // first non-digit.
        n = std::min<std::int64_t>(n * 10 + (text[i++] - '0'), 1'000'000'000);
    }
    value = negative ? -n : n;
    return true;
}

}  // namespace

// Name slots 0..255 are the known ids themselves; unknown names take 256 plus their slot in
// names_.
static_assert(kUnknown < 256, "element ids fit the first half of the name slots");
// Stack indexes are stored as int16 lanes in each element's boundary words, with -1 meaning none.
static_assert(kMaxOpenElements < 32767, "stack indexes fit std::int16_t");
static_assert(kMaxOpenElements <= OpenNames::kSlots / 2,
              "a slot whose name has no open element is always found to reuse");

// Works out once, for every known HTML id, which boundary lanes such an element fills, so that
// Push can skip BoundaryKindsOf for the common case.
VisibleTree::VisibleTree(TextLayout& layout) : layout_(layout) {
    // Push pops before it would pass kMaxOpenElements, so the stack never reallocates and
    // references to its back stay valid while an element is being filled in.
    stack_.reserve(kMaxOpenElements);
    for (std::uint8_t id = 0; id < kUnknown; ++id) {
        OpenElement e{};
        e.id = id;
        e.ns = Namespace::kHtml;
        BoundaryLanes(BoundaryKindsOf(e), htmlBoundaryLanes_[id]);
    }
    // -1 marks an empty list; index 0 holds HTML elements and index 1 foreign ones of the same
    // name.
    for (auto& heads : knownInnermost_)
        heads[0] = heads[1] = -1;
}

// Every open element of a name slot has that very name, so the innermost
// one is the head of its list: no end tag walks the open elements.
long VisibleTree::Innermost(std::uint8_t id, const Tag& tag, bool htmlOnly) const {
    // A known id has its own list; an unknown name is first looked up among the names of open
    // elements, and a name with no slot has nothing open.
    if (id < kUnknown) return InnermostKnown(id, htmlOnly);
    const int slot = names_.Find(tag);
    return slot == OpenNames::kNone ? -1 : InnermostInSlot(256 + slot, htmlOnly);
}

// Unknown HTML elements have no flags, so they are neither special nor scope bounds.
std::uint32_t VisibleTree::FlagsOf(const OpenElement& e) {
    // HTML elements take the flags of their table row.
    if (e.ns == Namespace::kHtml) return e.id < kUnknown ? kElements[e.id].flags : 0;
    // In svg and math only the integration points are special, and they
    // bound scopes as applet or object do.
    return e.integration || e.id == kMi || e.id == kMo || e.id == kMn || e.id == kMs ||
                   e.id == kMtext || e.id == kAnnotationXml
               ? (kSpecial | kScope)
               : 0;
}

// The boundary kinds an open element is (a bit per Boundary).
unsigned VisibleTree::BoundaryKindsOf(const OpenElement& e) {
    // Derives every boundary kind from the flags, plus a few ids by name. For example, div is
    // special, a list-sibling boundary and HTML; p is special and HTML, but not a list-sibling
    // boundary; ol also bounds list-item scope.
    const std::uint32_t flags = FlagsOf(e);
    const bool html = e.ns == Namespace::kHtml;
    const bool scope = flags & kScope;
    const bool special = flags & kSpecial;
    auto bit = [](bool is, Boundary b) { return is ? 1u << b : 0u; };
    return bit(special, kSpecialBoundary) | bit(scope, kScopeBoundary) |
           bit(scope || (html && e.id == kButton), kButtonBoundary) |
           bit(scope || (html && (e.id == kOl || e.id == kUl)), kListItemBoundary) |
           bit(flags & kTableScope, kTableBoundary) |
           bit(special && !(html && (e.id == kAddress || e.id == kDiv || e.id == kP)),
               kListSiblingBoundary) |
           bit(html, kHtmlBoundary);
}

// Packs the kinds into eight int16 lanes held in two words; each kind's lane becomes all ones, so
// the result is a mask for Push's blend. For example, kinds 0b101 sets lanes 0 and 2 to 0xFFFF.
void VisibleTree::BoundaryLanes(unsigned kinds, std::uint64_t (&lanes)[2]) {
    std::int16_t entries[8] = {};
    // k &= k - 1 clears the lowest set bit, and __builtin_ctz names it, so the loop runs once per
    // kind.
    for (unsigned k = kinds; k != 0; k &= k - 1)
        entries[__builtin_ctz(k)] = -1;
    std::memcpy(lanes, entries, sizeof entries);
}

void VisibleTree::Text(std::string_view text) {
    // Raw text goes to the layout only when its element was chosen to be shown; otherwise its
    // content is dropped.
    if (inRawText_) {
        if (!rawTextShown_) return;
    } else if (!Visible()) {
        // The leading-newline rule applies only to the token right after the start tag, so hidden
        // text ends it.
        dropNextLineFeed_ = dropLineFeedAfterCr_ = false;
        return;
    }
    // After pre, listing or textarea, one leading LF, CR or CR LF is dropped. Text may arrive in
    // pieces, so a lone CR at the end of one piece leaves dropLineFeedAfterCr_ set to drop an LF
    // at the start of the next.
    if (dropNextLineFeed_ || dropLineFeedAfterCr_) {
        // Reads the first byte, so the text handed in is expected to be non-empty.
        const char first = text[0];
        if (dropLineFeedAfterCr_ && first == '\n') {
            text.remove_prefix(1);
        } else if (dropNextLineFeed_ && (first == '\n' || first == '\r')) {
            text.remove_prefix(1);
            // Traced: "\r\nabc" loses both bytes and shows "abc"; "\r" alone returns empty with
            // the CR flag set, and a next piece "\nx" shows "x".
            if (first == '\r') {
                dropNextLineFeed_ = false;
                dropLineFeedAfterCr_ = true;
                // Returns with dropLineFeedAfterCr_ still set, so the LF may come in the next
                // piece.
                if (text.empty()) return;
                if (text[0] == '\n') text.remove_prefix(1);
            }
        }
        // Whatever happened, the rule applies once.
        dropNextLineFeed_ = dropLineFeedAfterCr_ = false;
        if (text.empty()) return;
    }
    layout_.Text(text);
}

// The current node, not any open element, decides whether foreign rules apply.
bool VisibleTree::InForeignContent() const {
    return !stack_.empty() && stack_.back().ns != Namespace::kHtml;
}

void VisibleTree::EndOfFile() {
    // Raw text still open at the end closes its preformatted run. Unlike at an end tag, no block
    // follows it here.
    if (inRawText_ && rawTextShown_) layout_.EndPreformatted();
    // Pops every element so that each shown one sends its end to the layout before Finish.
    while (!stack_.empty())
        PopOne();
    layout_.Finish();
}

TokenizerState VisibleTree::StartTag(const Tag& tag) {
    // Any tag between a start tag and a newline means the newline is no longer first.
    dropNextLineFeed_ = dropLineFeedAfterCr_ = false;
    const std::uint8_t id = Elements().Find(tag);
    // At an integration point, tags follow the HTML rules. Elsewhere in svg or math, only
    // break-out tags, or a font with color, face or size, leave the foreign content, after popping
    // back to an HTML element or an integration point.
    if (InForeignContent() && !stack_.back().integration) {
        const bool breaksOut =
            (id < kUnknown && (kElements[id].flags & kBreaksOut)) ||
            (id == kFont && (tag.Has(Attribute::kColor) || tag.Has(Attribute::kFace) ||
                             tag.Has(Attribute::kSize)));
        if (!breaksOut) {
            ForeignStartTag(tag, id);
            return TokenizerState::kData;
        }
        while (InForeignContent() && !stack_.back().integration)
            PopOne();
    }
    return HtmlStartTag(tag, id);
}

void VisibleTree::ForeignStartTag(const Tag& tag, std::uint8_t id) {
    // A self-closing foreign element opens nothing, so it needs no end tag.
    if (tag.selfClosing) return;  // acknowledged: nothing to open
    // The namespace is inherited from the current node, unless the tag itself is svg or math.
    Namespace ns = stack_.back().ns;
    if (id == kSvg) ns = Namespace::kSvg;
    if (id == kMath) ns = Namespace::kMath;
    bool integration;
    if (ns == Namespace::kSvg) {
        // In svg, foreignObject, desc and title take HTML content.
        integration = id == kForeignObject || id == kDesc || id == kTitle;
    } else if (id == kAnnotationXml) {
        // annotation-xml takes HTML content only when its encoding is one of these two types,
        // compared without regard to ASCII case.
        const std::string& encoding = tag.Value(Attribute::kEncoding);
        integration = EqualsIgnoringAsciiCase(encoding, "text/html") ||
                      EqualsIgnoringAsciiCase(encoding, "application/xhtml+xml");
    } else {
        // mi, mo, mn, ms and mtext take HTML start tags (but mglyph and
        // malignmark, which are foreign elements either way).
        integration = id == kMi || id == kMo || id == kMn || id == kMs || id == kMtext;
    }
    // Foreign elements never hide by themselves; they are still covered by the svg or math element
    // that opened the foreign content.
    Push(tag, id, ns, false, integration);
}

TokenizerState VisibleTree::HtmlStartTag(const Tag& tag, std::uint8_t id) {
    // Unknown elements have no flags, so they close no p and hide nothing unless they carry the
    // hidden attribute.
    const std::uint32_t flags = id < kUnknown ? kElements[id].flags : 0;
    switch (id) {
        case kHtml:
        case kBody:
        case kHead:
        case kFrameset:
        case kFrame:
            // The document's frame: nothing to show or close. Content
            // after </head> or </body> still belongs to the body.
            return TokenizerState::kData;
        // Entered from HTML, svg and math are pushed as hiding, so neither they nor their content
        // reach the layout.
        case kSvg:
        case kMath:
            if (!tag.selfClosing) {
                Push(tag, id, id == kSvg ? Namespace::kSvg : Namespace::kMath, true);
            }
            return TokenizerState::kData;
        // These are never pushed; StartRawText handles them until their end tag.
        case kTitle:
        case kTextarea:
        case kStyle:
        case kXmp:
        case kIframe:
        case kNoembed:
        case kNoframes:
        case kNoscript:
        case kScript:
        case kPlaintext:
            return StartRawText(tag, id);
        // br is void: it is shown but never opened.
        case kBr:
            if (Visible()) layout_.LineBreak();
            return TokenizerState::kData;
        case kHr:
            ClosePInButtonScope();
            // The p is closed even when the rule itself is not shown.
            if (Visible() && !tag.Has(Attribute::kHidden)) layout_.Rule();
            return TokenizerState::kData;
        // An image shows its alt text inline, when it has one.
        case kImg:
        case kImage:
            if (Visible() && !tag.Has(Attribute::kHidden) && !tag.Value(Attribute::kAlt).empty())
                layout_.Text(tag.Value(Attribute::kAlt));
            return TokenizerState::kData;
        case kInput:
            ShowInput(tag);
            return TokenizerState::kData;
        // Void or frame elements with nothing to show; none is pushed, so no end tag has to pair
        // with them.
        case kArea:
        case kBase:
        case kBasefont:
        case kBgsound:
        case kCol:
        case kEmbed:
        case kKeygen:
        case kLink:
        case kMeta:
        case kParam:
        case kSource:
        case kTrack:
        case kWbr:
        case kColgroup:
            return TokenizerState::kData;
        case kLi:
        case kDd:
        case kDt:
            // After the open sibling is closed, the item goes on to the common path below, which
            // closes a p and pushes it.
            CloseListItem(id);
            break;
        case kOption:
            if (!stack_.empty() && stack_.back().id == kOption) PopOne();
            break;
        case kOptgroup:
            // A new optgroup closes a current option first, and then a current optgroup.
            if (!stack_.empty() && stack_.back().id == kOption) PopOne();
            if (!stack_.empty() && stack_.back().id == kOptgroup) PopOne();
            break;
        case kButton:
            // A button inside a button closes the outer one first.
            if (const long i = FindInScope(kButton, kScopeBoundary); i >= 0) PopThrough(i);
            break;
        case kRb:
        case kRtc:
            // rb and rtc close any rb, rp, rt or rtc that is the current node, but only when a
            // ruby is in scope.
            if (FindInScope(kRuby, kScopeBoundary) >= 0) {
                while (!stack_.empty() && (stack_.back().id == kRb || stack_.back().id == kRp ||
                                           stack_.back().id == kRt || stack_.back().id == kRtc))
                    PopOne();
            }
            break;
        case kRt:
        case kRp:
            // rt and rp close rb, rp and rt, but keep an open rtc, so they can sit inside it.
            if (FindInScope(kRuby, kScopeBoundary) >= 0) {
                while (!stack_.empty() && (stack_.back().id == kRb || stack_.back().id == kRp ||
                                           stack_.back().id == kRt))
                    PopOne();
            }
            break;
        case kTable:
            // InnermostKnown returns -1 when absent, which is below any t. For example, with a
            // table at 2 and a td at 4, the new table sits in a cell and the outer one stays open;
            // with no cell or caption above it, the outer table ends.
            if (const long t = FindTableInScope(); t >= 0 && InnermostKnown(kTd, true) < t &&
                                                   InnermostKnown(kTh, true) < t &&
                                                   InnermostKnown(kCaption, true) < t) {
                PopThrough(t);  // a table directly in a table ends it
            }
            break;
        case kCaption:
        case kTbody:
        case kThead:
        case kTfoot:
        case kTr:
            if (FindTableInScope() < 0) return TokenizerState::kData;  // outside a table: ignored
            // A row keeps an open table body, so the row goes inside it; a caption or body clears
            // back to the table itself.
            ClearBackToTable(id == kTr, false);
            break;
        case kTd:
        case kTh:
            if (FindTableInScope() < 0) return TokenizerState::kData;
            // Clears back to a row, a body or the table. ClearBackToTable stops at the table found
            // in scope, so the stack is not empty.
            ClearBackToTable(true, true);
            // A cell directly under a table or body gets a row opened for it, with an empty tag.
            if (stack_.back().id != kTr) Push(Tag{}, kTr, Namespace::kHtml, false);
            break;
        default:
            break;
    }
    // Block-level starts close an open p in button scope before they are pushed.
    if (flags & kClosesP) ClosePInButtonScope();
    if (flags & kHeading) {
        // Only a heading that is the current node is closed; one further down stays open.
        if (!stack_.empty() && IsHeading(stack_.back().id)) PopOne();
    }
    // A hidden attribute hides any element, known or not, together with its content.
    const bool hides = (flags & kHides) || tag.Has(Attribute::kHidden);
    Push(tag, id, Namespace::kHtml, hides);
    // Set after Push, so the next text token loses its leading newline.
    if (id == kPre || id == kListing) dropNextLineFeed_ = true;
    return TokenizerState::kData;
}

TokenizerState VisibleTree::StartRawText(const Tag& tag, std::uint8_t id) {
    // Of the raw-text elements, only xmp and plaintext close a p.
    if (id == kXmp || id == kPlaintext) ClosePInButtonScope();
    inRawText_ = true;
    rawTextId_ = id;
    // Of the raw-text elements, only textarea, xmp and plaintext are ever shown; title, script,
    // style and the like never are.
    rawTextShown_ = Visible() && !tag.Has(Attribute::kHidden) &&
                    (id == kTextarea || id == kXmp || id == kPlaintext);
    if (rawTextShown_) {
        // textarea is a plain block; xmp and plaintext are set apart by empty lines.
        layout_.Block(id != kTextarea);
        layout_.BeginPreformatted();
    }
    switch (id) {
        case kTitle:
            // RCDATA still decodes character references, as title and textarea need.
            return TokenizerState::kRcdata;
        case kTextarea:
            dropNextLineFeed_ = true;
            return TokenizerState::kRcdata;
        case kScript:
            return TokenizerState::kScriptData;
        case kPlaintext:
            // PLAINTEXT has no end tag, so this raw text lasts until EndOfFile.
            return TokenizerState::kPlaintext;
        default:
            return TokenizerState::kRawtext;
    }
}

void VisibleTree::EndTag(const Tag& tag) {
    // A pending leading-newline drop never outlives a tag.
    dropNextLineFeed_ = dropLineFeedAfterCr_ = false;
    if (inRawText_) {
        // In a text state the tokenizer hands on only the element's own end
        // tag.
        inRawText_ = false;
        // Closes the run in the reverse order of StartRawText's Block and BeginPreformatted.
        if (rawTextShown_) {
            layout_.EndPreformatted();
            layout_.Block(rawTextId_ != kTextarea);
        }
        return;
    }
    const std::uint8_t id = Elements().Find(tag);
    // Foreign rules get the tag first; when they decline it, the HTML rules handle it.
    if (InForeignContent() && ForeignEndTag(tag, id)) return;
    HtmlEndTag(tag, id);
}

// An end tag in svg or math closes the innermost element of its name, as
// long as no HTML element comes first; "</p>" and "</br>" leave the
// foreign content. Returns false when HTML rules take the tag.
bool VisibleTree::ForeignEndTag(const Tag& tag, std::uint8_t id) {
    // Both leave the foreign content and are then handled as HTML, as a line break or as the end
    // of a p.
    if (id == kBr || id == kP) {
        while (InForeignContent() && !stack_.back().integration)
            PopOne();
        return false;
    }
    // For example, with div at 0, svg at 1 and g at 2: </g> finds g at 2, above the div at 0, and
    // closes it. </div> finds nothing above 0 and goes on to the HTML rules.
    const long html = InnermostBoundary(kHtmlBoundary);
    const long match = Innermost(id, tag, false);
    if (match > html) {
        PopThrough(match);
        return true;
    }
    return html < 0;  // with no HTML element open the tag is dropped
}

// Unknown ids have no flags and reach AnyOtherEndTag.
void VisibleTree::HtmlEndTag(const Tag& tag, std::uint8_t id) {
    const std::uint32_t flags = id < kUnknown ? kElements[id].flags : 0;
    switch (id) {
        // The frame of the document is never pushed, so there is nothing to close.
        case kHtml:
        case kBody:
        case kHead:
        case kFrameset:
            return;
        case kBr:
            if (Visible()) layout_.LineBreak();
            return;
        case kP:
            // p closes in button scope; with no open p, its end tag still shows an empty
            // paragraph.
            if (const long i = FindInScope(kP, kButtonBoundary); i >= 0) {
                PopThrough(i);
            } else if (Visible()) {
                layout_.Block(true);  // "</p>" alone is an empty paragraph
            }
            return;
        case kLi:
            if (const long i = FindInScope(kLi, kListItemBoundary); i >= 0) PopThrough(i);
            return;
        case kTable:
        case kTbody:
        case kThead:
        case kTfoot:
        case kTr:
        case kTd:
        case kTh:
        case kCaption:
            // Table parts close only within table scope, so an end tag cannot close past the
            // innermost table.
            if (const long i = FindInScope(id, kTableBoundary); i >= 0) PopThrough(i);
            return;
        default:
            break;
    }
    // Any heading end tag closes the innermost heading of any level: </h2> closes an open h3.
    if (flags & kHeading) {
        if (const long i = FindHeadingInScope(); i >= 0) PopThrough(i);
        return;
    }
    // template is special but pairs like an unknown element, because it hides its content.
    if ((flags & kSpecial) && id != kTemplate) {
        if (const long i = FindInScope(id, kScopeBoundary); i >= 0) PopThrough(i);
        return;
    }
    AnyOtherEndTag(tag, id);
}

void VisibleTree::AnyOtherEndTag(const Tag& tag, std::uint8_t id) {
    // Closes the innermost HTML element of this name only if no special element lies above it. For
    // example, with div at 0, b at 1 and p at 2, </b> is ignored, since the special boundary is at
    // 2.
    const long i = Innermost(id, tag, true);
    // The >= lets a special element close itself, because its own index is its special boundary.
    if (i >= 0 && i >= InnermostBoundary(kSpecialBoundary)) PopThrough(i);
}

long VisibleTree::FindInScope(std::uint8_t id, Boundary boundary) const {
    // Only HTML elements count. The element is in scope when it lies at or above the innermost
    // boundary of that kind; the element itself may be that boundary, as table is for table scope.
    const long i = InnermostKnown(id, true);
    return i >= 0 && i >= InnermostBoundary(boundary) ? i : -1;
}

long VisibleTree::FindHeadingInScope() const {
    long i = -1;
    // Takes the innermost heading of any level, since the largest index is nearest the top.
    for (std::uint8_t h : {kH1, kH2, kH3, kH4, kH5, kH6})
        i = std::max(i, InnermostKnown(h, true));
    return i >= 0 && i >= InnermostBoundary(kScopeBoundary) ? i : -1;
}

long VisibleTree::FindTableInScope() const {
    return FindInScope(kTable, kTableBoundary);
}

void VisibleTree::ClosePInButtonScope() {
    // Button scope adds button to the usual scope bounds, so a p outside a button is not closed
    // from inside it.
    if (const long i = FindInScope(kP, kButtonBoundary); i >= 0) PopThrough(i);
}

// A new li closes the open li; a new dt or dd the open dt or dd, as long as
// no special element but address, div and p stands between.
void VisibleTree::CloseListItem(std::uint8_t id) {
    // dd and dt close each other, so the nearer of the two is taken.
    const long i = id == kLi ? InnermostKnown(kLi, true)
                             : std::max(InnermostKnown(kDd, true), InnermostKnown(kDt, true));
    if (i >= 0 && i >= InnermostBoundary(kListSiblingBoundary)) PopThrough(i);
}

// Pops until the current node is the innermost table (or template), or
// also a table body, or also a row: where a new body, row or cell goes.
void VisibleTree::ClearBackToTable(bool keepSection, bool keepRow) {
    while (!stack_.empty()) {
        const OpenElement& e = stack_.back();
        const std::uint32_t flags = FlagsOf(e);
        // Only html, table and template carry kTableScope, so the loop stops at one of them.
        if (flags & kTableScope) return;
        if (e.ns == Namespace::kHtml) {
            // Foreign elements on the way are always popped.
            if (keepSection && (flags & kTableSection)) return;
            if (keepRow && e.id == kTr) return;
        }
        PopOne();
    }
}

void VisibleTree::Push(const Tag& tag, std::uint8_t id, Namespace ns, bool hides,
                       bool integration) {
    // At the cap the stack flattens instead of growing.
    if (stack_.size() == kMaxOpenElements) {
        // Flattened. Inside an element that hides (svg and math among them)
        // the new element is not opened, so that the hiding one stays open
        // until its own end tag; elsewhere it takes the innermost element's
        // place.
        if (stack_.back().hides) return;
        PopOne();
    }
    const auto index = static_cast<std::int16_t>(stack_.size());
    // Built in place: a copy of a struct just written byte by byte stalls
    // on the store buffer, and this runs for every tag.
    OpenElement& e = stack_.emplace_back();
    e.id = id;
    e.ns = ns;
    e.hides = hides;
    e.shown = false;
    e.integration = integration;
    // Known ids use their id as their name slot; unknown names take a slot in names_ shared by
    // every open element of the same name.
    e.nameSlot = static_cast<std::uint16_t>(id < kUnknown ? id : 256 + names_.Add(tag));
    const bool html = ns == Namespace::kHtml;
    // The boundaries are those of the element below, with this one in
    // place of each kind it is: a blend of two words, without a loop.
    std::uint64_t lanes[2];
    // Known HTML ids use the lanes the constructor worked out; foreign or unknown elements compute
    // theirs now.
    if (html && id < kUnknown) {
        lanes[0] = htmlBoundaryLanes_[id][0];
        lanes[1] = htmlBoundaryLanes_[id][1];
    } else {
        BoundaryLanes(BoundaryKindsOf(e), lanes);
    }
    // With nothing below, every lane reads -1.
    std::uint64_t below[2] = {~std::uint64_t{0}, ~std::uint64_t{0}};  // -1: none
    if (index > 0) std::memcpy(below, stack_[index - 1].boundary, sizeof below);
    // Copies the index into all four 16-bit lanes of a word.
    const std::uint64_t here = static_cast<std::uint16_t>(index) * 0x0001000100010001ull;
    // For example, a div pushed at 3 over lanes holding a scope boundary at 1: its special,
    // list-sibling and HTML lanes become 3, while the scope lane keeps 1.
    for (int i = 0; i < 2; ++i)
        below[i] = (below[i] & ~lanes[i]) | (here & lanes[i]);
    std::memcpy(e.boundary, below, sizeof below);
    // Links this element at the head of its name's list in its namespace, so PopOne can restore
    // the previous innermost one.
    std::int16_t& innermost = Head(e.nameSlot, html ? 0 : 1);
    e.sameNameBelow = innermost;
    innermost = index;
    // Counted before the visibility check, so a hiding element never notifies the layout itself.
    if (hides) ++hiddenDepth_;
    // Only HTML elements notify the layout. shown records that, so PopOne notifies an end only for
    // elements whose start was notified.
    if (Visible() && html) {
        stack_.back().shown = true;
        NotifyStart(stack_.back(), tag);
    }
}

void VisibleTree::PopOne() {
    const OpenElement& e = stack_.back();
    // Restores the previous innermost element of this name.
    Head(e.nameSlot, e.ns == Namespace::kHtml ? 0 : 1) = e.sameNameBelow;
    if (e.hides) --hiddenDepth_;
    // Copied before pop_back, since e refers into the stack.
    const bool shown = e.shown;
    const std::uint8_t id = e.id;
    stack_.pop_back();
    if (shown) NotifyEnd(id);
}

void VisibleTree::PopThrough(std::size_t index) {
    // Pops the element at index and all above it; index 0 empties the stack.
    while (stack_.size() > index)
        PopOne();
}

void VisibleTree::NotifyStart(const OpenElement& e, const Tag& tag) {
    switch (e.id) {
        case kUl:
        case kMenu:
        case kDir:
            layout_.BeginList(ListNumbering::kBullet, false, 0, false);
            return;
        // start stays 1 when the attribute is missing or has no digits; a type that cannot be read
        // falls back to decimal.
        case kOl: {
            std::int64_t start = 1;
            const bool hasStart = ParseInteger(tag.Value(Attribute::kStart), start);
            layout_.BeginList(
                NumberingFromType(tag.Value(Attribute::kType), ListNumbering::kDecimal), hasStart,
                start, tag.Has(Attribute::kReversed));
            return;
        }
        case kLi: {
            std::int64_t value = 0;
            const bool hasValue = ParseInteger(tag.Value(Attribute::kValue), value);
            // A type giving kBullet, including the default, counts as no numbering of the item's
            // own.
            const ListNumbering numbering =
                NumberingFromType(tag.Value(Attribute::kType), ListNumbering::kBullet);
            layout_.BeginListItem(hasValue, value, numbering != ListNumbering::kBullet, numbering);
            return;
        }
        case kDd:
            // dd starts a plain line and indents its content until NotifyEnd undoes both in
            // reverse order.
            layout_.Block(false);
            layout_.BeginIndent();
            return;
        case kTable:
            layout_.BeginTable();
            return;
        case kTr:
            layout_.BeginRow();
            return;
        case kTd:
        // A cell only begins one; NotifyEnd makes no call for it.
        case kTh:
            layout_.BeginCell();
            return;
        case kPre:
        case kListing:
            layout_.Block(true);
            layout_.BeginPreformatted();
            return;
        default:
            // Other block elements begin a line, set apart when their row says so; inline and
            // unknown elements make no call.
            if (e.id < kUnknown && (kElements[e.id].flags & kBlock))
                layout_.Block(kElements[e.id].flags & kSetApart);
            return;
    }
}

void VisibleTree::NotifyEnd(std::uint8_t id) {
    switch (id) {
        case kUl:
        case kMenu:
        case kDir:
        case kOl:
            layout_.EndList();
            return;
        case kLi:
            layout_.EndListItem();
            return;
        case kDd:
            layout_.EndIndent();
            layout_.Block(false);
            return;
        case kTable:
            layout_.EndTable();
            return;
        case kTr:
            layout_.EndRow();
            return;
        case kTd:
        case kTh:
            return;
        case kPre:
        case kListing:
            layout_.EndPreformatted();
            // Mirrors NotifyStart for pre: the run ends before the set-apart block.
            layout_.Block(true);
            return;
        default:
            if (id < kUnknown && (kElements[id].flags & kBlock))
                layout_.Block(kElements[id].flags & kSetApart);
            return;
    }
}

// Text fields and buttons show their value, as a browser draws it in the
// box; hidden fields, passwords, check boxes and the like show nothing.
void VisibleTree::ShowInput(const Tag& tag) {
    // The empty entry matches an input whose type is empty.
    if (!Visible() || tag.Has(Attribute::kHidden)) return;
    static constexpr std::string_view kShown[] = {"",      "text",   "search", "url",   "tel",
                                                  "email", "number", "submit", "reset", "button"};
    const std::string& type = tag.Value(Attribute::kType);
    std::string_view trimmed = type;
    for (std::string_view shown : kShown) {
        // Compared as lower case, so "TEXT" matches "text"; a type not listed shows nothing,
        // except image, which shows its alt text.
        if (EqualsIgnoringAsciiCase(trimmed, shown)) {
            if (!tag.Value(Attribute::kValue).empty()) layout_.Text(tag.Value(Attribute::kValue));
            return;
        }
    }
    if (EqualsIgnoringAsciiCase(trimmed, "image") && !tag.Value(Attribute::kAlt).empty())
        layout_.Text(tag.Value(Attribute::kAlt));
}

}  // namespace qoril::convert
