// The folder's run (folder_run.h): the plan (every source with its file
// name, or one merged file), the run's workers, then each problem, renamed
// file and warning of the run's report on standard error.
#include "folder_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "cli_host.h"
#include "input_reason.h"
#include "language.h"
#include "messages.h"
#include "reasons.h"
#include "run/conversion_run.h"
#include "run/run_plan.h"
#include "sources/entry_names.h"
#include "sources/source.h"
#include "web_module.h"

namespace qoril::cli {

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

int ConvertIntoFolder(const Options& options, const std::vector<Input>& inputs,
                      std::shared_ptr<sources::HostGate> gate, Tally& tally) {
    // A merged name that cannot be a file is refused before anything is
    // read, rather than cut: a script finds its file under the name it gave.
    if (options.mergeName) {
        switch (sources::MergedNameFault(*options.mergeName)) {
            case sources::NameFault::kNone:
                break;
            case sources::NameFault::kTooLong:
                return UsageError(
                    Format(Tr("--merge: the name is too long: with .txt it may take at "
                              "most %zu bytes"),
                           sources::kFileNameBytes));
            case sources::NameFault::kControlCharacter:
                return UsageError(Tr("--merge: the name holds a control character"));
        }
    }
    std::error_code error;
    std::filesystem::create_directories(options.outputDir, error);
    if (error) {
        ReportError(options.outputDir,
                    Format(Tr("cannot create the folder: %s"), ErrorText(error.value()).c_str()));
        tally.failed = static_cast<int>(inputs.size());
        return 1;
    }
    // The plan: every source, in the order given, each with its file name,
    // or all merged into one file.
    sources::SourceList list;
    std::vector<std::string> texts;
    // The progress line shows a web address as it was typed, in the
    // terminal's character set; the entries' texts keep it in UTF-8.
    std::vector<std::string> shown;
    for (const Input& input : inputs) {
        list.push_back(input.source);
        texts.push_back(input.itemText);
        shown.push_back(input.source.IsWeb() ? input.shown : input.itemText);
    }
    // No more workers than sources: a thread costs more to start than a
    // small page costs to convert.
    const int wanted = options.jobs > 0
                           ? options.jobs
                           : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int jobs = std::min(wanted, static_cast<int>(list.size()));
    sources::RunPlan plan{
        .folder = options.outputDir,
        .settings = {.encoding = options.encoding.value_or(sources::TextEncoding::kGbk),
                     .style = options.style,
                     .inputEncoding = options.inputEncoding,
                     .workers = {// One at a time is worked on this thread: no hand-over to a
                                 // worker.
                                 .threads = jobs == 1 ? 0 : jobs,
                                 .maxWebAhead = jobs,
                                 .maxPerHost = options.perHost,
                                 // Local entries hold little once done (each text has
                                 // streamed into its unnamed file, or into a part of at most
                                 // 256 KiB in memory): the workers run well ahead of the
                                 // run, which takes their results in list order, so that
                                 // none waits for the other on small pages.
                                 .maxLocalAhead = jobs * 8,
                                 .timeoutSeconds = options.timeoutSeconds,
                                 .retries = options.retries,
                                 // Every fetcher is named here, never left to the default:
                                 // the program fetches through the web module and links no
                                 // network code.
                                 .fetcher = FetchThroughWebModule,
                                 .hostGate = std::move(gate)}}};
    plan.entries = sources::PlanEntries(list, texts, std::vector<bool>(list.size(), true));
    if (options.mergeName) {
        plan.mergedName = sources::MergedFileName(
            *options.mergeName, sources::OfferedMergedName(list.front(), texts.front()));
    }

    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    CliHost host(std::move(shown), showProgress ? stderr : nullptr);
    if (!options.quiet) {
        host.retries = [&inputs](int index, const sources::RetryNotice& notice) {
            ReportRetry(inputs[static_cast<std::size_t>(index)].shown, notice);
        };
    }
    sources::ConversionRun run(std::move(plan), host);
    const sources::RunReport report = run.Run();
    host.SetProgress(0, 0);

    if (!report.ran) {
        ReportError(options.outputDir, Tr("not a folder this program can write into"));
        tally.failed = static_cast<int>(inputs.size());
        return 1;
    }
    for (const sources::RunProblem& problem : report.problems) {
        if (problem.kind == sources::RunProblem::kNotRead) {
            const Input& input = inputs[static_cast<std::size_t>(problem.index)];
            ReportError(input.shown, InputReason(input, problem.source));
        } else {
            ReportError(JoinPath(report.folder, problem.name), WriteReason(problem.write));
        }
    }
    tally = TallyOf(report);
    if (report.mergedSkipped) {
        ReportError(JoinPath(report.folder, report.mergedName),
                    Tr("not written: no source gave a text"));
    }
    if (!options.quiet) {
        for (const sources::RunReport::Renamed& renamed : report.renamed) {
            // TRANSLATORS: the program, the source, the file it was written as.
            std::fprintf(stderr,
                         Tr("%s: warning: %s: written as %s, as an earlier source took its name\n"),
                         kProgram, inputs[static_cast<std::size_t>(renamed.index)].shown.c_str(),
                         JoinPath(report.folder, renamed.fileName).c_str());
        }
        for (const sources::RunReport::EndedAtZero& ended : report.endedAtZero) {
            ReportEndedAtZero(inputs[static_cast<std::size_t>(ended.index)].shown, ended.byte);
        }
        for (const sources::RunReport::Unwritable& lost : report.unwritable) {
            ReportUnwritable(inputs[static_cast<std::size_t>(lost.index)].shown, lost.characters,
                             report.encoding);
        }
        if (!report.unwritable.empty()) AdviseKeepingEveryCharacter();
    }
    return report.sourcesFailed > 0 || report.filesFailed > 0 || report.mergedSkipped ? 1 : 0;
}

}  // namespace qoril::cli
