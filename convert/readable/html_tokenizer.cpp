// The tokenizer's driver: feeding, the end of the file, and the helpers
// every kind of state shares (tags being built, text handed on).
#include "convert/readable/html_tokenizer.h"

#include <bit>
#include <cstring>
#include <iterator>

namespace qoril::convert {

namespace {

// The three bytes are handed to the handler as one text run by EmitReplacementCharacter, and
// AppendToTagName puts them into a tag name when it meets a NUL byte.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// An attribute name of up to 8 bytes as one word, its bytes in memory
// order (as the tokenizer gathers them).
constexpr std::uint64_t NameWord(std::string_view name) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The same layout as AppendToAttributeName uses, so a gathered name and a table entry are
        // compared as one word. For example, "alt" puts 'a', 'l' and 't' at shifts 0, 8 and 16 on
        // a little-endian machine. Each listed name is at most 8 bytes, so the shift never passes
        // 56.
        const unsigned shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(name[i])) << shift;
    }
    return word;
}

// One entry of the search table. `word` and `length` identify the name, `attribute` picks the
// presence bit and value slot in Tag, and `keepsValue` false means only the presence bit is
// recorded and the value is read and dropped.
struct AttributeName {
    std::uint64_t word;
    std::uint8_t length;
    Attribute attribute;
    bool keepsValue;
};

constexpr AttributeName Known(std::string_view name, Attribute attribute, bool keepsValue) {
    return {NameWord(name), static_cast<std::uint8_t>(name.size()), attribute, keepsValue};
}

// The order matters: the constructor searches only a leading run of this table. Entries map to Tag
// slots through `attribute`, not through their place here.
constexpr AttributeName kAttributeNames[] = {
    Known("alt", Attribute::kAlt, true),
    Known("hidden", Attribute::kHidden, false),
    Known("type", Attribute::kType, true),
    Known("value", Attribute::kValue, true),
    Known("start", Attribute::kStart, true),
    Known("reversed", Attribute::kReversed, false),
    Known("encoding", Attribute::kEncoding, true),
    Known("color", Attribute::kColor, false),
    Known("face", Attribute::kFace, false),
    Known("size", Attribute::kSize, false),
    // Looked for only when asked.
    Known("class", Attribute::kClass, true),
    Known("id", Attribute::kId, true),
    Known("role", Attribute::kRole, true),
    Known("style", Attribute::kStyle, true),
    Known("href", Attribute::kHref, true),
    Known("itemprop", Attribute::kItemprop, true),
};
// The entries before the "Looked for only when asked" group; a tokenizer built with neither flag
// searches only these.
constexpr std::uint8_t kReadableAttributes = 10;
// One entry per Attribute, so an `attribute` bit always fits in the 32-bit attributesPresent mask.
static_assert(std::size(kAttributeNames) == static_cast<std::size_t>(Attribute::kCount));

}  // namespace

// Chooses how many leading table entries FinishAttributeName searches: all 16 with `href`, all but
// the last with `namingAttributes` alone, otherwise the first 10.
HtmlTokenizer::HtmlTokenizer(TokenHandler& handler, bool namingAttributes, bool href)
    : handler_(handler),
      knownAttributes_(href ? static_cast<std::uint8_t>(std::size(kAttributeNames))
                       : namingAttributes
                           ? static_cast<std::uint8_t>(std::size(kAttributeNames) - 1)
                           : kReadableAttributes) {}

void HtmlTokenizer::Feed(std::string_view piece) {
    pos_ = piece.data();
    end_ = pos_ + piece.size();
    // Unsigned arithmetic that may wrap; adding a byte's address gives back its place in the page.
    // For example, with 100 bytes fed before and a piece at address A, the byte at A+5 is place
    // 105.
    pieceBase_ = fed_ - reinterpret_cast<std::uintptr_t>(pos_);
    fed_ += piece.size();
    // Each state method consumes from pos_ and may change state_. A tag, reference or lookahead
    // cut off at the end of the piece is carried in the members, so the next Feed resumes in the
    // same state.
    while (pos_ < end_)
        Step();
}

void HtmlTokenizer::Finish() {
    // With both pointers null, AtEnd() is true, so state methods called from EndOfFileInState see
    // no more input.
    pos_ = end_ = nullptr;
    EndOfFileInState();
    handler_.EndOfFile();
}

