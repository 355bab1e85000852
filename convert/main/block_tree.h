// The element tree both passes of the main-text style read a page by: a
// light stack of open elements, built from the readable tokenizer's tokens
// with the implied end tags that matter for telling blocks apart (a block
// closes an open p, li closes li, a row closes a row ...), and numbered by
// start tag. Both passes build it with this one code from the same tokens,
// so an element has the same number in each, and the first pass can name
// the elements the second keeps or leaves out by number.
//
// The tokenizer's text states (script, style, title ...) are chosen here
// too, by the same names the readable tree uses, so that both passes see
// the same tokens whatever the readable tree does with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "convert/readable/html_tokenizer.h"

namespace qoril::convert::main_text {

// The element names the main-text style tells apart.
enum Element : std::uint8_t {
    kOther,  // an unknown name: a container, like div
    kA,
    kAddress,
    kArticle,
    kAside,
    kBlockquote,
    kBody,
    kBr,
    kButton,
    kCaption,
    kCenter,
    kDd,
    kDetails,
    kDialog,
    kDiv,
    kDl,
    kDt,
    kFieldset,
    kFigcaption,
    kFigure,
    kFooter,
    kForm,
    kH1,
    kH2,
    kH3,
    kH4,
    kH5,
    kH6,
    kHead,
    kHeader,
    kHr,
    kHtml,
    kLi,
    kMain,
    kMath,
    kMenu,
    kNav,
    kOl,
    kOption,
    kP,
    kPre,
    kSection,
    kSelect,
    kSvg,
    kTable,
    kTbody,
    kTd,
    kTfoot,
    kTh,
    kThead,
    kTitle,
    kTr,
    kUl,
    kInline,       // a, span, b, em ... : no block boundary
    kVoid,         // img, input, meta ...: never opened
    kHidden,       // script, style, template, noscript ...: text not shown
    kShownRaw,     // textarea, xmp, plaintext: text shown as it is
    kForeign,      // an element inside svg or math
    kForeignHtml,  // an svg or math element where HTML comes back (foreignObject, mi ...)
    kElementCount,
};

struct NameInfo {
    Element element;
    bool breaksOut;  // an HTML start tag that ends svg or math content
};
NameInfo ElementOf(const Tag& tag);
inline bool IsHeading(Element e) {
    return e >= kH1 && e <= kH6;
}
// Starts and ends a block of text.
bool IsBlock(Element e);

inline constexpr std::size_t kMaxDepth = 256;

class BlockTree {
  public:
    struct Open {
        std::uint32_t number;  // 1 for the first start tag of the page
        std::uint32_t name;    // the name's hash, telling apart the names of kInline and kOther
        Element element;
        bool foreign;  // inside svg or math, and not where HTML comes back
    };

    // The element a start tag opens (nothing for void elements, or past
    // kMaxDepth), with the elements it closes first handed to `closed`, and
    // the tokenizer state to go on in.
    template <typename Closed>
    TokenizerState Start(const Tag& tag, NameInfo name, Closed closed);
    // An end tag: the elements it closes, innermost first.
    template <typename Closed>
    void End(const Tag& tag, Element element, Closed closed);
    template <typename Closed>
    void EndOfFile(Closed closed) {
        while (!stack_.empty())
            Pop(closed);
    }

    bool InForeignContent() const { return !stack_.empty() && stack_.back().foreign; }
    std::size_t Depth() const { return stack_.size(); }
    const Open& Top() const { return stack_.back(); }
    const Open& At(std::size_t index) const { return stack_[index]; }
    // Start tags seen, opened or not.
    std::uint32_t Numbered() const { return numbered_; }
    // Reading starts in the middle of a page, after `count` start tags.
    void NumberFrom(std::uint32_t count) { numbered_ = count; }

  private:
    template <typename Closed>
    void Pop(Closed& closed) {
        const Open open = stack_.back();
        stack_.pop_back();
        closed(open);
    }
    template <typename Closed>
    void PopThrough(std::size_t index, Closed& closed) {
        while (stack_.size() > index)
            Pop(closed);
    }
    // The innermost open `element` above the nearest of `boundaries`, or -1.
    long Find(Element element, std::initializer_list<Element> boundaries) const;
    template <typename Closed>
    void CloseP(Closed& closed) {
        if (const long i = Find(kP, {kTable, kTd, kTh, kButton, kCaption}); i >= 0)
            PopThrough(static_cast<std::size_t>(i), closed);
    }
    // The start tag's implied end tags.
    template <typename Closed>
    void CloseImplied(Element element, Closed& closed);

