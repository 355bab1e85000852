// How each text is set in a merged file. In the rules style each text is
// followed by CR LF, as the merged file has always been. In the readable
// and the main-text style a reader finds each entry by its heading: every
// entry opens with its heading on a line of its own, unless its text
// already opens with that line, and two empty lines set one entry apart
// from the next; the file still ends with the last text and CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run_plan.h"
#include "sources/chain.h"
#include "sources/text_encoding.h"

namespace qoril::sources {

// The line an entry opens with (UTF-8): the page's heading (see
// TextOutput::Headed), else the name the entry's file would have, without
// ".txt": its planned file name, or, for a page named after its title,
// the name its <title> (else its address) gives.
std::string MergedHeading(const PlannedEntry& entry, const std::string& heading,
                          const std::string& title);

// An entry of a merged file around its text.
struct MergedEntry {
    std::string opening;   // written before the text: the heading line, or nothing
    int endingBreaks = 0;  // the CR LF the opening and the text end with, counted up to 3
};

// The entry for a text of `style` in `encoding` whose first bytes are
// `head` (PartOutput::Head), whose last are `tail` (PartOutput::Tail)
// and which is `size` bytes long, opened with `heading`
// (UTF-8; MergedHeading) unless the text opens with it. The rules open
// none. `opensWithHeading`: the text is known to open with the heading
// (the main-text style's does, when it has one).
MergedEntry LayOutMergedEntry(TextStyle style, TextEncoding encoding, const std::string& heading,
                              bool opensWithHeading, std::string_view head, std::string_view tail,
                              std::uint64_t size);

// What is written between an entry that ended with `previous` and the
// next, after the CR LF that follows every text: nothing in the rules
// style; in the others, as many CR LF as make two empty lines.
std::string_view MergedSeparator(TextStyle style, const MergedEntry& previous);

}  // namespace qoril::sources
