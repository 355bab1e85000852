// qoril-html2txt-cli: the command line. Parses its options, then either
// carries out a conversion run into a folder (folder_run.h), streams the
// texts of its sources to standard output (stdout_run.h) or lists their
// links (links_run.h); with --follow, the sources are the links of the
// pages named (follow.h). The help and the version are written here.
#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "folder_run.h"
#include "follow.h"
#include "language.h"
#include "links_run.h"
#include "messages.h"
#include "options.h"
#include "run/host_gate.h"
#include "run/write_file.h"
#include "run_summary.h"
#include "sources/file_order.h"
#include "stdout_run.h"

#ifndef QORIL_VERSION
#define QORIL_VERSION "0"
#endif

namespace qoril::cli {

namespace {

// SIGINT and SIGTERM remove the temporary files of texts still being
// written, then end the program as the signal would have.
extern "C" void OnTerminatingSignal(int signal) {
    sources::RemoveUnfinishedFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveUnfinishedFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by the caller (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

}  // namespace qoril::cli

int main(int argc, char** argv) {
    using namespace qoril::cli;
    // Each source takes the same few buffers of up to a megabyte: kept in
    // the heap once freed, they serve the next source without new pages
    // from the system, on every worker.
    ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    SetUpLanguage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args, ::isatty(STDIN_FILENO) == 1);
    if (!parsed.error.empty()) return UsageError(parsed.error);
    if (parsed.options.showHelp) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.showVersion) {
        std::printf("%s %s\n", kProgram, QORIL_VERSION);
        return 0;
    }
    Options options = parsed.options;
    if (options.sortNatural) qoril::sources::SortLikeFileManager(options.sources);
    if (options.mode == Mode::kLinks) return ListLinks(options);
    // One gate for the whole call: with --follow, the table of contents
    // and its chapters are spaced as one series of requests.
    auto gate = std::make_shared<qoril::sources::HostGate>(options.perHost, options.delay);
    bool followFailed = false;
    const std::vector<Input> inputs =
        options.follow ? FollowedInputs(options, gate, followFailed) : ArgumentInputs(options);
    if (inputs.empty()) return 1;  // every page was named with its fault
    int status = 0;
    Tally tally;
    if (options.mode == Mode::kStdout) {
        status = WriteToStandardOutput(options, inputs, gate, tally);
    } else {
        RemoveUnfinishedFilesOnSignals();
        status = ConvertIntoFolder(options, inputs, gate, tally);
    }
    // A usage error (status 2) ran nothing to sum up.
    if (!options.quiet && status != 2) ReportTally(tally);
    return followFailed ? std::max(status, 1) : status;
}
