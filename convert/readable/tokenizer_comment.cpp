// Tokenizer states for what is read and dropped: bogus comments, the
// markup declaration open state, the comment states, DOCTYPE, and CDATA
// sections (whose text is handed on; the tree hides it with the svg or math
// around it).
#include <cstring>

#include "convert/readable/byte_scan.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert {

using S = TokenizerState;

void HtmlTokenizer::BogusCommentState() {
    const char* stop = FindAnyOf3(pos_, end_, '>', '>', '>');
    pos_ = stop;
    if (AtEnd()) return;
    ++pos_;
    state_ = S::kData;
}

// Reads ahead one byte at a time until the bytes after "<!" are "--",
// "DOCTYPE" (any case) or "[CDATA[", or can no longer become one of them.
// None of the bytes held back can be ">", so giving up and going on in the
// bogus comment state from the byte that failed reads the same comment as
// reconsuming them all.
void HtmlTokenizer::MarkupDeclarationOpenState() {
    static constexpr std::string_view kDashes = "--";
    static constexpr std::string_view kDoctype = "doctype";
    static constexpr std::string_view kCdata = "[CDATA[";
    while (!AtEnd()) {
        const char c = *pos_;
        markup_[markupLength_] = c;
        const std::string_view read(markup_, markupLength_ + 1u);
        char lower[8];
        for (std::size_t i = 0; i < read.size(); ++i)
            lower[i] =
                (read[i] >= 'A' && read[i] <= 'Z') ? static_cast<char>(read[i] + 32) : read[i];
        const std::string_view folded(lower, read.size());
        const bool dashes = kDashes.substr(0, read.size()) == read;
        const bool doctype = kDoctype.substr(0, read.size()) == folded;
        const bool cdata = kCdata.substr(0, read.size()) == read;
        if (!dashes && !doctype && !cdata) {
            state_ = S::kBogusComment;
            return;
        }
        ++pos_;
        ++markupLength_;
        if (dashes && read.size() == kDashes.size()) {
            state_ = S::kCommentStart;
            return;
        }
        if (doctype && read.size() == kDoctype.size()) {
            state_ = S::kDoctype;
            return;
        }
        if (cdata && read.size() == kCdata.size()) {
            // Outside svg and math, "<![CDATA[" starts a bogus comment.
            state_ = handler_.InForeignContent() ? S::kCdataSection : S::kBogusComment;
            return;
        }
    }
}

void HtmlTokenizer::CommentStartState() {
    const char c = *pos_;
    if (c == '-') {
        ++pos_;
        state_ = S::kCommentStartDash;
    } else if (c == '>') {  // "<!-->"
        ++pos_;
        state_ = S::kData;
    } else {
        state_ = S::kComment;
    }
}

void HtmlTokenizer::CommentStartDashState() {
    const char c = *pos_;
    if (c == '-') {
        ++pos_;
        state_ = S::kCommentEnd;
    } else if (c == '>') {  // "<!--->"
        ++pos_;
        state_ = S::kData;
    } else {
        state_ = S::kComment;
    }
}

void HtmlTokenizer::CommentState() {
    pos_ = FindAnyOf3(pos_, end_, '<', '-', '-');
    if (AtEnd()) return;
    const char c = Next();
    state_ = c == '<' ? S::kCommentLessThanSign : S::kCommentEndDash;
}

void HtmlTokenizer::CommentLessThanSignState() {
    const char c = *pos_;
    if (c == '!') {
        ++pos_;
        state_ = S::kCommentLessThanSignBang;
    } else if (c == '<') {
        ++pos_;
    } else {
        state_ = S::kComment;
    }
}

void HtmlTokenizer::CommentLessThanSignBangState() {
    if (*pos_ == '-') {
        ++pos_;
        state_ = S::kCommentLessThanSignBangDash;
    } else {
        state_ = S::kComment;
    }
}

void HtmlTokenizer::CommentLessThanSignBangDashState() {
    if (*pos_ == '-') {
        ++pos_;
        state_ = S::kCommentLessThanSignBangDashDash;
    } else {
        state_ = S::kCommentEndDash;
    }
}

// "<!--" inside a comment is a parse error either way; both branches go on
// in the comment end state.
void HtmlTokenizer::CommentLessThanSignBangDashDashState() {
    state_ = S::kCommentEnd;
}

void HtmlTokenizer::CommentEndDashState() {
    if (*pos_ == '-') {
        ++pos_;
        state_ = S::kCommentEnd;
    } else {
        state_ = S::kComment;
    }
}

void HtmlTokenizer::CommentEndState() {
    const char c = *pos_;
    if (c == '>') {
        ++pos_;
        state_ = S::kData;
    } else if (c == '!') {
        ++pos_;
        state_ = S::kCommentEndBang;
    } else if (c == '-') {
        ++pos_;
    } else {
        state_ = S::kComment;
    }
}

void HtmlTokenizer::CommentEndBangState() {
    const char c = *pos_;
    if (c == '-') {
        ++pos_;
        state_ = S::kCommentEndDash;
    } else if (c == '>') {  // "--!>"
        ++pos_;
        state_ = S::kData;
    } else {
        state_ = S::kComment;
    }
}

// Every DOCTYPE state, the quoted identifiers included, ends the token at
// ">", and the token is not used: one state reads to that ">".
void HtmlTokenizer::DoctypeState() {
    BogusCommentState();
}

void HtmlTokenizer::CdataSectionState() {
    const char* stop = FindAnyOf3(pos_, end_, ']', ']', ']');
    EmitText(pos_, stop);
    pos_ = stop;
    if (AtEnd()) return;
    ++pos_;
    state_ = S::kCdataSectionBracket;
}

void HtmlTokenizer::CdataSectionBracketState() {
    if (*pos_ == ']') {
        ++pos_;
        state_ = S::kCdataSectionEnd;
    } else {
        EmitText("]");
        state_ = S::kCdataSection;
    }
}

void HtmlTokenizer::CdataSectionEndState() {
    const char c = *pos_;
    if (c == ']') {
        ++pos_;
        EmitText("]");
    } else if (c == '>') {
        ++pos_;
        state_ = S::kData;
    } else {
        EmitText("]]");
        state_ = S::kCdataSection;
    }
}

}  // namespace qoril::convert
