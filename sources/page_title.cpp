#include "page_title.h"

#include <cstring>

#include "convert/readable/character_references.h"
#include "decode/utf8_text.h"
#include "text/ansi_text.h"

namespace qoril::sources {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTagSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The elements whose content is text up to their own end tag, with no tags
// inside: what a "<title>" inside them says is not a title. With scripting
// on, as in a browser, noscript is one of them.
bool IsRawTextElement(std::string_view name) {
    static constexpr std::string_view kNames[] = {"script", "style",   "textarea", "xmp",
                                                  "iframe", "noembed", "noframes", "noscript"};
    for (const std::string_view raw : kNames) {
        if (name == raw) return true;
    }
    return false;
}

// A tag name longer than any of the above is kept only this far.
constexpr std::size_t kTagNameBytes = 12;

}  // namespace

void TitleFinder::Feed(std::string_view piece) {
    for (std::size_t i = 0; i < piece.size() && state_ != State::kDone;) {
        if (scanned_ >= kTitleScanBytes) {
            state_ = State::kDone;
            return;
        }
        // Plain text between tags is skipped a run at a time.
        if (state_ == State::kData) {
            const std::size_t room = std::min(piece.size() - i, kTitleScanBytes - scanned_);
            const void* lt = std::memchr(piece.data() + i, '<', room);
            const std::size_t run =
                lt == nullptr
                    ? room
                    : static_cast<std::size_t>(static_cast<const char*>(lt) - piece.data()) - i;
            i += run;
            scanned_ += run;
            if (lt == nullptr) continue;
        }
        Step(piece[i]);
        ++i;
        ++scanned_;
    }
    if (scanned_ >= kTitleScanBytes) state_ = State::kDone;
}

void TitleFinder::Step(char c) {
    switch (state_) {
        case State::kData:
            if (c == '<') state_ = State::kTagOpen;
            return;
        case State::kTagOpen:
            if (IsAsciiLetter(c)) {
                name_.assign(1, text::AsciiLower(c));
                selfClosing_ = false;
                state_ = State::kTagName;
            } else if (c == '!') {
                dashes_ = 0;
                state_ = State::kCommentOpen;
            } else if (c == '/' || c == '?') {
                state_ = State::kBogus;
            } else if (c != '<') {
                state_ = State::kData;
            }
            return;
        case State::kTagName:
            if (c == '>') {
                StartTagEnded();
            } else if (IsTagSpace(c) || c == '/') {
                selfClosing_ = c == '/';
                state_ = State::kTagRest;
            } else if (name_.size() < kTagNameBytes) {
                name_ += text::AsciiLower(c);
            }
            return;
        case State::kTagRest:
            if (c == '>') {
                StartTagEnded();
            } else if (c == '"' || c == '\'') {
                quote_ = c;
                state_ = State::kTagQuoted;
            } else {
                selfClosing_ = c == '/';
            }
            return;
        case State::kTagQuoted:
            if (c == quote_) state_ = State::kTagRest;
            return;
        case State::kBogus:
            if (c == '>') state_ = State::kData;
            return;
        case State::kCommentOpen:
            // "<!--" opens a comment; "<!" and anything else is read up to
            // ">" as a bogus comment (DOCTYPE among them).
            if (c == '-' && dashes_ == 0) {
                dashes_ = 1;
            } else if (c == '-' && dashes_ == 1) {
                // The opening dashes count, so "<!-->" and "<!--->" end at
                // once, as browsers read them.
                dashes_ = 2;
                bang_ = false;
                state_ = State::kComment;
            } else {
                state_ = c == '>' ? State::kData : State::kBogus;
            }
            return;
        case State::kComment:
            if (c == '>' && dashes_ >= 2) {
                state_ = State::kData;
            } else if (c == '-') {
                dashes_ = bang_ ? 1 : dashes_ + 1;
                bang_ = false;
            } else if (c == '!' && dashes_ >= 2 && !bang_) {
                bang_ = true;
            } else {
                dashes_ = 0;
                bang_ = false;
            }
            return;
        case State::kRawText:
            // The end tag's name ended at `c`: what follows up to ">" is
            // its attributes.
            if (EndTagStep(c)) state_ = c == '>' ? State::kData : State::kBogus;
            return;
        case State::kTitle:
            if (title_.size() < kMaxTitleBytes + 16) title_ += c;
            if (EndTagStep(c)) {
                // The end tag's bytes ("</title" and the byte that ended
                // its name) were taken as text until they matched: they go.
                const std::size_t tag = endName_.size() + 3;
                if (title_.size() < kMaxTitleBytes + 16) title_.resize(title_.size() - tag);
                state_ = State::kDone;
            }
            return;
        case State::kDone:
            return;
    }
}

