// The tokenizer of the readable converter: the HTML standard's tokenizer
// state machine, fed UTF-8 in pieces cut anywhere. States keep the
// standard's names and live by kind: data and tags in tokenizer_data.cpp,
// comments, DOCTYPE and CDATA in tokenizer_comment.cpp, RCDATA, RAWTEXT
// with PLAINTEXT, and script data in files of their own, and character
// references in tokenizer_character_reference.cpp.
//
// What it hands on: text (in runs, cut anywhere a piece was cut), start and
// end tags with the few attributes the readable text needs, and the end of
// the file. Comments and DOCTYPEs are read to their end and dropped, as
// nothing of them is shown. The tree tells it when to switch to RCDATA,
// RAWTEXT, script data or PLAINTEXT, and whether CDATA sections count
// (only inside svg and math).
//
// Memory is bounded whatever the page: a tag name keeps its first
// kMaxTagName bytes and a hash of all of it, attribute values are kept
// only for the attributes listed in Attribute and only up to
// kMaxAttributeValue bytes (a longer value is skipped, read as empty), and
// a character reference is read at most kLongestReferenceName bytes ahead.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/readable/character_references.h"

namespace qoril::convert {

// The standard's tokenizer states. The DOCTYPE states fold into kDoctype:
// each of them ends the token at ">" and the token carries nothing the
// readable text uses.
enum class TokenizerState : std::uint8_t {
    kData,
    kRcdata,
    kRawtext,
    kScriptData,
    kPlaintext,
    kTagOpen,
    kEndTagOpen,
    kTagName,
    kRcdataLessThanSign,
    kRcdataEndTagOpen,
    kRcdataEndTagName,
    kRawtextLessThanSign,
    kRawtextEndTagOpen,
    kRawtextEndTagName,
    kScriptDataLessThanSign,
    kScriptDataEndTagOpen,
    kScriptDataEndTagName,
    kScriptDataEscapeStart,
    kScriptDataEscapeStartDash,
    kScriptDataEscaped,
    kScriptDataEscapedDash,
    kScriptDataEscapedDashDash,
    kScriptDataEscapedLessThanSign,
    kScriptDataEscapedEndTagOpen,
    kScriptDataEscapedEndTagName,
    kScriptDataDoubleEscapeStart,
    kScriptDataDoubleEscaped,
    kScriptDataDoubleEscapedDash,
    kScriptDataDoubleEscapedDashDash,
    kScriptDataDoubleEscapedLessThanSign,
    kScriptDataDoubleEscapeEnd,
    kBeforeAttributeName,
    kAttributeName,
    kAfterAttributeName,
    kBeforeAttributeValue,
    kAttributeValueDoubleQuoted,
    kAttributeValueSingleQuoted,
    kAttributeValueUnquoted,
    kAfterAttributeValueQuoted,
    kSelfClosingStartTag,
    kBogusComment,
    kMarkupDeclarationOpen,
    kCommentStart,
    kCommentStartDash,
    kComment,
    kCommentLessThanSign,
    kCommentLessThanSignBang,
    kCommentLessThanSignBangDash,
    kCommentLessThanSignBangDashDash,
    kCommentEndDash,
    kCommentEnd,
    kCommentEndBang,
    kDoctype,
    kCdataSection,
    kCdataSectionBracket,
    kCdataSectionEnd,
    kCharacterReference,
    kNamedCharacterReference,
    kAmbiguousAmpersand,
    kNumericCharacterReference,
    kHexadecimalCharacterReferenceStart,
    kDecimalCharacterReferenceStart,
    kHexadecimalCharacterReference,
    kDecimalCharacterReference,
    kNumericCharacterReferenceEnd,
};

inline constexpr std::size_t kMaxTagName = 32;

// The hash of a tag name: its first kMaxTagName bytes (zero after the
// name) as four words, its length, and `overflow`, a hash of any bytes past
// them. Mixing whole words costs less than a step per letter.
constexpr std::uint32_t TagNameHash(const std::uint64_t (&w)[4], std::size_t length,
                                    std::uint32_t overflow) {
    std::uint64_t mixed = (w[0] * 0x9E3779B97F4A7C15ull) ^ (w[1] * 0xC2B2AE3D27D4EB4Full) ^
                          (length * 0xFF51AFD7ED558CCDull) ^ overflow;
    if (length > 16)  // the last two words are zero for shorter names
        mixed ^= (w[2] * 0x165667B19E3779F9ull) ^ (w[3] * 0xD6E8FEB86659FD93ull);
    return static_cast<std::uint32_t>(mixed >> 32) ^ static_cast<std::uint32_t>(mixed);
}

// Puts byte `c` at place `index` of a name kept as words, so that the byte
// order in memory is the name's. Written a word at a time: reading the
// words back right after byte stores would stall on every tag.
constexpr void PutNameByte(std::uint64_t (&words)[4], std::size_t index, char c) {
    const unsigned shift =
        std::endian::native == std::endian::little ? 8 * (index % 8) : 56 - 8 * (index % 8);
    words[index / 8] |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << shift;
}

// White space between a tag's parts. CR counts as well: the standard turns
// CR and CR LF into LF before tokenizing, a pass this tokenizer leaves out
// (text keeps its CRs, the layout reads them as line breaks).
constexpr bool IsTagSpace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\r';
}
constexpr bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsAsciiAlphanumeric(char c) {
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}
inline constexpr std::size_t kMaxAttributeValue = 4096;

