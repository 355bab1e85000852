// The line a call ends with, unless -q: how many sources were written and
// how many failed, "N written, M failed".
#pragma once

#include "run/conversion_run.h"

namespace qoril::cli {

struct Tally {
    int written = 0;  // sources whose text was written (to a file, the merged file or the output)
    int failed = 0;   // sources that gave no text, or whose text could not be written
};

// The tally of a run into a folder: its entries written and failed, as the
// window's closing message counts them (merged, every source whose text
// went into the merged file is written, and none when it could not be).
Tally TallyOf(const sources::RunReport& report);

// "qoril-html2txt-cli: N written, M failed" on standard error, in the
// messages' language.
void ReportTally(const Tally& tally);

}  // namespace qoril::cli