void HtmlTokenizer::Step() {
    using S = TokenizerState;
    // One state method per call. The two quoted attribute value states share one method, told
    // apart by the quote byte.
    switch (state_) {
        case S::kData:
            return DataState();
        case S::kRcdata:
            return RcdataState();
        case S::kRawtext:
            return RawtextState();
        case S::kScriptData:
            return ScriptDataState();
        case S::kPlaintext:
            return PlaintextState();
        case S::kTagOpen:
            return TagOpenState();
        case S::kEndTagOpen:
            return EndTagOpenState();
        case S::kTagName:
            return TagNameState();
        case S::kRcdataLessThanSign:
            return RcdataLessThanSignState();
        case S::kRcdataEndTagOpen:
            return RcdataEndTagOpenState();
        case S::kRcdataEndTagName:
            return RcdataEndTagNameState();
        case S::kRawtextLessThanSign:
            return RawtextLessThanSignState();
        case S::kRawtextEndTagOpen:
            return RawtextEndTagOpenState();
        case S::kRawtextEndTagName:
            return RawtextEndTagNameState();
        case S::kScriptDataLessThanSign:
            return ScriptDataLessThanSignState();
        case S::kScriptDataEndTagOpen:
            return ScriptDataEndTagOpenState();
        case S::kScriptDataEndTagName:
            return ScriptDataEndTagNameState();
        case S::kScriptDataEscapeStart:
            return ScriptDataEscapeStartState();
        case S::kScriptDataEscapeStartDash:
            return ScriptDataEscapeStartDashState();
        case S::kScriptDataEscaped:
            return ScriptDataEscapedState();
        case S::kScriptDataEscapedDash:
            return ScriptDataEscapedDashState();
        case S::kScriptDataEscapedDashDash:
            return ScriptDataEscapedDashDashState();
        case S::kScriptDataEscapedLessThanSign:
            return ScriptDataEscapedLessThanSignState();
        case S::kScriptDataEscapedEndTagOpen:
            return ScriptDataEscapedEndTagOpenState();
        case S::kScriptDataEscapedEndTagName:
            return ScriptDataEscapedEndTagNameState();
        case S::kScriptDataDoubleEscapeStart:
            return ScriptDataDoubleEscapeStartState();
        case S::kScriptDataDoubleEscaped:
            return ScriptDataDoubleEscapedState();
        case S::kScriptDataDoubleEscapedDash:
            return ScriptDataDoubleEscapedDashState();
        case S::kScriptDataDoubleEscapedDashDash:
            return ScriptDataDoubleEscapedDashDashState();
        case S::kScriptDataDoubleEscapedLessThanSign:
            return ScriptDataDoubleEscapedLessThanSignState();
        case S::kScriptDataDoubleEscapeEnd:
            return ScriptDataDoubleEscapeEndState();
        case S::kBeforeAttributeName:
            return BeforeAttributeNameState();
        case S::kAttributeName:
            return AttributeNameState();
        case S::kAfterAttributeName:
            return AfterAttributeNameState();
        case S::kBeforeAttributeValue:
            return BeforeAttributeValueState();
        case S::kAttributeValueDoubleQuoted:
            return AttributeValueQuotedState('"');
        case S::kAttributeValueSingleQuoted:
            return AttributeValueQuotedState('\'');
        case S::kAttributeValueUnquoted:
            return AttributeValueUnquotedState();
        case S::kAfterAttributeValueQuoted:
            return AfterAttributeValueQuotedState();
        case S::kSelfClosingStartTag:
            return SelfClosingStartTagState();
        case S::kBogusComment:
            return BogusCommentState();
        case S::kMarkupDeclarationOpen:
            return MarkupDeclarationOpenState();
        case S::kCommentStart:
            return CommentStartState();
        case S::kCommentStartDash:
            return CommentStartDashState();
        case S::kComment:
            return CommentState();
        case S::kCommentLessThanSign:
            return CommentLessThanSignState();
        case S::kCommentLessThanSignBang:
            return CommentLessThanSignBangState();
        case S::kCommentLessThanSignBangDash:
            return CommentLessThanSignBangDashState();
        case S::kCommentLessThanSignBangDashDash:
            return CommentLessThanSignBangDashDashState();
        case S::kCommentEndDash:
            return CommentEndDashState();
        case S::kCommentEnd:
            return CommentEndState();
        case S::kCommentEndBang:
            return CommentEndBangState();
        case S::kDoctype:
            return DoctypeState();
        case S::kCdataSection:
            return CdataSectionState();
        case S::kCdataSectionBracket:
            return CdataSectionBracketState();
        case S::kCdataSectionEnd:
            return CdataSectionEndState();
        case S::kCharacterReference:
            return CharacterReferenceState();
        case S::kNamedCharacterReference:
            return NamedCharacterReferenceState();
        case S::kAmbiguousAmpersand:
            return AmbiguousAmpersandState();
        case S::kNumericCharacterReference:
            return NumericCharacterReferenceState();
        case S::kHexadecimalCharacterReferenceStart:
            return HexadecimalCharacterReferenceStartState();
        case S::kDecimalCharacterReferenceStart:
            return DecimalCharacterReferenceStartState();
        case S::kHexadecimalCharacterReference:
            return HexadecimalCharacterReferenceState();
        case S::kDecimalCharacterReference:
            return DecimalCharacterReferenceState();
        case S::kNumericCharacterReferenceEnd:
            return NumericCharacterReferenceEndState();
    }
}

