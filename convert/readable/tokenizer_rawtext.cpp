// Tokenizer states for RAWTEXT (style, xmp, iframe, noembed, noframes and,
// with scripting on, noscript) and PLAINTEXT: no references, and no tags
// but the element's own end tag (none at all in PLAINTEXT).
#include "convert/readable/byte_scan.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

using S = TokenizerState;

void HtmlTokenizer::RawtextState() {
    const char* stop = FindAnyOf3(pos_, end_, '<', '\0', '\0');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    if (Next() == '<') {
        state_ = S::kRawtextLessThanSign;
    } else {
        EmitReplacementCharacter();
    }
}

void HtmlTokenizer::RawtextLessThanSignState() {
    if (*pos_ == '/') {
        ++pos_;
        temporaryLength_ = 0;
        state_ = S::kRawtextEndTagOpen;
    } else {
        EmitText("<");
        state_ = S::kRawtext;
    }
}

void HtmlTokenizer::RawtextEndTagOpenState() {
    if (IsAsciiAlpha(*pos_)) {
        state_ = S::kRawtextEndTagName;
    } else {
        EmitText("</");
        state_ = S::kRawtext;
    }
}

void HtmlTokenizer::RawtextEndTagNameState() {
    if (EndTagNameCharacter(*pos_, S::kRawtext)) ++pos_;
}

void HtmlTokenizer::PlaintextState() {
    const char* stop = FindAnyOf3(pos_, end_, '\0', '\0', '\0');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    ++pos_;
    EmitReplacementCharacter();
}

}  // namespace qoril::convert
