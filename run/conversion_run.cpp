#include "conversion_run.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "progress.h"
#include "sources/retry.h"

namespace qoril::sources {

namespace {

SourceList SourcesOf(const RunPlan& plan) {
    SourceList sources;
    sources.reserve(plan.entries.size());
    for (const PlannedEntry& entry : plan.entries)
        sources.push_back(entry.source);
    return sources;
}

// What the report calls an entry: its item text, or, when that is empty,
// its address or its file's name, so that no line of the closing message
// starts with nothing.
std::string ShownName(const PlannedEntry& entry) {
    if (!entry.itemText.empty()) return entry.itemText;
    if (entry.source.IsWeb()) return entry.source.location;
    const std::string_view name = FileNameOf(entry.source.location);
    return name.empty() ? entry.source.location : std::string(name);
}

// The step of an entry that waits to be fetched again.
RunStep RetryStep(const RunPlan& plan, int position, const RetryNotice& notice, std::string name) {
    return {.kind = RunStep::kWaitingRetry,
            .number = position + 1,
            .count = static_cast<int>(plan.entries.size()),
            .name = std::move(name),
            .retry = notice};
}

// The kept texts of a merged run hold this much in memory, the rest in an
// unnamed file in the run's folder.
constexpr std::size_t kKeptMemoryBytes = std::size_t{4} << 20;

}  // namespace

ConversionRun::ConversionRun(RunPlan plan, Progress& progress, EntryWanted wanted)
    : plan_(std::move(plan)),
      progress_(progress),
      wanted_(std::move(wanted)),
      ownFiles_(SourcesOf(plan_)),
      keptRanges_(plan_.entries.size()) {
    for (const PlannedEntry& entry : plan_.entries) {
        if (!entry.fileName.empty()) takenNames_.Take(entry.fileName);
    }
}

ConversionRun::~ConversionRun() = default;

RunReport ConversionRun::Run() {
    report_ = {};
    report_.folder = plan_.folder;
    report_.encoding = plan_.settings.encoding;
    if (folder_.Open(plan_.folder)) return report_;
    // Hidden files that killed runs left where unnamed files cannot be
    // made.
    folder_.RemoveStaleTemporaryFiles();
    ownFiles_.Find(folder_);
    report_.ran = true;
    if (plan_.mergedName) kept_ = std::make_unique<Spool>(folder_.Descriptor(), kKeptMemoryBytes);
    std::vector<int> positions(plan_.entries.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = static_cast<int>(i);
    if (!Pass(positions)) return report_;
    if (plan_.mergedName) WriteMergedFile();
    CountEntries();
    // No retry can come: the kept texts go.
    if (report_.retryable == 0 || report_.stopped) kept_.reset();
    return report_;
}

RunReport ConversionRun::RetryFailed() {
    // The sources that failed in a way another attempt may mend leave the
    // report; what they do now takes their place. The rest of the report
    // (files written, failures no retry mends, files that could not be
    // written) stays: it is the same run.
    std::vector<int> positions;
    std::vector<RunProblem> kept;
    for (RunProblem& problem : report_.problems) {
        if (problem.kind == RunProblem::kNotWritten && problem.index == -1) {
            // The merged file is written anew.
            --report_.filesFailed;
            continue;
        }
        if (problem.kind != RunProblem::kNotRead || !MayPassOnRetry(problem.source)) {
            kept.push_back(std::move(problem));
            continue;
        }
        --report_.sourcesFailed;
        // The entries are planned in list order: their indices ascend.
        const auto at = std::lower_bound(
            plan_.entries.begin(), plan_.entries.end(), problem.index,
            [](const PlannedEntry& entry, int index) { return entry.index < index; });
        if (at != plan_.entries.end() && at->index == problem.index)
            positions.push_back(static_cast<int>(at - plan_.entries.begin()));
    }
    std::sort(positions.begin(), positions.end());
    report_.problems = std::move(kept);
    if (!report_.mergedPath.empty()) --report_.filesWritten;
    report_.mergedPath.clear();
    report_.mergedSkipped = false;
    report_.stopped = false;
    report_.encoding = plan_.settings.encoding;
    if (!Pass(positions)) return report_;
    if (plan_.mergedName) WriteMergedFile();
    CountEntries();
    // No retry can come: the kept texts go.
    if (report_.retryable == 0 || report_.stopped) kept_.reset();
    return report_;
}

void ConversionRun::CountEntries() {
    report_.retryable = static_cast<int>(
        std::count_if(report_.problems.begin(), report_.problems.end(), [](const RunProblem& p) {
            return p.kind == RunProblem::kNotRead && MayPassOnRetry(p.source);
        }));
    if (!plan_.mergedName) {
        report_.entriesWritten = report_.filesWritten;
        report_.entriesFailed = report_.sourcesFailed + report_.filesFailed;
        return;
    }
    // The texts kept stand or fall with the merged file.
    const int kept = static_cast<int>(
        std::count_if(keptRanges_.begin(), keptRanges_.end(),
                      [](const std::optional<Range>& range) { return range.has_value(); }));
    const bool mergedWritten = !report_.mergedPath.empty();
    report_.entriesWritten = mergedWritten ? kept : 0;
    report_.entriesFailed = report_.sourcesFailed + (mergedWritten ? 0 : kept);
}

void ConversionRun::KeepRetryNotice(int position, const RetryNotice& notice) {
    // Without worker threads the entry is fetched inside Pipeline::Start,
    // on the run's thread, which waits for it: the notice is shown now.
    if (std::this_thread::get_id() == runThread_) {
        ShowRetryNotice(position, notice, true);
        return;
    }
    std::lock_guard<std::mutex> lock(noticesMutex_);
    notices_.emplace_back(position, notice);
}

void ConversionRun::ShowRetryNotices(int waited) {
    std::vector<std::pair<int, RetryNotice>> notices;
    {
        std::lock_guard<std::mutex> lock(noticesMutex_);
        notices.swap(notices_);
    }
    for (const auto& [position, notice] : notices)
        ShowRetryNotice(position, notice, position == waited);
}

void ConversionRun::ShowRetryNotice(int position, const RetryNotice& notice, bool status) {
    if (progress_.Closing()) return;
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    if (status) {
        progress_.ShowStep(RetryStep(plan_, position, notice, ShownName(entry)));
    } else {
        // An entry ahead: its wait shows when the run reaches it, if it
        // still lasts then.
        waitsAhead_[position] = {notice, std::chrono::steady_clock::now() + notice.delay};
    }
    progress_.RetryWaiting(entry.index, notice);
}

void ConversionRun::ShowWaitAhead(int position) {
    const auto found = waitsAhead_.find(position);
    if (found == waitsAhead_.end()) return;
    const auto [notice, until] = found->second;
    waitsAhead_.erase(found);
    if (std::chrono::steady_clock::now() < until && !progress_.Closing()) {
        progress_.ShowStep(RetryStep(plan_, position, notice,
                                     ShownName(plan_.entries[static_cast<std::size_t>(position)])));
    }
}

void ConversionRun::ShowStatus(int position) {
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    progress_.ShowStep({.kind = entry.source.IsWeb() ? RunStep::kFetching : RunStep::kConverting,
                        .number = position + 1,
                        .count = static_cast<int>(plan_.entries.size()),
                        .name = ShownName(entry)});
}

bool ConversionRun::Pass(const std::vector<int>& positions) {
    const int count = static_cast<int>(plan_.entries.size());
    // The bar covers the whole run: a second pass starts past the entries
    // it does not try again.
    const int settled = count - static_cast<int>(positions.size());
    progress_.SetProgress(count, settled);
    // Each output lives here until the run has taken its entry; the
    // pipeline, made after them, ends (and lets go of them) first.
    std::vector<std::unique_ptr<PartOutput>> parts(plan_.entries.size());
    std::vector<std::unique_ptr<FileOutput>> files(plan_.entries.size());
    std::vector<bool> inPass(plan_.entries.size(), false);
    for (const int position : positions)
        inPass[static_cast<std::size_t>(position)] = true;
    const auto wanted = [&](int position) {
        const auto at = static_cast<std::size_t>(position);
        return at < inPass.size() && inPass[at] && (!wanted_ || wanted_(plan_.entries[at].index));
    };
    PipelineOptions options{.workers = plan_.settings.workers,
                            .chain = ChainOptions{.encoding = plan_.settings.encoding,
                                                  .style = plan_.settings.style,
                                                  .inputEncoding = plan_.settings.inputEncoding}};
    const bool merged = plan_.mergedName.has_value();
    runThread_ = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(noticesMutex_);
        notices_.clear();
        waitsAhead_.clear();
    }
    options.onRetry = [this](int position, const RetryNotice& notice) {
        KeepRetryNotice(position, notice);
    };
    options.output = [&](int position) -> EntryOutput* {
        const auto at = static_cast<std::size_t>(position);
        if (merged) {
            parts[at] =
                std::make_unique<PartOutput>(folder_, plan_.settings.style != TextStyle::kRules);
            return parts[at].get();
        }
        files[at] =
            plan_.entries[at].namedByTitle
                ? std::make_unique<FileOutput>(folder_, ownFiles_)
                : std::make_unique<FileOutput>(folder_, plan_.entries[at].fileName, ownFiles_);
        return files[at].get();
    };
    Pipeline pipeline(SourcesOf(plan_), options);
    for (std::size_t step = 0; step < positions.size(); ++step) {
        const int position = positions[step];
        if (progress_.StopRequested()) {
            report_.stopped = true;
            break;
        }
        progress_.SetProgress(count, settled + static_cast<int>(step) + 1);
        if (!wanted(position)) {
            pipeline.Prefetch(position + 1, wanted);
            continue;
        }
        ShowStatus(position);
        ShowWaitAhead(position);
        pipeline.Prefetch(position, wanted);
        // While the run waits, the pipeline is offered the entries ahead
        // again: a page waiting for a retry lets the ones after it go.
        const bool ended = WaitForWorker(progress_, pipeline.Start(position), [&] {
            ShowRetryNotices(position);
            pipeline.Prefetch(position, wanted);
        });
        // The waits of entries ahead, told meanwhile, are passed on too.
        if (ended) ShowRetryNotices(-1);
        if (!ended) {
            if (progress_.Closing()) {
                frontGone_ = true;
                return false;
            }
            report_.stopped = true;
            break;
        }
        const EntryResult result = pipeline.Take(position);
        const auto at = static_cast<std::size_t>(position);
        if (merged) {
            KeepPart(position, result, *parts[at]);
            parts[at].reset();
        } else {
            FinishFile(position, result, *files[at]);
            files[at].reset();
        }
        progress_.ProcessPendingEvents();
        if (progress_.Closing()) {
            frontGone_ = true;
            return false;
        }
    }
    if (!progress_.Closing()) progress_.ShowStep({});
    return true;
}

bool ConversionRun::Failed(int position, const EntryResult& result) {
    if (!result.fault) return false;
    // Nothing of a source that failed is kept: what came of it (an error
    // page, a cut body) would look like its text.
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    ++report_.sourcesFailed;
    report_.problems.push_back(
        {RunProblem::kNotRead, entry.index, ShownName(entry), result.fault, {}});
    return true;
}

void ConversionRun::NoteEndedAtZero(int position, const EntryResult& result) {
    if (!result.endedAtZero) return;
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    report_.endedAtZero.push_back({entry.index, ShownName(entry), *result.endedAtZero});
}

void ConversionRun::NoteUnwritable(int position, const EntryResult& result) {
    if (result.unwritable == 0) return;
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    report_.unwritable.push_back({entry.index, ShownName(entry), result.unwritable});
}

void ConversionRun::KeepPart(int position, const EntryResult& result, const PartOutput& part) {
    if (Failed(position, result)) return;
    if (!keptFault_) keptFault_ = result.written;
    if (keptFault_) return;
    const std::uint64_t offset = kept_->Size();
    keptFault_ = kept_->Append(part.Text());
    const PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    const TextStyle style = plan_.settings.style;
    // The main-text style's text opens with its heading when it has one.
    const bool opensWithHeading = style == TextStyle::kMain && !part.Heading().empty();
    keptRanges_[static_cast<std::size_t>(position)] =
        Range{offset, part.Text().Size(),
              LayOutMergedEntry(style, plan_.settings.encoding,
                                MergedHeading(entry, part.Heading(), part.Title()),
                                opensWithHeading, part.Head(), part.Tail(), part.Text().Size())};
    if (!keptFault_) NoteEndedAtZero(position, result);
    if (!keptFault_) NoteUnwritable(position, result);
}

void ConversionRun::FinishFile(int position, const EntryResult& result, FileOutput& file) {
    if (Failed(position, result)) return;
    PlannedEntry& entry = plan_.entries[static_cast<std::size_t>(position)];
    WriteFault fault = result.written;
    // A page is named now, in list order as every file is, after the title
    // it gave.
    const std::string base = entry.namedByTitle ? TitledBaseName(entry, file.Title())
                                                : EntryBaseName(entry.source, entry.itemText);
    if (!fault && entry.namedByTitle) {
        entry.fileName = UniqueFileName(base, takenNames_);
        fault = file.Commit(entry.fileName);
    } else if (!fault) {
        fault = file.Commit();
    }
    if (fault) {
        ++report_.filesFailed;
        report_.problems.push_back({RunProblem::kNotWritten,
                                    entry.index,
                                    entry.fileName.empty() ? base + ".txt" : entry.fileName,
                                    {},
                                    fault});
        return;
    }
    ++report_.filesWritten;
    NoteEndedAtZero(position, result);
    NoteUnwritable(position, result);
    if (entry.fileName != base + ".txt") {
        report_.renamed.push_back({entry.index, ShownName(entry), entry.fileName});
    }
}

void ConversionRun::WriteMergedFile() {
    const std::string& name = *plan_.mergedName;
    report_.mergedName = name;
    const bool any =
        std::any_of(keptRanges_.begin(), keptRanges_.end(),
                    [](const std::optional<Range>& range) { return range.has_value(); });
    if (!any && !keptFault_) {
        report_.mergedSkipped = true;
        return;
    }
    // In list order, whichever pass each text came from; each text is
    // followed by CR LF, and set apart and opened as merged_entry.h says.
    WriteFault fault = keptFault_;
    AtomicFile file;
    if (!fault && ownFiles_.Holds(folder_, name)) fault = {WriteFault::kOwnSource};
    if (!fault) fault = file.Open(folder_, name);
    const TextStyle style = plan_.settings.style;
    const Range* previous = nullptr;
    for (const std::optional<Range>& range : keptRanges_) {
        if (fault) break;
        if (!range) continue;
        // An entry with neither heading nor text has nothing to set apart.
        if (style != TextStyle::kRules && range->size == 0 && range->entry.opening.empty()) {
            continue;
        }
        if (previous != nullptr) fault = file.Write(MergedSeparator(style, previous->entry));
        if (!fault) fault = file.Write(range->entry.opening);
        if (!fault) fault = kept_->CopyRangeTo(file, range->offset, range->size);
        if (!fault) fault = file.Write("\r\n");
        previous = &*range;
    }
    if (!fault) fault = file.Commit();
    if (fault) {
        ++report_.filesFailed;
        report_.problems.push_back({RunProblem::kNotWritten, -1, name, {}, fault});
        return;
    }
    ++report_.filesWritten;
    report_.mergedPath = folder_.PathOf(name);
}

}  // namespace qoril::sources
