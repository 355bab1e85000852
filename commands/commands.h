// The window's commands, free of any toolkit: each talks to its front
// through the one Host (host.h) the front hands over. The command line
// runs the same conversion run (run/conversion_run.h) through a front of
// its own.
//
// commands.cpp holds the small commands, convert_command.cpp the window's
// conversion, preview.cpp the preview, link_import.cpp the link import,
// messages.cpp the texts the window shows.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "list_edit.h"
#include "messages.h"
#include "run/conversion_run.h"
#include "run/run_plan.h"
#include "sources/chain.h"

namespace qoril::sources {

// Adds `paths` (files picked in the open-file dialog, named on the
// window's command line, dropped) after the entries listed, in the order
// given, all ticked, leaving out those listed already (AddSources); empties
// the preview boxes. The front orders them as its user expects (the window
// as a file manager does). No path, or a front that is busy: nothing
// changes.
void ImportLocalPaths(Host& host, std::vector<std::string> paths);

// Each preview box shows at most this many bytes of its text, followed by
// a line saying so ("预览只显示前 16 MB").
inline constexpr std::size_t kPreviewBytes = std::size_t{16} << 20;

// Shows entry `index` in the preview boxes: the decoded page in the HTML
// box, its text in the TXT box, each with what `encoding` keeps of it. No such entry: nothing
// changes. A source that cannot be read or fetched shows as empty boxes and
// PreviewBoxes::ShowPreviewFailure with the reason. When a newer preview starts
// (or the boxes are emptied) while this one still fetches, this one shows nothing.
// The page is read in `inputEncoding` when one is given (ChainOptions::inputEncoding).
void PreviewSource(int index, Host& host, TextEncoding encoding = TextEncoding::kGbk,
                   TextStyle style = TextStyle::kRules,
                   std::optional<decode::Encoding> inputEncoding = {});

// Empties both preview boxes; a preview still filling them stops.
void ClearPreview(PreviewBoxes& boxes);

// Marks the front busy for the life of an import or a run.
class BusyScope {
  public:
    explicit BusyScope(Host& host) : host_(host) { host_.SetBusy(true); }
    ~BusyScope() {
        if (!host_.Closing()) host_.SetBusy(false);
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    Host& host_;
};

// The tick commands of the "选择" menu.
void TickAllSources(SourceListEditor& list);
void UntickAllSources(SourceListEditor& list);
void InvertSourceTicks(SourceListEditor& list);
// Ticks every entry whose location (address or path) holds `needle`, ASCII
// letters in any case, other bytes as they are; unticks nothing.
void TickSourcesByAddress(SourceListEditor& list, std::string_view needle);

// The window's "开始转换": asks for the output folder (and, while "合并" is
// ticked, the merged file's name), plans every ticked entry with its file
// name, carries the plan out with `settings` (ConversionRun) and ends with
// a message that says what failed. A run with sources that another attempt
// may mend (RunReport::retryable) ends with Dialogs::AskRetryFailed
// instead: on yes, only those sources are fetched again and written under
// the names they had (a merged file is written again whole, in list
// order), and the same offer follows, its counts over the whole run. An
// entry unticked before the run reaches it is not written.
RunReport ConvertTickedEntries(Host& host, const RunSettings& settings = {});

// The link import: asks for addresses, adds each page fetched and its
// links after the entries listed (AddSources), empties the preview boxes,
// and says which pages could not be fetched; a page that could not be is
// not listed, so an import that fetched nothing leaves the list as it was.
// Stopped, it adds what the pages before the stop held, and says so. The
// pages are decoded for `encoding`, so the labels hold every character it
// keeps; `workers` as the tests choose them (retries, pages at once).
void ImportWebLinks(Host& host, TextEncoding encoding = TextEncoding::kGbk,
                    const WorkerOptions& workers = {});

}  // namespace qoril::sources