// The attributes the readable text looks at, then those that name an
// element's part in its page (kept only when the tokenizer is asked for
// them: the main-text style reads them); the others are read and dropped.
enum class Attribute : std::uint8_t {
    kAlt,
    kHidden,
    kType,
    kValue,
    kStart,
    kReversed,
    kEncoding,
    kColor,
    kFace,
    kSize,
    kClass,
    kId,
    kRole,
    kStyle,
    kItemprop,
    kHref,
    kCount,
};

struct Tag {
    bool isEnd = false;
    bool selfClosing = false;
    // The name in ASCII lower case, its first kMaxTagName bytes (zero after
    // the name); `nameOverflow` stands for the bytes past them, so that
    // long unknown names still pair with their end tags, and `nameHash`
    // (TagNameHash) covers all of it, for finding known names.
    std::uint64_t nameWords[kMaxTagName / 8] = {};
    std::uint8_t nameLength = 0;
    bool nameTooLong = false;
    std::uint32_t nameHash = 0;
    std::uint32_t nameOverflow = 0;       // hash of the bytes past kMaxTagName
    std::uint32_t attributesPresent = 0;  // bit per Attribute
    std::string values[static_cast<int>(Attribute::kCount)];

    std::string_view Name() const { return {reinterpret_cast<const char*>(nameWords), nameLength}; }
    bool Has(Attribute a) const { return (attributesPresent >> static_cast<int>(a)) & 1u; }
    const std::string& Value(Attribute a) const { return values[static_cast<int>(a)]; }
};

// What receives the tokens: the tree of visible elements.
class TokenHandler {
  public:
    virtual ~TokenHandler() = default;
    // A run of text, never empty; a view valid only during the call.
    virtual void Text(std::string_view text) = 0;
    // The state to go on in: kData, or the text state the element's
    // contents are read in (RCDATA for title, RAWTEXT for style, ...).
    virtual TokenizerState StartTag(const Tag& tag) = 0;
    virtual void EndTag(const Tag& tag) = 0;
    // True when the adjusted current node is an svg or math element, where
    // "<![CDATA[" opens a CDATA section.
    virtual bool InForeignContent() const = 0;
    virtual void EndOfFile() = 0;
};

class HtmlTokenizer {
  public:
    // `namingAttributes`: also keep class, id, role, style and itemprop;
    // `href`: and href.
    explicit HtmlTokenizer(TokenHandler& handler, bool namingAttributes = false, bool href = false);

    void Feed(std::string_view piece);
    // Ends the file as the standard does in the state reached, then tells
    // the handler.
    void Finish();
    // The state reached: a reader that stops before the end tells from it
    // what the tokenizer holds back.
    TokenizerState State() const { return state_; }
    // The place in the page (bytes fed before it) of the "<" of the last tag
    // begun in the data state: during a tag's call, where that tag starts.
    std::uint64_t TagStart() const { return tagStart_; }

