// Text basics shared by every subsystem.
//
// "ANSI text" is a byte string in code page 936 (GBK). A byte of value 0x80
// or more together with the byte after it is one character; every search,
// split and replacement here steps over such pairs, so a match never starts
// on a second byte. Case folding touches only the ASCII letters A-Z/a-z.
// "Blanks" are the ASCII space and the ideographic space A1 A1; tab, CR and
// LF are not blanks.
//
// A "byte block" holds raw bytes (file contents, HTTP bodies). Both are kept
// in std::string; the aliases only name the role.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qoril::text {

using AnsiText = std::string;
using ByteBlock = std::string;

inline constexpr std::size_t npos = std::string_view::npos;

// Receives a long text piece by piece, in order. A view passed to a sink is
// valid only during the call.
using TextSink = std::function<void(std::string_view)>;

// True for a byte that starts a double-byte character.
constexpr bool IsLeadByte(unsigned char byte) {
    return byte >= 0x80;
}

// Length in bytes of the character that starts at `pos`: 2 for a lead byte
// followed by another byte, 1 otherwise (also for a lead byte that ends the
// text).
std::size_t CharLengthAt(std::string_view text, std::size_t pos);

// True when `pos` is where a character begins, judged from the bytes before
// it. Cost is proportional to the run of lead-range bytes just before `pos`.
bool IsCharStart(std::string_view text, std::size_t pos);

// The bytes of a byte block up to, not including, its first zero byte.
std::string_view UpToFirstZero(std::string_view bytes);

constexpr char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Copies with the ASCII capitals lowered (or small letters raised). Both
// bytes of a double-byte character are copied unchanged.
AnsiText ToLowerAscii(std::string_view text);
AnsiText ToUpperAscii(std::string_view text);

// Byte-for-byte equality with ASCII letters compared without regard to case.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
// True when `text` begins with `prefix`, ASCII letters compared without
// regard to case ("HTTP://x" begins with "http://").
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

// First position at or after `from` where `needle` occurs and a character
// begins; npos when there is none. `from` must itself be a character start.
// An empty needle is found at `from` (when from <= size).
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0);
std::size_t FindIgnoreCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// Splits at every occurrence of `separator` (character-stepped). An empty
// separator gives the whole text as the one piece.
std::vector<AnsiText> Split(std::string_view text, std::string_view separator);

// Replaces every non-overlapping occurrence, scanning left to right.
AnsiText ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Blanks: 0x20 and the double-byte space A1 A1.
bool IsBlankText(std::string_view text);
std::string_view TrimBlanks(std::string_view text);
std::string_view TrimLeftBlanks(std::string_view text);
std::string_view TrimRightBlanks(std::string_view text);
// The text with every blank removed, wherever it stands.
AnsiText RemoveBlanks(std::string_view text);

}  // namespace qoril::text
