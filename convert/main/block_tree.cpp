/*
 * Maps tag names to the elements the main-text style tells apart, and holds the out-of-line rules
 * its block tree opens and closes elements by. Each tag's name is looked up once in a perfect-hash
 * table built at compile time from kKnown. IsBlock says which elements bound a block of text, and
 * ClosesP says which start tags first close an open p. TextStateOf picks the tokenizer's text
 * state for the raw and hidden elements. BlockTree::Find searches the open stack for the implied
 * end tags.
 */
#include "convert/main/block_tree.h"

#include <array>
#include <string_view>

namespace qoril::convert::main_text {

namespace {

// One row of the name table; its index in kKnown is what a hash slot stores, so each index must
// stay below 0xFF, the empty-slot mark.
struct Known {
    std::string_view name;
    Element element;
    bool breaksOut;
};

// Every name the style tells apart; the others are kOther. `breaksOut`: the
// HTML start tags that end svg and math content where they stand.
constexpr Known kKnown[] = {
    {"a", kA, false},
    {"address", kAddress, false},
    {"article", kArticle, false},
    {"aside", kAside, false},
    {"blockquote", kBlockquote, true},
    {"body", kBody, true},
    {"br", kBr, true},
    {"button", kButton, false},
    {"caption", kCaption, false},
    {"center", kCenter, true},
    {"dd", kDd, true},
    {"details", kDetails, false},
    {"dialog", kDialog, false},
    {"div", kDiv, true},
    {"dl", kDl, true},
    {"dt", kDt, true},
    {"fieldset", kFieldset, false},
    {"figcaption", kFigcaption, false},
    {"figure", kFigure, false},
    {"footer", kFooter, false},
    {"form", kForm, false},
    {"h1", kH1, true},
    {"h2", kH2, true},
    {"h3", kH3, true},
    {"h4", kH4, true},
    {"h5", kH5, true},
    {"h6", kH6, true},
    {"head", kHead, true},
    {"header", kHeader, false},
    {"hgroup", kOther, false},
    {"hr", kHr, true},
    {"html", kHtml, false},
    {"li", kLi, true},
    {"listing", kPre, true},
    {"main", kMain, false},
    {"math", kMath, false},
    {"menu", kMenu, true},
    {"nav", kNav, false},
    {"ol", kOl, true},
    {"option", kOption, false},
    {"p", kP, true},
    {"pre", kPre, true},
    {"section", kSection, false},
    {"select", kSelect, false},
    {"svg", kSvg, false},
    {"table", kTable, true},
    {"tbody", kTbody, false},
    {"td", kTd, false},
    {"tfoot", kTfoot, false},
    {"th", kTh, false},
    {"thead", kThead, false},
    {"title", kTitle, false},
    {"tr", kTr, false},
    {"ul", kUl, true},
    // Inline: no block boundary.
    {"abbr", kInline, false},
    {"acronym", kInline, false},
    {"b", kInline, true},
    {"bdi", kInline, false},
    {"bdo", kInline, false},
    {"big", kInline, true},
    {"cite", kInline, false},
    {"code", kInline, true},
    {"data", kInline, false},
    {"del", kInline, false},
    {"dfn", kInline, false},
    {"em", kInline, true},
    {"font", kInline, false},
    {"i", kInline, true},
    {"ins", kInline, false},
    {"kbd", kInline, false},
    {"label", kInline, false},
    {"mark", kInline, false},
    {"nobr", kInline, true},
    {"q", kInline, false},
    {"ruby", kInline, true},
    {"rb", kInline, false},
    {"rt", kInline, false},
    {"rtc", kInline, false},
    {"s", kInline, true},
    {"samp", kInline, false},
    {"small", kInline, true},
    {"span", kInline, true},
    {"strike", kInline, true},
    {"strong", kInline, true},
    {"sub", kInline, true},
    {"sup", kInline, true},
    {"time", kInline, false},
    {"tt", kInline, true},
    {"u", kInline, true},
    {"var", kInline, true},
    {"output", kInline, false},
    {"meter", kInline, false},
    {"progress", kInline, false},
    {"picture", kInline, false},
    // Never opened.
    {"area", kVoid, false},
    {"base", kVoid, false},
    {"basefont", kVoid, false},
    {"bgsound", kVoid, false},
    {"col", kVoid, false},
    {"embed", kVoid, true},
    {"img", kVoid, true},
    {"image", kVoid, false},
    {"input", kVoid, false},
    {"keygen", kVoid, false},
    {"link", kVoid, false},
    {"meta", kVoid, true},
    {"param", kVoid, false},
    {"source", kVoid, false},
    {"track", kVoid, false},
    {"wbr", kVoid, false},
    {"colgroup", kVoid, false},
    {"frame", kVoid, false},
    // Text not shown.
    {"script", kHidden, false},
    {"style", kHidden, false},
    {"template", kHidden, false},
    {"noscript", kHidden, false},
    {"noembed", kHidden, false},
    {"noframes", kHidden, false},
    {"iframe", kHidden, false},
    {"rp", kHidden, false},
    {"datalist", kHidden, false},
    {"object", kInline, false},
    // Text shown as it stands.
    {"textarea", kShownRaw, false},
    {"xmp", kShownRaw, false},
    {"plaintext", kShownRaw, false},
    // Where HTML comes back inside svg and math.
    {"foreignobject", kForeignHtml, false},
    {"desc", kForeignHtml, false},
    {"mi", kForeignHtml, false},
    {"mo", kForeignHtml, false},
    {"mn", kForeignHtml, false},
    {"ms", kForeignHtml, false},
    {"mtext", kForeignHtml, false},
};

// Names looked up by their tag hash in a table the compiler fills.
class NameIndex {
  public:
    // Tries odd multipliers, stepping by two, until every known name lands in a slot of its own.
    // Because kNames is constexpr, the search runs while compiling, and lookups never probe a
    // second slot.
    constexpr NameIndex() {
        for (std::uint32_t m = 0x9E3779B1u;; m += 2) {
            multiplier_ = m;
            slots_.fill(0xFF);
            bool distinct = true;
            for (std::size_t i = 0; i < std::size(kKnown) && distinct; ++i) {
                // Find looks up tag.nameHash in these same slots, so the slot of a known name has
                // to come from this hash of its bytes.
                std::uint8_t& slot = slots_[Slot(Hash(kKnown[i].name))];
                distinct = slot == 0xFF;
                slot = static_cast<std::uint8_t>(i);
            }
            // On a clash the whole table is cleared and filled again with the next multiplier.
            if (distinct) break;
        }
    }
    // A filled slot only says the hash matches, so the name itself is compared too. A name flagged
    // too long is never taken as known. Unknown names and hash clashes both give kOther with no
    // break-out.
    NameInfo Find(const Tag& tag) const {
        const std::uint8_t i = slots_[Slot(tag.nameHash)];
        if (i != 0xFF && !tag.nameTooLong && kKnown[i].name == tag.Name())
            return {kKnown[i].element, kKnown[i].breaksOut};
        return {kOther, false};
    }

