#include "merged_entry.h"

#include <algorithm>

#include "sources/entry_names.h"

namespace qoril::sources {

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// The CR LF pairs `bytes` ends with, up to `most`.
int EndingBreaks(std::string_view bytes, int most) {
    int breaks = 0;
    while (breaks < most && bytes.size() >= kLineBreak.size() &&
           bytes.substr(bytes.size() - kLineBreak.size()) == kLineBreak) {
        bytes.remove_suffix(kLineBreak.size());
        ++breaks;
    }
    return breaks;
}

// UTF-8 in the bytes of `encoding`, with "?" in GBK for what code page 936
// lacks, as the text has it.
std::string Encoded(const std::string& utf8, TextEncoding encoding) {
    std::string bytes;
    TextEncoder encoder(encoding, decode::TextForm::kUtf8,
                        [&bytes](std::string_view piece) { bytes.append(piece); });
    encoder.Feed(utf8);
    encoder.Finish();
    return bytes;
}

}  // namespace

std::string MergedHeading(const PlannedEntry& entry, const std::string& heading,
                          const std::string& title) {
    if (!heading.empty()) return heading;
    if (entry.namedByTitle || entry.fileName.empty()) return TitledBaseName(entry, title);
    std::string_view name = entry.fileName;
    if (name.size() >= 4 && name.substr(name.size() - 4) == ".txt") name.remove_suffix(4);
    return std::string(name);
}

MergedEntry LayOutMergedEntry(TextStyle style, TextEncoding encoding, const std::string& heading,
                              bool opensWithHeading, std::string_view head, std::string_view tail,
                              std::uint64_t size) {
    MergedEntry entry;
    if (style == TextStyle::kRules) return entry;
    if (!opensWithHeading && !heading.empty()) {
        const std::string line = Encoded(heading, encoding) + std::string(kLineBreak);
        // The text is the heading line, or begins with it: the heading
        // stands once.
        const bool opens =
            head.substr(0, line.size()) == line || (size + kLineBreak.size() == line.size() &&
                                                    head == std::string_view(line).substr(0, size));
        if (!opens) entry.opening = line;
    }
    // The last bytes of the opening and the text together: a short text
    // ends in its opening's line break.
    const std::string ending =
        size > tail.size() ? std::string(tail) : entry.opening + std::string(tail);
    entry.endingBreaks = EndingBreaks(ending, 3);
    return entry;
}

std::string_view MergedSeparator(TextStyle style, const MergedEntry& previous) {
    if (style == TextStyle::kRules) return {};
    // The CR LF after every text ends the last line or makes one empty
    // line; two empty lines want three CR LF after the last line in all.
    static constexpr std::string_view kBreaks = "\r\n\r\n";
    const int more = std::max(0, 2 - previous.endingBreaks);
    return kBreaks.substr(0, static_cast<std::size_t>(more) * kLineBreak.size());
}

}  // namespace qoril::sources
