// The line a call ends with, unless -q: how many sources were written and
// how many failed, "N written, M failed".
#pragma once

#include "run/conversion_run.h"

namespace qoril::cli {

struct Tally {
    int written = 0;  // sources whose text was written (to a file, the merged file or the output)
    int failed = 0;   // sources that gave no text, or whose text could not be written
};

// The tally of a run of `entries` sources into a folder. Merged, every
// source whose text came is written when the merged file is, and none
// when it could not be.
Tally TallyOf(const sources::RunReport& report, int entries, bool merged);

// "qoril-html2txt-cli: N written, M failed" on standard error, in the
// messages' language.
void ReportTally(const Tally& tally);

}  // namespace qoril::cli