    std::vector<Open> stack_;
    std::uint32_t numbered_ = 0;
};

bool ClosesP(Element e);
TokenizerState TextStateOf(const Tag& tag);

template <typename Closed>
void BlockTree::CloseImplied(Element element, Closed& closed) {
    if (ClosesP(element)) CloseP(closed);
    long i = -1;
    switch (element) {
        case kLi:
            i = Find(kLi, {kUl, kOl, kTable, kTd, kTh, kMenu});
            break;
        case kDd:
        case kDt:
            i = Find(kDd, {kDl, kTable, kTd, kTh});
            if (i < 0) i = Find(kDt, {kDl, kTable, kTd, kTh});
            break;
        case kTr:
            i = Find(kTr, {kTable});
            if (i < 0) i = Find(kTd, {kTable});
            if (i < 0) i = Find(kTh, {kTable});
            break;
        case kTd:
        case kTh:
            i = Find(kTd, {kTable, kTr});
            if (i < 0) i = Find(kTh, {kTable, kTr});
            break;
        case kTbody:
        case kThead:
        case kTfoot:
            for (Element section : {kTbody, kThead, kTfoot, kTr, kTd, kTh}) {
                const long at = Find(section, {kTable});
                if (at >= 0 && (i < 0 || at < i)) i = at;
            }
            break;
        case kOption:
            if (!stack_.empty() && stack_.back().element == kOption) i = long(stack_.size()) - 1;
            break;
        default:
            if (IsHeading(element) && !stack_.empty() && IsHeading(stack_.back().element))
                i = long(stack_.size()) - 1;
            break;
    }
    if (i >= 0) PopThrough(static_cast<std::size_t>(i), closed);
}

template <typename Closed>
TokenizerState BlockTree::Start(const Tag& tag, NameInfo name, Closed closed) {
    ++numbered_;
    Element element = name.element;
    if (InForeignContent()) {
        if (!name.breaksOut) {
            const bool html = element == kForeignHtml || element == kTitle;
            if (!tag.selfClosing && stack_.size() < kMaxDepth)
                stack_.push_back({numbered_, tag.nameHash, html ? kForeignHtml : kForeign, !html});
            return TokenizerState::kData;
        }
        // An HTML element breaks out of svg or math.
        while (InForeignContent())
            Pop(closed);
    }
    switch (element) {
        case kHtml:
        case kHead:
        case kBody:
            return TokenizerState::kData;
        case kVoid:
        case kBr:
        case kHr:
            if (element == kHr) CloseP(closed);
            return TokenizerState::kData;
        case kForeign:
        case kForeignHtml:
            element = kOther;  // outside svg and math, an unknown element
            break;
        default:
            break;
    }
    CloseImplied(element, closed);
    const TokenizerState state = element == kTitle || element == kShownRaw || element == kHidden
                                     ? TextStateOf(tag)
                                     : TokenizerState::kData;
    if (stack_.size() < kMaxDepth && !(tag.selfClosing && (element == kSvg || element == kMath)))
        stack_.push_back({numbered_, tag.nameHash, element, element == kSvg || element == kMath});
    return state;
}

template <typename Closed>
void BlockTree::End(const Tag& tag, Element element, Closed closed) {
    if (element == kHtml || element == kHead || element == kBody || element == kVoid) return;
    if (element == kBr || element == kHr) return;
    if (InForeignContent()) {
        // In svg or math an end tag closes the innermost element of its
        // kind, foreign or not.
        for (std::size_t i = stack_.size(); i-- > 0;) {
            const Element open = stack_[i].element;
            if (open != kForeign && open != kForeignHtml && open != kSvg && open != kMath) break;
            if (stack_[i].name == tag.nameHash) return PopThrough(i, closed);
        }
        return;
    }
    if (element == kForeign || element == kForeignHtml) element = kOther;
    const bool inline_ = element == kInline || element == kA;
    for (std::size_t i = stack_.size(); i-- > 0;) {
        const Element open = stack_[i].element;
        // Any heading's end tag closes the open heading, whatever its level.
        if (IsHeading(element) && IsHeading(open)) return PopThrough(i, closed);
        if (open == element &&
            ((element != kInline && element != kOther) || stack_[i].name == tag.nameHash))
            return PopThrough(i, closed);
        // Inline end tags do not reach past a block; nothing reaches past
        // a table cell but the cell's own end tags and the table's.
        if (inline_ && open != kInline && open != kA) return;
        if ((open == kTd || open == kTh) && element != kTr && element != kTable &&
            element != kTbody && element != kThead && element != kTfoot)
            return;
    }
}

}  // namespace qoril::convert::main_text