void TitleFinder::StartTagEnded() {
    state_ = State::kData;
    if (name_ == "title" && !sawTitle_) {
        sawTitle_ = true;
        endName_ = "title";
        endMatched_ = 0;
        state_ = State::kTitle;
    } else if (name_ == "plaintext") {
        // Everything after it is text: no title can follow.
        state_ = State::kDone;
    } else if (IsRawTextElement(name_) && !selfClosing_) {
        endName_ = name_;
        endMatched_ = 0;
        state_ = State::kRawText;
    }
}

bool TitleFinder::EndTagStep(char c) {
    const std::size_t nameEnd = endName_.size() + 2;
    if (endMatched_ == nameEnd) {
        if (IsTagSpace(c) || c == '/' || c == '>') {
            endMatched_ = 0;
            return true;
        }
        endMatched_ = 0;
    } else if (endMatched_ == 0   ? c == '<'
               : endMatched_ == 1 ? c == '/'
                                  : text::AsciiLower(c) == endName_[endMatched_ - 2]) {
        ++endMatched_;
        return false;
    } else {
        endMatched_ = 0;
    }
    if (c == '<') endMatched_ = 1;
    return false;
}

std::string TitleFinder::Title() const {
    if (!sawTitle_) return {};
    std::string_view raw = title_;
    if (state_ != State::kDone) {
        // A page that ended inside its title: what came, without a part of
        // the end tag.
        raw = raw.substr(0, raw.size() - std::min(raw.size(), endMatched_));
    }
    raw = raw.substr(0, kMaxTitleBytes);
    // A NUL in the title is U+FFFD, as browsers read it; the text around
    // it is decoded in parts, as the decoders take text without one.
    std::string utf8;
    for (;;) {
        const std::size_t nul = raw.find('\0');
        const std::string_view part = raw.substr(0, nul);
        if (form_ == decode::TextForm::kGbk) {
            utf8 += decode::AnsiToUtf8(part);
        } else {
            decode::WriteUtf8Text(part, 0, [&utf8](std::string_view piece) { utf8.append(piece); });
        }
        if (nul == std::string_view::npos) break;
        utf8 += "\xEF\xBF\xBD";
        raw.remove_prefix(nul + 1);
    }
    return PlainTitle(utf8);
}

namespace {

void AppendCharacter(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, convert::EncodeUtf8(c, bytes));
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A numeric reference after "&#": its length and character, or 0 when no
// digit follows.
std::size_t NumericReference(std::string_view text, char32_t* out) {
    std::size_t i = 0;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < text.size() && (hex ? IsHexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9'));
         ++i) {
        const char c = text[i];
        const std::uint32_t digit = c <= '9' ? static_cast<std::uint32_t>(c - '0')
                                             : static_cast<std::uint32_t>((c | 0x20) - 'a' + 10);
        value = value > 0x10FFFF ? 0x110000 : value * (hex ? 16 : 10) + digit;
    }
    if (i == digits) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    *out = convert::NumericReferenceCharacter(value > 0x10FFFF ? 0x110000 : value);
    return i;
}

}  // namespace

std::string PlainTitle(std::string_view raw) {
    std::string decoded;
    decoded.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] != '&') {
            decoded += raw[i++];
            continue;
        }
        const std::string_view rest = raw.substr(i + 1);
        if (!rest.empty() && rest[0] == '#') {
            char32_t c = 0;
            if (const std::size_t length = NumericReference(rest.substr(1), &c)) {
                AppendCharacter(decoded, c);
                i += 2 + length;
                continue;
            }
        } else if (const convert::NamedReference named = convert::LongestNamedReference(rest);
                   named.length > 0) {
            decoded.append(named.utf8);
            i += 1 + named.length;
            continue;
        }
        decoded += raw[i++];
    }
    // Control characters are never wanted in a name; every run of them and
    // of white space is one space.
    std::string plain;
    plain.reserve(decoded.size());
    bool space = false;
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            space = !plain.empty();
            continue;
        }
        if (space) plain += ' ';
        space = false;
        plain += c;
    }
    return plain;
}

}  // namespace qoril::sources
