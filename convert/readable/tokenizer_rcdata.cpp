// Tokenizer states for RCDATA, the text of title and textarea: character
// references count, tags do not, except the end tag of the element.
#include "convert/readable/byte_scan.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

using S = TokenizerState;

void HtmlTokenizer::RcdataState() {
    const char* stop = FindAnyOf3(pos_, end_, '<', '&', '\0');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    const char c = Next();
    if (c == '<') {
        state_ = S::kRcdataLessThanSign;
    } else if (c == '&') {
        returnState_ = S::kRcdata;
        state_ = S::kCharacterReference;
    } else {
        EmitReplacementCharacter();
    }
}

void HtmlTokenizer::RcdataLessThanSignState() {
    if (*pos_ == '/') {
        ++pos_;
        temporaryLength_ = 0;
        state_ = S::kRcdataEndTagOpen;
    } else {
        EmitText("<");
        state_ = S::kRcdata;
    }
}

void HtmlTokenizer::RcdataEndTagOpenState() {
    if (IsAsciiAlpha(*pos_)) {
        state_ = S::kRcdataEndTagName;
    } else {
        EmitText("</");
        state_ = S::kRcdata;
    }
}

void HtmlTokenizer::RcdataEndTagNameState() {
    if (EndTagNameCharacter(*pos_, S::kRcdata)) ++pos_;
}

}  // namespace qoril::convert