  private:
    static constexpr std::uint32_t Hash(std::string_view name) {
        std::uint64_t words[4] = {};
        for (std::size_t i = 0; i < name.size(); ++i)
            PutNameByte(words, i, name[i]);
        return TagNameHash(words, name.size(), 0);
    }
    static constexpr unsigned kSlotBits = 11;
    constexpr std::size_t Slot(std::uint32_t hash) const {
        // Multiplicative hashing: the top kSlotBits bits of the 32-bit product pick one of 2048
        // slots. For example, a product of 0xFFFFFFFF shifted right by 21 gives slot 2047.
        return (hash * multiplier_) >> (32 - kSlotBits);
    }
    std::uint32_t multiplier_ = 0;
    std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots_ = {};
};

constexpr NameIndex kNames;

}  // namespace

// Every start and end tag is named through this. The only case decided by attributes rather than
// by the name alone is font.
NameInfo ElementOf(const Tag& tag) {
    NameInfo info = kNames.Find(tag);
    // font breaks out of svg only with a colour, face or size.
    if (info.element == kInline && tag.Name() == "font")
        info.breaksOut =
            tag.Has(Attribute::kColor) || tag.Has(Attribute::kFace) || tag.Has(Attribute::kSize);
    return info;
}

// Unknown names (kOther) and every container fall to the default, so they bound blocks like div.
// Links, inline and void elements, hidden text, svg and math content, br, title and form controls
// do not.
bool IsBlock(Element e) {
    switch (e) {
        case kA:
        case kInline:
        case kVoid:
        case kHidden:
        case kForeign:
        case kForeignHtml:
        case kBr:
        case kSvg:
        case kMath:
        case kTitle:
        case kOption:
        case kSelect:
        case kButton:
            return false;
        default:
            return true;
    }
}

// Called by CloseImplied before an element opens. A true result makes the start tag close the
// innermost open p, unless a table, cell, button or caption lies between them.
bool ClosesP(Element e) {
    switch (e) {
        case kAddress:
        case kArticle:
        case kAside:
        case kBlockquote:
        case kCenter:
        case kDetails:
        case kDialog:
        case kDiv:
        case kDl:
        case kFieldset:
        case kFigcaption:
        case kFigure:
        case kFooter:
        case kForm:
        case kHeader:
        case kMain:
        case kMenu:
        case kNav:
        case kOl:
        case kP:
        case kSection:
        case kUl:
        case kH1:
        case kH2:
        case kH3:
        case kH4:
        case kH5:
        case kH6:
        case kPre:
        case kTable:
        case kHr:
        case kLi:
        case kDd:
        case kDt:
            return true;
        default:
            return false;
    }
}

// Only asked for kTitle, kShownRaw and kHidden. Hidden names not listed here (template, rp,
// datalist, object) stay in kData, so their contents are still read as tags.
TokenizerState TextStateOf(const Tag& tag) {
    const std::string_view name = tag.Name();
    if (name == "title" || name == "textarea") return TokenizerState::kRcdata;
    if (name == "script") return TokenizerState::kScriptData;
    if (name == "plaintext") return TokenizerState::kPlaintext;
    if (name == "style" || name == "xmp" || name == "iframe" || name == "noembed" ||
        name == "noframes" || name == "noscript")
        return TokenizerState::kRawtext;
    return TokenizerState::kData;
}

// Walks the stack from the innermost element outward and stops at the first boundary. For example,
// with [div, table, td, p] open, Find(kP, {kTable, kTd}) gives 3. With [p, table, td] open it
// meets td first and gives -1, so a block inside a cell leaves the outer p open.
long BlockTree::Find(Element element, std::initializer_list<Element> boundaries) const {
    for (std::size_t i = stack_.size(); i-- > 0;) {
        const Element open = stack_[i].element;
        if (open == element) return static_cast<long>(i);
        for (Element b : boundaries)
            if (open == b) return -1;
    }
    return -1;
}

}  // namespace qoril::convert::main_text