  private:
    // Data and tags (tokenizer_data.cpp).
    void DataState();
    void TagOpenState();
    void EndTagOpenState();
    void TagNameState();
    void BeforeAttributeNameState();
    void AttributeNameState();
    void AfterAttributeNameState();
    void BeforeAttributeValueState();
    void AttributeValueQuotedState(char quote);
    void AttributeValueUnquotedState();
    void AfterAttributeValueQuotedState();
    void SelfClosingStartTagState();
    // Comments, DOCTYPE and CDATA (tokenizer_comment.cpp).
    void BogusCommentState();
    void MarkupDeclarationOpenState();
    void CommentStartState();
    void CommentStartDashState();
    void CommentState();
    void CommentLessThanSignState();
    void CommentLessThanSignBangState();
    void CommentLessThanSignBangDashState();
    void CommentLessThanSignBangDashDashState();
    void CommentEndDashState();
    void CommentEndState();
    void CommentEndBangState();
    void DoctypeState();
    void CdataSectionState();
    void CdataSectionBracketState();
    void CdataSectionEndState();
    // RCDATA (tokenizer_rcdata.cpp).
    void RcdataState();
    void RcdataLessThanSignState();
    void RcdataEndTagOpenState();
    void RcdataEndTagNameState();
    // RAWTEXT and PLAINTEXT (tokenizer_rawtext.cpp).
    void RawtextState();
    void RawtextLessThanSignState();
    void RawtextEndTagOpenState();
    void RawtextEndTagNameState();
    void PlaintextState();
    // Script data (tokenizer_script.cpp).
    void ScriptDataState();
    void ScriptDataLessThanSignState();
    void ScriptDataEndTagOpenState();
    void ScriptDataEndTagNameState();
    void ScriptDataEscapeStartState();
    void ScriptDataEscapeStartDashState();
    void ScriptDataEscapedState();
    void ScriptDataEscapedDashState();
    void ScriptDataEscapedDashDashState();
    void ScriptDataEscapedLessThanSignState();
    void ScriptDataEscapedEndTagOpenState();
    void ScriptDataEscapedEndTagNameState();
    void ScriptDataDoubleEscapeStartState();
    void ScriptDataDoubleEscapedState();
    void ScriptDataDoubleEscapedDashState();
    void ScriptDataDoubleEscapedDashDashState();
    void ScriptDataDoubleEscapedLessThanSignState();
    void ScriptDataDoubleEscapeEndState();
    // Character references (tokenizer_character_reference.cpp).
    void CharacterReferenceState();
    void NamedCharacterReferenceState();
    void AmbiguousAmpersandState();
    void NumericCharacterReferenceState();
    void HexadecimalCharacterReferenceStartState();
    void DecimalCharacterReferenceStartState();
    void HexadecimalCharacterReferenceState();
    void DecimalCharacterReferenceState();
    void NumericCharacterReferenceEndState();

    void Step();
    void EndOfFileInState();

    // Tags being read.
    void StartNewTag(bool isEnd);
    void AppendToTagName(char c);
    void StartNewAttribute();
    void AppendToAttributeName(char c);
    void FinishAttributeName();
    void AppendToAttributeValue(std::string_view bytes);
    void EmitTag();
    // True when the end tag whose name is in temporaryBuffer_ closes the
    // element whose text is being read.
    bool IsAppropriateEndTag() const;
    // Ends an RCDATA, RAWTEXT or script-data end tag name: the tag when the
    // name is the appropriate one, otherwise "</" and the name as text.
    bool EndTagNameCharacter(char c, TokenizerState textState);

    // Character references: where the characters go, and the text of a
    // reference given up on.
    bool InAttributeValue() const;
    void FlushCharacterReference(std::string_view bytes);
    void FlushCodePoint(char32_t c);

    void EmitText(std::string_view text) {
        if (!text.empty()) handler_.Text(text);
    }
    void EmitText(const char* from, const char* to) { EmitText(std::string_view(from, to - from)); }
    void EmitReplacementCharacter();
    bool AtEnd() const { return pos_ == end_; }
    char Next() { return *pos_++; }

    TokenHandler& handler_;
    TokenizerState state_ = TokenizerState::kData;
    TokenizerState returnState_ = TokenizerState::kData;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    // The page's bytes fed before the current piece, less the piece's
    // address: pos_ plus this is a place in the page.
    std::uint64_t pieceBase_ = 0;
    std::uint64_t fed_ = 0;
    std::uint64_t tagStart_ = 0;

    Tag tag_;
    // The name of the last start tag that switched to RCDATA, RAWTEXT or
    // script data, for the appropriate end tag test.
    std::uint64_t lastStartTag_[kMaxTagName / 8] = {};
    std::uint8_t lastStartTagLength_ = 0;
    // Letters of an end tag name inside RCDATA, RAWTEXT or script data, or
    // of "script" in the script escape states; never more than the name
    // they may match.
    char temporaryBuffer_[kMaxTagName] = {};
    std::uint8_t temporaryLength_ = 0;

    // The attribute whose name is being read: its lower-case name as one
    // word (no name the tree looks at is longer than 8 bytes) and, once
    // known, where its value goes.
    std::uint64_t attributeName_ = 0;
    std::uint8_t attributeNameLength_ = 0;
    std::uint8_t knownAttributes_;  // how many of the known names are looked for
    bool attributeNameTooLong_ = false;
    std::string* attributeValue_ = nullptr;  // null: value is dropped

    // "<!" lookahead for "--", "DOCTYPE" and "[CDATA[".
    char markup_[8] = {};
    std::uint8_t markupLength_ = 0;

    // The reference being read: what follows "&", the numeric value.
    // "&" and what follows it: a name is read at most kLongestReferenceName
    // bytes ahead, a numeric reference keeps "&#x" and sums its digits.
    char reference_[40] = {};
    std::uint8_t referenceLength_ = 0;
    std::uint32_t referenceCode_ = 0;
};

}  // namespace qoril::convert
