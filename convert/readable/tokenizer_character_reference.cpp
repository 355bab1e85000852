// Tokenizer states for character references, in text and in attribute
// values. The bytes after "&" are held in reference_ (a name is at most
// kLongestReferenceName bytes, so a reference never needs more), which lets
// a reference cut between two pieces read as if it came whole.
#include <algorithm>

#include "convert/readable/character_references.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

using S = TokenizerState;

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::uint32_t kBeyondUnicode = 0x110000;

}  // namespace

void HtmlTokenizer::CharacterReferenceState() {
    reference_[0] = '&';
    referenceLength_ = 1;
    const char c = *pos_;
    if (IsAsciiAlphanumeric(c)) {
        state_ = S::kNamedCharacterReference;
        NamedCharacterReferenceState();
    } else if (c == '#') {
        ++pos_;
        reference_[referenceLength_++] = c;
        state_ = S::kNumericCharacterReference;
    } else {
        FlushCharacterReference("&");
        state_ = returnState_;
    }
}

// Gathers letters and digits (and a closing ";") up to the longest name,
// then takes the longest prefix that is a name. Called at the end of the
// file too, with nothing left to read.
void HtmlTokenizer::NamedCharacterReferenceState() {
    constexpr std::size_t kMostLetters = kLongestReferenceName - 1;  // the last is ";"
    bool haveNext = false;
    char next = 0;
    while (!AtEnd()) {
        const char c = *pos_;
        if (IsAsciiAlphanumeric(c) && referenceLength_ - 1u < kMostLetters) {
            reference_[referenceLength_++] = c;
            ++pos_;
            continue;
        }
        if (c == ';') {
            reference_[referenceLength_++] = c;
            ++pos_;
        } else {
            haveNext = true;
            next = c;
        }
        break;
    }
    const bool nameEnded = haveNext || reference_[referenceLength_ - 1] == ';';
    const bool fileEnded = pos_ == nullptr;
    if (!nameEnded && !fileEnded) return;  // the piece ended inside the name
    const std::string_view letters(reference_ + 1, referenceLength_ - 1u);
    const NamedReference match = LongestNamedReference(letters);
    state_ = returnState_;
    if (match.length == 0) {
        FlushCharacterReference(std::string_view(reference_, referenceLength_));
        if (reference_[referenceLength_ - 1] != ';') state_ = S::kAmbiguousAmpersand;
        return;
    }
    if (!match.endsWithSemicolon && InAttributeValue()) {
        // In an attribute value "&copy=" or "&copyx" stays as written, for
        // the sake of addresses written with bare "&".
        const bool nextInRun = match.length < letters.size();
        const char after = nextInRun ? letters[match.length] : next;
        if ((nextInRun || haveNext) && (after == '=' || IsAsciiAlphanumeric(after))) {
            FlushCharacterReference(std::string_view(reference_, referenceLength_));
            return;
        }
    }
    FlushCharacterReference(match.utf8);
    FlushCharacterReference(letters.substr(match.length));
}

void HtmlTokenizer::AmbiguousAmpersandState() {
    const char* run = pos_;
    while (!AtEnd() && IsAsciiAlphanumeric(*pos_))
        ++pos_;
    FlushCharacterReference(std::string_view(run, pos_ - run));
    if (!AtEnd()) state_ = returnState_;
}

void HtmlTokenizer::NumericCharacterReferenceState() {
    referenceCode_ = 0;
    const char c = *pos_;
    if (c == 'x' || c == 'X') {
        ++pos_;
        reference_[referenceLength_++] = c;
        state_ = S::kHexadecimalCharacterReferenceStart;
    } else {
        state_ = S::kDecimalCharacterReferenceStart;
    }
}

void HtmlTokenizer::HexadecimalCharacterReferenceStartState() {
    if (HexDigitValue(*pos_) >= 0) {
        state_ = S::kHexadecimalCharacterReference;
    } else {
        FlushCharacterReference(std::string_view(reference_, referenceLength_));
        state_ = returnState_;
    }
}

void HtmlTokenizer::DecimalCharacterReferenceStartState() {
    if (IsAsciiDigit(*pos_)) {
        state_ = S::kDecimalCharacterReference;
    } else {
        FlushCharacterReference(std::string_view(reference_, referenceLength_));
        state_ = returnState_;
    }
}

// Digits add up with the value held at one past Unicode, so that a
// thousand zeros or nines cost nothing but the reading.
void HtmlTokenizer::HexadecimalCharacterReferenceState() {
    while (!AtEnd()) {
        const int digit = HexDigitValue(*pos_);
        if (digit < 0) break;
        ++pos_;
        referenceCode_ = std::min<std::uint32_t>(referenceCode_ * 16 + digit, kBeyondUnicode);
    }
    if (AtEnd()) return;
    if (*pos_ == ';') ++pos_;
    NumericCharacterReferenceEndState();
}

void HtmlTokenizer::DecimalCharacterReferenceState() {
    while (!AtEnd() && IsAsciiDigit(*pos_)) {
        referenceCode_ =
            std::min<std::uint32_t>(referenceCode_ * 10 + (*pos_ - '0'), kBeyondUnicode);
        ++pos_;
    }
    if (AtEnd()) return;
    if (*pos_ == ';') ++pos_;
    NumericCharacterReferenceEndState();
}

void HtmlTokenizer::NumericCharacterReferenceEndState() {
    FlushCodePoint(NumericReferenceCharacter(referenceCode_));
    state_ = returnState_;
}

}  // namespace qoril::convert
