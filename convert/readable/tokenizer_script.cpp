// Tokenizer states for script data, with the escape states that keep
// "<!--" ... "<script>" ... "</script>" ... "-->" inside one script. The
// text is handed on like any other and hidden by the tree.
#include "convert/readable/byte_scan.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

using S = TokenizerState;

namespace {

// The only name the double-escape states look for: letters gathered in temporaryBuffer_ are folded
// to lower case and compared with it, and gathering stops after its six letters.
constexpr std::string_view kScript = "script";

}  // namespace

// If the piece ends inside the run, the state stays as it is and the next piece goes on scanning
// from its first byte.
void HtmlTokenizer::ScriptDataState() {
    const char* stop = FindAnyOf3(pos_, end_, '<', '\0', '\0');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    // Next consumes the stop byte, so a NUL is dropped here and a replacement character is emitted
    // in its place.
    if (Next() == '<') {
        state_ = S::kScriptDataLessThanSign;
    } else {
        EmitReplacementCharacter();
    }
}

void HtmlTokenizer::ScriptDataLessThanSignState() {
    const char c = *pos_;
    if (c == '/') {
        ++pos_;
        temporaryLength_ = 0;
        state_ = S::kScriptDataEndTagOpen;
    } else if (c == '!') {
        ++pos_;
        EmitText("<!");
        state_ = S::kScriptDataEscapeStart;
    } else {
        EmitText("<");
        state_ = S::kScriptData;
    }
}

void HtmlTokenizer::ScriptDataEndTagOpenState() {
    if (IsAsciiAlpha(*pos_)) {
        state_ = S::kScriptDataEndTagName;
    } else {
        EmitText("</");
        state_ = S::kScriptData;
    }
}

// The byte is taken only when EndTagNameCharacter returns true; otherwise it stays at pos_ to be
// read again.
void HtmlTokenizer::ScriptDataEndTagNameState() {
    if (EndTagNameCharacter(*pos_, S::kScriptData)) ++pos_;
}

void HtmlTokenizer::ScriptDataEscapeStartState() {
    if (*pos_ == '-') {
        ++pos_;
        EmitText("-");
        state_ = S::kScriptDataEscapeStartDash;
    } else {
        // A byte other than "-" is not consumed, so script data reads it as ordinary text.
        state_ = S::kScriptData;
    }
}

void HtmlTokenizer::ScriptDataEscapeStartDashState() {
    if (*pos_ == '-') {
        ++pos_;
        EmitText("-");
        state_ = S::kScriptDataEscapedDashDash;
    } else {
        state_ = S::kScriptData;
    }
}

// Inside "<!--" only a dash (a possible "-->"), a "<" (a possible end tag or "<script") or a NUL
// needs a state of its own.
void HtmlTokenizer::ScriptDataEscapedState() {
    const char* stop = FindAnyOf3(pos_, end_, '-', '<', '\0');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    const char c = Next();
    if (c == '-') {
        EmitText("-");
        state_ = S::kScriptDataEscapedDash;
    } else if (c == '<') {
        state_ = S::kScriptDataEscapedLessThanSign;
    } else {
        EmitReplacementCharacter();
    }
}

void HtmlTokenizer::ScriptDataEscapedDashState() {
    // Unlike the states that peek with *pos_, this one always consumes its byte, the "<" included,
    // which is not emitted because it may begin the end tag.
    const char c = Next();
    if (c == '-') {
        EmitText("-");
        state_ = S::kScriptDataEscapedDashDash;
    } else if (c == '<') {
        state_ = S::kScriptDataEscapedLessThanSign;
    } else if (c == '\0') {
        EmitReplacementCharacter();
        state_ = S::kScriptDataEscaped;
    } else {
        EmitText(std::string_view(&c, 1));
        state_ = S::kScriptDataEscaped;
    }
}

void HtmlTokenizer::ScriptDataEscapedDashDashState() {
    const char c = Next();
    // Any run of dashes stays here, so "<!----->" still ends the escape at its ">".
    if (c == '-') {
        EmitText("-");
    } else if (c == '<') {
        state_ = S::kScriptDataEscapedLessThanSign;
    } else if (c == '>') {
        EmitText(">");
        state_ = S::kScriptData;
    } else if (c == '\0') {
        EmitReplacementCharacter();
        state_ = S::kScriptDataEscaped;
    } else {
        EmitText(std::string_view(&c, 1));
        state_ = S::kScriptDataEscaped;
    }
}

void HtmlTokenizer::ScriptDataEscapedLessThanSignState() {
    const char c = *pos_;
    // "</" is held back and not emitted, because it may be the end tag of the script.
    if (c == '/') {
        ++pos_;
        temporaryLength_ = 0;
        state_ = S::kScriptDataEscapedEndTagOpen;
    } else if (IsAsciiAlpha(c)) {
        // The "<" is text whatever follows, so it is emitted; the letter is left at pos_ for the
        // double escape start state to gather.
        temporaryLength_ = 0;
        EmitText("<");
        state_ = S::kScriptDataDoubleEscapeStart;
    } else {
        EmitText("<");
        state_ = S::kScriptDataEscaped;
    }
}