// What each state does when the text ends in it. Tags, comments and
// DOCTYPEs cut off by the end are dropped; the bytes a text state held back
// to decide ("<", "</" and an end tag name, "]" in CDATA, a reference) are
// text after all.
void HtmlTokenizer::EndOfFileInState() {
    using S = TokenizerState;
    switch (state_) {
        case S::kTagOpen:
        case S::kRcdataLessThanSign:
        case S::kRawtextLessThanSign:
        case S::kScriptDataLessThanSign:
        case S::kScriptDataEscapedLessThanSign:
            EmitText("<");
            break;
        case S::kEndTagOpen:
        case S::kRcdataEndTagOpen:
        case S::kRawtextEndTagOpen:
        case S::kScriptDataEndTagOpen:
        case S::kScriptDataEscapedEndTagOpen:
            EmitText("</");
            break;
        case S::kRcdataEndTagName:
        case S::kRawtextEndTagName:
        case S::kScriptDataEndTagName:
        case S::kScriptDataEscapedEndTagName:
            EmitText("</");
            // The letters gathered so far; EndTagNameCharacter never lets this exceed the open
            // element's name length.
            EmitText(std::string_view(temporaryBuffer_, temporaryLength_));
            break;
        case S::kCdataSectionBracket:
            EmitText("]");
            break;
        case S::kCdataSectionEnd:
            EmitText("]]");
            break;
        // FlushCharacterReference sends the text to the attribute value or to the text, whichever
        // returnState_ names.
        case S::kCharacterReference:
            FlushCharacterReference("&");
            break;
        case S::kNumericCharacterReference:
        case S::kHexadecimalCharacterReferenceStart:
        case S::kDecimalCharacterReferenceStart:
            FlushCharacterReference(std::string_view(reference_, referenceLength_));
            break;
        case S::kNamedCharacterReference:
            NamedCharacterReferenceState();  // decides on what it has
            break;
        // A numeric reference with at least one digit is finished as if a non-digit followed, so
        // its code point is still produced.
        case S::kHexadecimalCharacterReference:
        case S::kDecimalCharacterReference:
        case S::kNumericCharacterReferenceEnd:
            NumericCharacterReferenceEndState();
            break;
        default:
            break;
    }
}

// The replacement run goes straight to the handler as its own Text call.
void HtmlTokenizer::EmitReplacementCharacter() {
    handler_.Text(kReplacementCharacter);
}

void HtmlTokenizer::StartNewTag(bool isEnd) {
    // Only values flagged present can be non-empty: AppendToAttributeValue writes only through a
    // pointer set after the bit. Clearing just those keeps the strings' storage and skips the
    // rest.
    if (tag_.attributesPresent != 0) {
        for (int i = 0; i < static_cast<int>(Attribute::kCount); ++i) {
            if ((tag_.attributesPresent >> i) & 1u) tag_.values[i].clear();
        }
    }
    tag_.isEnd = isEnd;
    tag_.selfClosing = false;
    for (std::uint64_t& word : tag_.nameWords)  // compared and hashed as whole words
        word = 0;
    tag_.nameLength = 0;
    // nameTooLong and nameOverflow are reset together, so a short name that follows a long one
    // hashes and compares as itself.
    tag_.nameTooLong = false;
    tag_.nameOverflow = 0;
    tag_.attributesPresent = 0;
    // Drops any pointer into values left from the previous tag, so no bytes are written into the
    // new tag's values before an attribute name is finished.
    attributeValue_ = nullptr;
}

