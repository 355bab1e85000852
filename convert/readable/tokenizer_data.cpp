// Tokenizer states for data and tags: the data state, tag open, end tag
// open, tag name and the attribute states.
#include "convert/readable/byte_scan.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

using S = TokenizerState;

// The states below go straight on to the next one while there is input,
// instead of through Step, for the path every tag takes. Repeats are loops
// in the state they come back to (the data state after each tag, the
// before attribute name state after each attribute), so that the calls
// never nest deeper than one tag.
void HtmlTokenizer::DataState() {
    // Text and the tags between it follow one another here for as long as
    // each tag leaves the tokenizer in the data state, without going back
    // through Step for every token.
    for (;;) {
        const char* run = pos_;
        // An "&" before anything but a letter, a digit or "#" is plain
        // text: the run goes on past it.
        const char* stop = FindDataStop(pos_, end_);
        EmitText(run, stop);
        pos_ = stop;
        if (AtEnd()) return;
        const char c = Next();
        if (c == '<') {
            tagStart_ = pieceBase_ + reinterpret_cast<std::uintptr_t>(pos_ - 1);
            state_ = S::kTagOpen;
            if (AtEnd()) return;
            TagOpenState();
        } else if (c == '&') {
            returnState_ = S::kData;
            state_ = S::kCharacterReference;
            if (AtEnd()) return;
            CharacterReferenceState();
        }
        // A NUL in the data state is a parse error, and the tree drops the
        // character it makes: it is skipped here.
        if (state_ != S::kData || AtEnd()) return;
    }
}

void HtmlTokenizer::TagOpenState() {
    const char c = *pos_;
    if (c == '!') {
        ++pos_;
        markupLength_ = 0;
        state_ = S::kMarkupDeclarationOpen;
    } else if (c == '/') {
        ++pos_;
        state_ = S::kEndTagOpen;
        if (!AtEnd()) EndTagOpenState();
    } else if (IsAsciiAlpha(c)) {
        StartNewTag(false);
        state_ = S::kTagName;
        TagNameState();
    } else if (c == '?') {
        state_ = S::kBogusComment;
    } else {
        EmitText("<");
        state_ = S::kData;
    }
}

void HtmlTokenizer::EndTagOpenState() {
    const char c = *pos_;
    if (IsAsciiAlpha(c)) {
        StartNewTag(true);
        state_ = S::kTagName;
        TagNameState();
    } else if (c == '>') {
        ++pos_;
        state_ = S::kData;
    } else {
        state_ = S::kBogusComment;
    }
}

void HtmlTokenizer::TagNameState() {
    // Lower-case letters and digits, the usual name ("td", "h2"), go in
    // without the general path; the first eight are gathered in a
    // register, not through memory, and with nine bytes ahead the end of
    // the input need not be watched for.
    const auto plain = [](char c) {
        return static_cast<unsigned char>(c - 'a') < 26u ||
               static_cast<unsigned char>(c - '0') < 10u;
    };
    if (tag_.nameLength == 0) {
        std::uint64_t first[kMaxTagName / 8] = {};
        std::size_t n = 0;
        if (end_ - pos_ > 8) {
            while (n < 8 && plain(pos_[n])) {
                PutNameByte(first, n, pos_[n]);
                ++n;
            }
            pos_ += n;
        } else {
            while (n < 8 && !AtEnd() && plain(*pos_))
                PutNameByte(first, n++, *pos_++);
        }
        tag_.nameWords[0] = first[0];
        tag_.nameLength = static_cast<std::uint8_t>(n);
    }
    while (!AtEnd() && plain(*pos_) && tag_.nameLength < kMaxTagName)
        PutNameByte(tag_.nameWords, tag_.nameLength++, *pos_++);
    while (!AtEnd()) {
        const char c = Next();
        if (IsTagSpace(c)) {
            state_ = S::kBeforeAttributeName;
            if (!AtEnd()) BeforeAttributeNameState();
            return;
        }
        if (c == '/') {
            state_ = S::kSelfClosingStartTag;
            return;
        }
        if (c == '>') {
            EmitTag();
            return;
        }
        AppendToTagName(c);
    }
}

void HtmlTokenizer::BeforeAttributeNameState() {
    // The attributes of a tag follow one another here, for as long as each
    // one's states lead back to this one, without going through Step.
    for (;;) {
        while (!AtEnd() && IsTagSpace(*pos_))
            ++pos_;
        if (AtEnd()) return;
        const char c = *pos_;
        if (c == '/' || c == '>') {
            state_ = S::kAfterAttributeName;
            return;
        }
        if (c == '=') {
            // An attribute whose name starts with "=".
            ++pos_;
            StartNewAttribute();
            AppendToAttributeName(c);
            state_ = S::kAttributeName;
            return;
        }
        StartNewAttribute();
        state_ = S::kAttributeName;
        AttributeNameState();
        if (state_ != S::kBeforeAttributeName) return;
    }
}