void HtmlTokenizer::ScriptDataEscapedEndTagOpenState() {
    if (IsAsciiAlpha(*pos_)) {
        state_ = S::kScriptDataEscapedEndTagName;
    } else {
        EmitText("</");
        state_ = S::kScriptDataEscaped;
    }
}

void HtmlTokenizer::ScriptDataEscapedEndTagNameState() {
    if (EndTagNameCharacter(*pos_, S::kScriptDataEscaped)) ++pos_;
}

// Letters after "<" gather to see whether they spell "script"; a longer
// run cannot, and goes on as escaped text (which is what it would become).
void HtmlTokenizer::ScriptDataDoubleEscapeStartState() {
    const char c = *pos_;
    // For "<script>" the buffer holds "script" and the tokenizer enters the double-escaped state;
    // for "<scr>" it does not. The delimiter byte is emitted as text in both cases.
    if (IsTagSpace(c) || c == '/' || c == '>') {
        ++pos_;
        const bool isScript = std::string_view(temporaryBuffer_, temporaryLength_) == kScript;
        state_ = isScript ? S::kScriptDataDoubleEscaped : S::kScriptDataEscaped;
        EmitText(std::string_view(&c, 1));
    } else if (IsAsciiAlpha(c) && temporaryLength_ < kScript.size()) {
        ++pos_;
        temporaryBuffer_[temporaryLength_++] =
            (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        EmitText(std::string_view(&c, 1));
    } else {
        // The byte is not consumed: the escaped state reads it again as plain text.
        state_ = S::kScriptDataEscaped;
    }
}

void HtmlTokenizer::ScriptDataDoubleEscapedState() {
    const char* stop = FindAnyOf3(pos_, end_, '-', '<', '\0');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    const char c = Next();
    if (c == '-') {
        EmitText("-");
        state_ = S::kScriptDataDoubleEscapedDash;
    } else if (c == '<') {
        // Here "<" is emitted at once, since no tag can end the script from this state; only
        // "</script" leads back to the escaped state.
        EmitText("<");
        state_ = S::kScriptDataDoubleEscapedLessThanSign;
    } else {
        EmitReplacementCharacter();
    }
}

void HtmlTokenizer::ScriptDataDoubleEscapedDashState() {
    const char c = Next();
    if (c == '-') {
        EmitText("-");
        state_ = S::kScriptDataDoubleEscapedDashDash;
    } else if (c == '<') {
        EmitText("<");
        state_ = S::kScriptDataDoubleEscapedLessThanSign;
    } else if (c == '\0') {
        EmitReplacementCharacter();
        state_ = S::kScriptDataDoubleEscaped;
    } else {
        EmitText(std::string_view(&c, 1));
        state_ = S::kScriptDataDoubleEscaped;
    }
}

void HtmlTokenizer::ScriptDataDoubleEscapedDashDashState() {
    const char c = Next();
    if (c == '-') {
        EmitText("-");
    } else if (c == '<') {
        EmitText("<");
        state_ = S::kScriptDataDoubleEscapedLessThanSign;
    } else if (c == '>') {
        EmitText(">");
        state_ = S::kScriptData;
    } else if (c == '\0') {
        EmitReplacementCharacter();
        state_ = S::kScriptDataDoubleEscaped;
    } else {
        EmitText(std::string_view(&c, 1));
        state_ = S::kScriptDataDoubleEscaped;
    }
}

void HtmlTokenizer::ScriptDataDoubleEscapedLessThanSignState() {
    if (*pos_ == '/') {
        ++pos_;
        temporaryLength_ = 0;
        // The "/" is text too; "</" can only lead back to the escaped state, never end the script.
        EmitText("/");
        state_ = S::kScriptDataDoubleEscapeEnd;
    } else {
        state_ = S::kScriptDataDoubleEscaped;
    }
}

void HtmlTokenizer::ScriptDataDoubleEscapeEndState() {
    const char c = *pos_;
    if (IsTagSpace(c) || c == '/' || c == '>') {
        ++pos_;
        const bool isScript = std::string_view(temporaryBuffer_, temporaryLength_) == kScript;
        // The mirror of the start state: "</script>" leaves the double escape for the single one,
        // so a later "</script>" can end the script.
        state_ = isScript ? S::kScriptDataEscaped : S::kScriptDataDoubleEscaped;
        EmitText(std::string_view(&c, 1));
    } else if (IsAsciiAlpha(c) && temporaryLength_ < kScript.size()) {
        ++pos_;
        temporaryBuffer_[temporaryLength_++] =
            (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        EmitText(std::string_view(&c, 1));
    } else {
        state_ = S::kScriptDataDoubleEscaped;
    }
}

}  // namespace qoril::convert
