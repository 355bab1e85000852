// One model of a listed source, shared by the window, the command line and
// the tests: what kind of entry it is and where its bytes come from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qoril::sources {

enum class SourceKind {
    kLocalFile,  // a file on this machine
    kWebPage,    // a web address entered by the user
    kWebLink,    // a link found on a web page
};

struct Source {
    SourceKind kind = SourceKind::kLocalFile;
    // A local file's native path (file names on Linux are bytes, usually
    // UTF-8; they are kept as they are so that no name is lost), or a web
    // address as UTF-8 text, as typed or found on a page.
    std::string location;

    bool IsWeb() const { return kind != SourceKind::kLocalFile; }
    friend bool operator==(const Source&, const Source&) = default;
};

// Entry i belongs to item i of the source list; the two always have the
// same length and order, and only the import commands replace them, whole.
using SourceList = std::vector<Source>;

// The part of a path after its last "/" (the whole path when it has none).
std::string_view FileNameOf(std::string_view path);

// Sorts native paths in place, ascending by the bytes of their code page
// 936 form, compared as unsigned values with no case folding, a prefix
// first; ties (names that differ only in characters code page 936 lacks)
// are broken by the native bytes. Stable.
void SortPaths(std::vector<std::string>& paths);

// The nine characters that output names may not hold, in the order they
// are removed.
inline constexpr char kIllegalNameChars[] = {'\\', '/', ':', '*', '?', '"', '<', '>', '|'};

// The name given to a file whose name cleans to nothing.
inline constexpr char kUntitledName[] = "未命名";

// The name of an entry's text file, without ".txt", from its item text (a
// file name for a local entry, the address or link text for a web entry, as
// UTF-8 or native bytes): a local entry's name is cut at its last "." (a
// name that begins with its only "." becomes empty, one without "." stays
// whole); then it is cleaned by CleanOutputName. ASCII bytes never occur
// inside a multi-byte UTF-8 character, so no byte of a character is ever
// removed.
std::string DeriveOutputName(std::string_view itemText, bool local);

// `name` as a name may stand: each run of blanks and illegal characters
// that holds an illegal one becomes one blank ("决战 : 光明顶" and
// "决战:光明顶" both give "决战 光明顶", never two blanks side by side),
// then the leading dots and blanks go, so that no text becomes a hidden
// file, and so do the trailing blanks. Empty when nothing is left.
std::string CleanName(std::string_view name);

// A name for an output file: CleanName's, or kUntitledName when nothing is
// left.
std::string CleanOutputName(std::string_view name);

// Why a name cannot become a file in the output folder, or nothing.
enum class NameFault {
    kNone,
    kControlCharacter,  // a byte below 0x20, or 0x7F
    kTooLong,           // longer than the file system allows for one name
};
NameFault CheckFileName(std::string_view fileName);

}  // namespace qoril::sources