void HtmlTokenizer::AttributeNameState() {
    // A name shorter than 16 bytes, with the byte after it there to see,
    // is read at once; only its first 8 bytes can make a name the tree
    // looks at.
    if (attributeNameLength_ == 0 && end_ - pos_ >= 16) {
        std::uint64_t words[2];
        const unsigned length = ReadNameBlock(pos_, '=', words);
        if (length < 16) {
            attributeName_ = words[0];
            attributeNameLength_ = static_cast<std::uint8_t>(length);
            attributeNameTooLong_ = length > sizeof attributeName_;
            pos_ += length;
        }
    }
    while (!AtEnd()) {
        const char c = *pos_;
        if (IsTagSpace(c) || c == '/' || c == '>') {
            FinishAttributeName();
            state_ = S::kAfterAttributeName;
            return;
        }
        ++pos_;
        if (c == '=') {
            FinishAttributeName();
            state_ = S::kBeforeAttributeValue;
            if (!AtEnd()) BeforeAttributeValueState();
            return;
        }
        // A NUL becomes U+FFFD, which no name the tree looks at contains;
        // any byte does to spoil the match.
        AppendToAttributeName(c);
    }
}

void HtmlTokenizer::AfterAttributeNameState() {
    while (!AtEnd() && IsTagSpace(*pos_))
        ++pos_;
    if (AtEnd()) return;
    const char c = *pos_;
    if (c == '/') {
        ++pos_;
        state_ = S::kSelfClosingStartTag;
    } else if (c == '=') {
        ++pos_;
        state_ = S::kBeforeAttributeValue;
    } else if (c == '>') {
        ++pos_;
        EmitTag();
    } else {
        StartNewAttribute();
        state_ = S::kAttributeName;
    }
}

void HtmlTokenizer::BeforeAttributeValueState() {
    while (!AtEnd() && IsTagSpace(*pos_))
        ++pos_;
    if (AtEnd()) return;
    const char c = *pos_;
    if (c == '"') {
        ++pos_;
        state_ = S::kAttributeValueDoubleQuoted;
        if (!AtEnd()) AttributeValueQuotedState('"');
    } else if (c == '\'') {
        ++pos_;
        state_ = S::kAttributeValueSingleQuoted;
        if (!AtEnd()) AttributeValueQuotedState('\'');
    } else if (c == '>') {
        ++pos_;
        EmitTag();
    } else {
        state_ = S::kAttributeValueUnquoted;
    }
}

// The double-quoted and single-quoted attribute value states differ only
// in their quote. A value nobody keeps is skipped 16 bytes at a time.
void HtmlTokenizer::AttributeValueQuotedState(char quote) {
    // A value nobody keeps ends at its quote: a reference or a NUL in it
    // would change only what is dropped.
    const char* stop = attributeValue_ == nullptr ? FindAnyOf3(pos_, end_, quote, quote, quote)
                                                  : FindAnyOf3(pos_, end_, quote, '&', '\0');
    AppendToAttributeValue(std::string_view(pos_, stop - pos_));
    pos_ = stop;
    if (AtEnd()) return;
    const char c = Next();
    if (c == quote) {
        state_ = S::kAfterAttributeValueQuoted;
        if (!AtEnd()) AfterAttributeValueQuotedState();
    } else if (c == '&') {
        returnState_ = state_;
        state_ = S::kCharacterReference;
    } else {
        AppendToAttributeValue("\xEF\xBF\xBD");
    }
}

void HtmlTokenizer::AttributeValueUnquotedState() {
    while (!AtEnd()) {
        const char c = Next();
        if (IsTagSpace(c)) {
            state_ = S::kBeforeAttributeName;
            return;
        }
        if (c == '&') {
            returnState_ = S::kAttributeValueUnquoted;
            state_ = S::kCharacterReference;
            return;
        }
        if (c == '>') {
            EmitTag();
            return;
        }
        if (c == '\0') {
            AppendToAttributeValue("\xEF\xBF\xBD");
        } else {
            AppendToAttributeValue(std::string_view(&c, 1));
        }
    }
}

void HtmlTokenizer::AfterAttributeValueQuotedState() {
    const char c = *pos_;
    if (IsTagSpace(c)) {
        ++pos_;
        state_ = S::kBeforeAttributeName;
    } else if (c == '/') {
        ++pos_;
        state_ = S::kSelfClosingStartTag;
    } else if (c == '>') {
        ++pos_;
        EmitTag();
    } else {
        state_ = S::kBeforeAttributeName;
    }
}

void HtmlTokenizer::SelfClosingStartTagState() {
    if (*pos_ == '>') {
        ++pos_;
        tag_.selfClosing = true;
        EmitTag();
    } else {
        state_ = S::kBeforeAttributeName;
    }
}

}  // namespace qoril::convert
