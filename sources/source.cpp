/*
 * Helpers for paths and output names. Paths sort by their code page 936 form. Names lose illegal
 * characters and edge blanks and dots. A file name is checked by its bytes and length.
 */
#include "source.h"

#include <algorithm>
#include <climits>

#include "decode/decode.h"

namespace qoril::sources {

std::string_view FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void SortPaths(std::vector<std::string>& paths) {
    struct Keyed {
        std::string key;  // the path in code page 936
        std::string path;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(paths.size());
    for (std::string& path : paths)
        keyed.push_back({decode::Utf8ToAnsi(path), std::move(path)});
    // std::string compares its bytes as unsigned char, as the order wants.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.key != b.key) return a.key < b.key;
        // Equal keys fall back to the native bytes, so distinct paths never compare equal.
        return a.path < b.path;
    });
    for (std::size_t i = 0; i < paths.size(); ++i)
        paths[i] = std::move(keyed[i].path);
}

std::string CleanName(std::string_view name) {
    const auto illegal = [](char c) {
        return std::find(std::begin(kIllegalNameChars), std::end(kIllegalNameChars), c) !=
               std::end(kIllegalNameChars);
    };
    std::string kept;
    kept.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        // In "a : b" the run " : " holds ':' and becomes one blank, giving "a b"; in "a  b" the
        // two blanks stay.
        if (name[i] != ' ' && !illegal(name[i])) {
            kept.push_back(name[i++]);
            continue;
        }
        // A run of blanks stays as it is, unless it holds an illegal
        // character: then the run becomes one blank.
        std::size_t end = i;
        while (end < name.size() && (name[end] == ' ' || illegal(name[end])))
            ++end;
        const std::string_view run = name.substr(i, end - i);
        if (std::any_of(run.begin(), run.end(), illegal)) {
            kept.push_back(' ');
        } else {
            kept.append(run);
        }
        i = end;
    }
    kept.erase(0, kept.find_first_not_of(". "));
    // When only blanks remain, npos + 1 wraps to 0 and everything is erased.
    kept.erase(kept.find_last_not_of(' ') + 1);
    return kept;
}

std::string CleanOutputName(std::string_view name) {
    std::string cleaned = CleanName(name);
    if (cleaned.empty()) cleaned = kUntitledName;
    return cleaned;
}

std::string DeriveOutputName(std::string_view itemText, bool local) {
    if (local) {
        const std::size_t dot = itemText.rfind('.');
        // "a.tar.gz" keeps "a.tar"; ".bashrc" becomes empty and so is named kUntitledName.
        if (dot != std::string_view::npos) itemText = itemText.substr(0, dot);
    }
    return CleanOutputName(itemText);
}

NameFault CheckFileName(std::string_view fileName) {
    for (char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are checked first, so a long name holding one reports kControlCharacter.
        if (byte < 0x20 || byte == 0x7F) return NameFault::kControlCharacter;
    }
#ifdef NAME_MAX
    // The limit counts bytes: each byte of a multi-byte UTF-8 character counts.
    if (fileName.size() > NAME_MAX) return NameFault::kTooLong;
#else
    if (fileName.size() > 255) return NameFault::kTooLong;
#endif
    return NameFault::kNone;
}

}  // namespace qoril::sources