void HtmlTokenizer::AppendToTagName(char c) {
    // ASCII upper case only; bytes of 0x80 and above are kept as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // A NUL in the name becomes the three replacement bytes. The recursion ends at once, since
    // none of those bytes is NUL.
    if (c == '\0') {
        for (char r : kReplacementCharacter)
            AppendToTagName(r);
        return;
    }
    // Up to kMaxTagName bytes go into nameWords. Each later byte is folded into nameOverflow by an
    // xor and a multiply, so two long names that differ only past the stored bytes most likely get
    // different overflow values.
    if (tag_.nameLength < kMaxTagName) {
        PutNameByte(tag_.nameWords, tag_.nameLength++, c);
    } else {
        tag_.nameTooLong = true;
        tag_.nameOverflow = (tag_.nameOverflow ^ static_cast<unsigned char>(c)) * 16777619u;
    }
}

void HtmlTokenizer::StartNewAttribute() {
    // A new name starts at zero, since AppendToAttributeName only ORs bytes into the word.
    attributeName_ = 0;
    attributeNameLength_ = 0;
    attributeNameTooLong_ = false;
    attributeValue_ = nullptr;
}

void HtmlTokenizer::AppendToAttributeName(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // sizeof attributeName_ is 8: the word holds at most eight bytes.
    if (attributeNameLength_ < sizeof attributeName_) {
        const unsigned shift = std::endian::native == std::endian::little
                                   ? 8 * attributeNameLength_
                                   : 56 - 8 * attributeNameLength_;
        attributeName_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << shift;
        ++attributeNameLength_;
    } else {
        // The ninth and later bytes are not kept; the flag alone makes FinishAttributeName skip
        // the name.
        attributeNameTooLong_ = true;
    }
}

// Leaving the attribute name state: a name seen before in the same tag is
// dropped with its value, as the standard says; of the others only the
// listed ones are kept.
void HtmlTokenizer::FinishAttributeName() {
    attributeValue_ = nullptr;
    // A name longer than 8 bytes matches no entry and keeps no value.
    if (attributeNameTooLong_) return;
    for (std::uint8_t i = 0; i < knownAttributes_; ++i) {
        const AttributeName& known = kAttributeNames[i];
        // The length check is needed because the word alone cannot tell "alt" from "alt" followed
        // by a NUL byte: both leave zeros in the high bytes.
        if (known.word != attributeName_ || known.length != attributeNameLength_) continue;
        const auto bit = 1u << static_cast<int>(known.attribute);
        // The duplicate keeps attributeValue_ null from above, so its value is dropped and the
        // first one stays.
        if (tag_.attributesPresent & bit) return;
        tag_.attributesPresent |= bit;
        // Entries without keepsValue, such as hidden or color, set only the presence bit.
        if (known.keepsValue) attributeValue_ = &tag_.values[static_cast<int>(known.attribute)];
        return;
    }
}

void HtmlTokenizer::AppendToAttributeValue(std::string_view bytes) {
    // Null for unknown, duplicate, valueless or overlong attributes, so their bytes are read and
    // dropped.
    if (attributeValue_ == nullptr) return;
    // Example: a kept value of 4000 bytes followed by 200 more gives 4200, which is over 4096. The
    // value is cleared and the pointer dropped, so later bytes are ignored. The presence bit stays
    // set, so Has() is true with an empty Value().
    if (attributeValue_->size() + bytes.size() > kMaxAttributeValue) {
        // Too long to keep: the value is skipped, read as empty.
        attributeValue_->clear();
        attributeValue_ = nullptr;
        return;
    }
    attributeValue_->append(bytes);
}

