// The window's commands, free of any toolkit: each talks to its front
// through the parts of host.h it needs. The command line runs the same
// conversion run through a front of its own.
//
// commands.cpp holds the waits and the small commands, conversion_run.cpp
// the run, preview.cpp the preview, messages.cpp the texts a front shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chain.h"
#include "host.h"
#include "pipeline.h"
#include "write_file.h"

namespace qoril::sources {

// Replaces the list with `paths` (files picked in the open-file dialog,
// named on the window's command line, dropped), sorted with SortPaths, all
// ticked; empties the preview boxes. No path, or a front that is busy:
// nothing changes.
void ImportLocalPaths(SourceListEditor& list, PreviewBoxes& boxes, Progress& progress,
                      std::vector<std::string> paths);

// Shows entry `index` in the preview boxes: the decoded page in the HTML
// box, its text in the TXT box, each with what `encoding` keeps of it. No such entry: nothing
// changes. A source that cannot be read or fetched shows as empty boxes and
// PreviewBoxes::ShowPreviewFailure with the reason. When a newer preview starts
// (or the boxes are emptied) while this one still fetches, this one shows nothing.
void PreviewSource(int index, const SourceListView& list, PreviewBoxes& boxes, Progress& progress,
                   TextEncoding encoding = TextEncoding::kGbk);

// Empties both preview boxes; a preview still filling them stops.
void ClearPreview(PreviewBoxes& boxes);

// Waits on the front's thread until `done` is signalled, letting the
// front's events through; false when the front is going away first, or when
// a stop is requested before the worker ends (looked at every 100 ms).
bool WaitForWorker(Progress& progress, wait::WorkerDone& done);

// Marks the front busy for the life of an import or a run.
class BusyScope {
  public:
    explicit BusyScope(Progress& progress) : progress_(progress) { progress_.SetBusy(true); }
    ~BusyScope() {
        if (!progress_.Closing()) progress_.SetBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Progress& progress_;
};

// The tick commands of the "选择" menu.
void TickAllSources(SourceListEditor& list);
void UntickAllSources(SourceListEditor& list);
void InvertSourceTicks(SourceListEditor& list);
// Ticks every entry whose location (address or path) holds `needle`, ASCII
// letters in any case, other bytes as they are; unticks nothing.
void TickSourcesByAddress(SourceListEditor& list, std::string_view needle);

struct RunOptions {
    PipelineOptions pipeline;
    TextEncoding encoding = TextEncoding::kGbk;  // of the files written
    // The list, its ticks and the merge box stay as they are for the whole
    // run (the command line). Then each entry's file is written by the
    // worker that converted it, which lets a run write several files at
    // once; the files are the same.
    bool fixedList = false;
};

// What went wrong with one source or one file of a run.
struct RunProblem {
    enum Kind { kNotRead, kNotWritten };
    Kind kind = kNotRead;
    int index = -1;      // the entry; -1 for the merged file
    std::string name;    // UTF-8: the item text of a source, the name of a file
    SourceFault source;  // kNotRead
    WriteFault write;    // kNotWritten
};

// After a second attempt at failed sources, the report is that of the last
// pass: what it fetched, wrote and could not.
struct RunReport {
    bool ran = false;        // got past the folder choice and check
    bool cancelled = false;  // the merged file's name was not given
    bool stopped = false;    // the user stopped it: what was done stays
    std::string folder;
    int filesWritten = 0;
    int sourcesFailed = 0;             // could not be read or fetched
    int filesFailed = 0;               // could not be written
    std::vector<RunProblem> problems;  // in the order they happened
    // An entry whose name an earlier entry of the run had taken, and the
    // file it was written to instead ("NAME (2).txt").
    struct Renamed {
        int index = -1;
        std::string itemText;  // UTF-8
        std::string fileName;
    };
    std::vector<Renamed> renamed;
    std::string mergedName;      // the cleaned merged file name, when merging
    bool mergedSkipped = false;  // merging, but no text came: nothing written
    std::string mergedPath;      // the merged file written, if any
};

// The conversion run: asks for the output folder (and, while "合并" is
// ticked, the merged file's name), converts every ticked entry in list
// order into "<name>.txt" there (or into one merged file), and ends with a
// message that says what failed. Every file is written whole or not at
// all; a source that failed writes no file; an entry whose name an earlier
// entry of the run took is written as "<name> (2).txt"; no file of the
// run's own local sources is ever written over.
//
// It says what it works on (Progress::SetStatus). A stop ends it at its
// next step: the files written stay, a merged file is written with the
// texts so far, and the message begins "已停止". A run with failed sources
// ends with Dialogs::AskRetryFailed instead: on yes, only those sources are
// fetched again and written under the names they had (a merged file is
// written again whole, in list order), and the same offer follows.
RunReport RunConversion(const SourceListView& list, Dialogs& dialogs, Progress& progress,
                        const RunOptions& options = {});

// The folder is one a run can write into.
bool IsUsableFolder(const std::string& folder);

// Texts for the closing message, in the window's language.
std::string DescribeSourceFault(const SourceFault& fault);
std::string DescribeWriteFault(const WriteFault& fault);
std::string ClosingMessage(const RunReport& report);

}  // namespace qoril::sources
