#include "run_summary.h"

#include <cstdio>

#include "language.h"

namespace qoril::cli {

Tally TallyOf(const sources::RunReport& report) {
    return {report.entriesWritten, report.entriesFailed};
}

void ReportTally(const Tally& tally) {
    // TRANSLATORS: the program, the sources written, the sources that
    // failed; the window's closing message says "写入 N 项，失败 M 项".
    std::fprintf(stderr, Tr("%s: %d written, %d failed\n"), "qoril-html2txt-cli", tally.written,
                 tally.failed);
}

}  // namespace qoril::cli
