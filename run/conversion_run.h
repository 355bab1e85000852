// The conversion run: a plan carried out. Every entry's text streams from
// the worker that reads it into an unnamed file in the run's folder (or a
// part kept aside for the merged file); the run's thread takes the entries
// in list order, names each file, or appends each part, and reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "merged_entry.h"
#include "progress.h"
#include "run_plan.h"
#include "spool.h"
#include "write_file.h"

namespace qoril::sources {

// What went wrong with one source or one file of a run.
struct RunProblem {
    enum Kind { kNotRead, kNotWritten };
    Kind kind = kNotRead;
    int index = -1;      // the entry's place in the list; -1 for the merged file
    std::string name;    // UTF-8: the item text of a source (see itemText), the name of a file
    SourceFault source;  // kNotRead
    WriteFault write;    // kNotWritten
};

// What a run did. After a second attempt at failed sources the report
// covers the whole run: what every pass wrote, and what still failed after
// the last one.
struct RunReport {
    bool ran = false;        // got past the folder choice and check
    bool cancelled = false;  // the merged file's name was not given
    bool stopped = false;    // the user stopped it: what was done stays
    std::string folder;
    int filesWritten = 0;
    int sourcesFailed = 0;  // could not be read or fetched
    int filesFailed = 0;    // could not be written
    // Entries whose text was written: to a file of its own, or into the
    // merged file when that was written.
    int entriesWritten = 0;
    // Entries not written: their source failed, or their file (or the
    // merged file that was to hold their text) could not be written.
    int entriesFailed = 0;
    // Of the sources that failed, those another attempt may mend (see
    // MayPassOnRetry): the ones RetryFailed tries again.
    int retryable = 0;
    std::vector<RunProblem> problems;  // in the order they happened
    // An entry whose name an earlier entry of the run had taken, and the
    // file it was written to instead ("NAME (2).txt").
    struct Renamed {
        int index = -1;
        std::string itemText;  // UTF-8; its address or file name when the text is empty
        std::string fileName;
    };
    std::vector<Renamed> renamed;
    // A text written whole that the rules ended at a zero byte of its page,
    // the rest of the page left out: where that byte lay, counted from 1.
    struct EndedAtZero {
        int index = -1;
        std::string itemText;  // UTF-8, as Renamed's
        std::uint64_t byte = 0;
    };
    std::vector<EndedAtZero> endedAtZero;
    // A text written whole in which the output encoding could not hold
    // some characters, written as "?" (TextOutput::Unwritable): how many.
    struct Unwritable {
        int index = -1;
        std::string itemText;  // UTF-8, as Renamed's
        std::uint64_t characters = 0;
    };
    std::vector<Unwritable> unwritable;
    // Which encoding that was: the plan's.
    TextEncoding encoding = TextEncoding::kGbk;
    std::string mergedName;      // the merged file's name, when merging
    bool mergedSkipped = false;  // merging, but no text came: nothing written
    std::string mergedPath;      // the merged file written, if any
};

// Asked before an entry is started and again when the run reaches it: an
// entry no longer wanted (unticked meanwhile in the window) is dropped
// unwritten. Takes the entry's place in the list.
using EntryWanted = std::function<bool(int index)>;

class ConversionRun {
  public:
    // Reports through `progress`: the bar, the step (the entry converted
    // or fetched, or waiting to be fetched again while the run waits for
    // it, with Progress::RetryWaiting for every entry's waits), and the
    // stop, at which it ends at its next step, keeping what it did. An
    // empty `wanted` wants every entry.
    ConversionRun(RunPlan plan, Progress& progress, EntryWanted wanted = {});
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Opens the folder, held for the whole run, and converts every entry.
    // Not `ran` when the folder cannot be opened. The merged file, when
    // planned, is written at the end with the texts that came, in list
    // order (not at all when none came).
    RunReport Run();

    // The entries that could not be read and may pass on another attempt
    // (RunReport::retryable), once more, under the names the first pass
    // gave them; a merged file is written again with every text that came
    // in any pass, in list order. The progress starts where the entries
    // not tried again leave it, and ends full.
    RunReport RetryFailed();

    // The front went away during the last pass: the report is not whole
    // and nothing more may touch the front.
    bool FrontGone() const { return frontGone_; }

  private:
    bool Pass(const std::vector<int>& positions);
    void ShowStatus(int position);
    // A source that failed is recorded; true when it did.
    bool Failed(int position, const EntryResult& result);
    // A text kept whole that the rules ended at a zero byte is recorded.
    void NoteEndedAtZero(int position, const EntryResult& result);
    // So is a text written with characters its encoding lacks.
    void NoteUnwritable(int position, const EntryResult& result);
    void KeepPart(int position, const EntryResult& result, const PartOutput& part);
    void FinishFile(int position, const EntryResult& result, FileOutput& file);
    void WriteMergedFile();
    // The counts of entries, from what the passes so far did.
    void CountEntries();
    // Keeps the notice of a wait before a retry of the entry at `position`,
    // on the thread that fetches it; on the run's own thread it is shown
    // at once.
    void KeepRetryNotice(int position, const RetryNotice& notice);
    // Shows the notices kept (on the run's thread): each to
    // Progress::RetryWaiting, and as the status when it is of the entry at
    // `waited` (-1: none).
    void ShowRetryNotices(int waited);
    void ShowRetryNotice(int position, const RetryNotice& notice, bool status);
    // The wait of an entry told while the run waited for an earlier one,
    // shown when the run reaches it.
    void ShowWaitAhead(int position);

    RunPlan plan_;
    Progress& progress_;
    EntryWanted wanted_;
    RunReport report_;
    OutputFolder folder_;
    OwnFiles ownFiles_;
    // The file names given or planned so far: a page named after its
    // title when it is read takes none of them.
    TakenNames takenNames_;
    // The texts of a merged run, one after another in the order they came,
    // and where each entry's text lies in it, so that the merged file can
    // be written again in list order after a retry.
    std::unique_ptr<Spool> kept_;
    struct Range {
        std::uint64_t offset = 0;
        std::uint64_t size = 0;
        MergedEntry entry;  // what the merged file sets around it
    };
    std::vector<std::optional<Range>> keptRanges_;
    WriteFault keptFault_;
    bool frontGone_ = false;
    std::thread::id runThread_;
    std::mutex noticesMutex_;
    std::vector<std::pair<int, RetryNotice>> notices_;  // guarded by noticesMutex_
    // On the run's thread: the last wait told of each entry ahead, and
    // when it ends.
    std::map<int, std::pair<RetryNotice, std::chrono::steady_clock::time_point>> waitsAhead_;
};

}  // namespace qoril::sources