void HtmlTokenizer::EmitTag() {
    // The hash is computed once per tag, after the whole name has been read, so the handler sees
    // it complete.
    tag_.nameHash = TagNameHash(tag_.nameWords, tag_.nameLength, tag_.nameOverflow);
    attributeValue_ = nullptr;
    // Set before the calls: an end tag always leaves the tokenizer in the data state, and the
    // start tag handler's answer replaces it.
    state_ = TokenizerState::kData;
    if (tag_.isEnd) {
        handler_.EndTag(tag_);
        return;
    }
    // The handler returns the state to continue in, which is read before the code below decides
    // whether to save the name.
    state_ = handler_.StartTag(tag_);
    // The name is kept only when the element's text is read in a state of
    // its own, the only place that asks for it; copying it on every tag,
    // right after its bytes were stored one word at a time, would also
    // wait on the store buffer.
    if (state_ == TokenizerState::kData) return;
    // A length of 0 makes IsAppropriateEndTag always false and makes EndTagNameCharacter give back
    // every letter, so no end tag closes an element whose name did not fit.
    if (tag_.nameTooLong) {
        lastStartTagLength_ = 0;
    } else {
        for (std::size_t i = 0; i < std::size(lastStartTag_); ++i)
            lastStartTag_[i] = tag_.nameWords[i];
        lastStartTagLength_ = tag_.nameLength;
    }
}

bool HtmlTokenizer::IsAppropriateEndTag() const {
    // The test compares lengths first, so the byte loop runs only for names of the same length.
    if (lastStartTagLength_ == 0 || temporaryLength_ != lastStartTagLength_) return false;
    for (std::size_t i = 0; i < temporaryLength_; ++i) {
        char c = temporaryBuffer_[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        // lastStartTag_ holds the bytes in name order in memory (PutNameByte's layout), so it can
        // be read as chars. temporaryBuffer_ keeps the original case, which is why each letter is
        // lowered before the compare.
        if (c != reinterpret_cast<const char*>(lastStartTag_)[i]) return false;
    }
    return true;
}

// The end tag name states of RCDATA, RAWTEXT and script data: letters
// gather in the temporary buffer; white space, "/" or ">" after the name of
// the element being read make the end tag; anything else gives the bytes
// back as text. A name longer than the element's can never match, so it is
// given back as soon as it outgrows it (the letters after it are text in
// either case). Returns true when `c` was consumed.
bool HtmlTokenizer::EndTagNameCharacter(char c, TokenizerState textState) {
    const bool letter = IsAsciiAlpha(c);
    // Example: in a title, "</TITLE" gathers five letters. A further letter finds the buffer full
    // and falls through to be given back.
    if (letter && temporaryLength_ < lastStartTagLength_) {
        temporaryBuffer_[temporaryLength_++] = c;
        return true;
    }
    // A letter reaches here only when the buffer is full, so it never makes a tag; only white
    // space, "/" or ">" can.
    if (!letter && IsAppropriateEndTag()) {
        // The buffered letters become the end tag's name, lower-cased by AppendToTagName.
        StartNewTag(true);
        for (std::size_t i = 0; i < temporaryLength_; ++i)
            AppendToTagName(temporaryBuffer_[i]);
        if (IsTagSpace(c)) {
            state_ = TokenizerState::kBeforeAttributeName;
            return true;
        }
        if (c == '/') {
            state_ = TokenizerState::kSelfClosingStartTag;
            return true;
        }
        if (c == '>') {
            EmitTag();
            return true;
        }
    }
    // Reached for a wrong name, a full buffer, or a non-letter that is not white space, "/" or
    // ">". Returning false makes the caller reprocess `c` in textState.
    EmitText("</");
    EmitText(std::string_view(temporaryBuffer_, temporaryLength_));
    state_ = textState;
    return false;
}

bool HtmlTokenizer::InAttributeValue() const {
    // returnState_ is where a character reference goes back to; these three states mean the
    // reference lies inside an attribute value.
    return returnState_ == TokenizerState::kAttributeValueDoubleQuoted ||
           returnState_ == TokenizerState::kAttributeValueSingleQuoted ||
           returnState_ == TokenizerState::kAttributeValueUnquoted;
}

void HtmlTokenizer::FlushCharacterReference(std::string_view bytes) {
    // In an attribute value the bytes go through AppendToAttributeValue, so they follow the same
    // drop and length rules as the rest of the value.
    if (InAttributeValue()) {
        AppendToAttributeValue(bytes);
    } else {
        EmitText(bytes);
    }
}

void HtmlTokenizer::FlushCodePoint(char32_t c) {
    char utf8[4];
    // EncodeUtf8 fills utf8 and returns how many of its four bytes were written, which is the
    // length of the view.
    FlushCharacterReference(std::string_view(utf8, EncodeUtf8(c, utf8)));
}

}  // namespace qoril::convert
