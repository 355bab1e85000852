// The window's commands, free of any toolkit: each talks to its front
// through the parts of host.h it needs. The command line runs the same
// conversion run through a front of its own.
//
// commands.cpp holds the waits and the small commands, run_command.cpp the
// window's run, preview.cpp the preview, messages.cpp the texts a front
// shows.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chain.h"
#include "conversion_run.h"
#include "host.h"
#include "pipeline.h"
#include "write_file.h"

namespace qoril::sources {

// Replaces the list with `paths` (files picked in the open-file dialog,
// named on the window's command line, dropped) in the order given, all
// ticked; empties the preview boxes. The front orders them as its user
// expects (the window as a file manager does). No path, or a front that is
// busy: nothing changes.
void ImportLocalPaths(SourceListEditor& list, PreviewBoxes& boxes, Progress& progress,
                      std::vector<std::string> paths);

// Each preview box shows at most this many bytes of its text, followed by
// a line saying so ("预览只显示前 16 MB").
inline constexpr std::size_t kPreviewBytes = std::size_t{16} << 20;

// Shows entry `index` in the preview boxes: the decoded page in the HTML
// box, its text in the TXT box, each with what `encoding` keeps of it. No such entry: nothing
// changes. A source that cannot be read or fetched shows as empty boxes and
// PreviewBoxes::ShowPreviewFailure with the reason. When a newer preview starts
// (or the boxes are emptied) while this one still fetches, this one shows nothing.
void PreviewSource(int index, const SourceListView& list, PreviewBoxes& boxes, Progress& progress,
                   TextEncoding encoding = TextEncoding::kGbk, TextStyle style = TextStyle::kRules);

// Empties both preview boxes; a preview still filling them stops.
void ClearPreview(PreviewBoxes& boxes);

// Waits on the front's thread until `done` is signalled, letting the
// front's events through; false when the front is going away first, or when
// a stop is requested before the worker ends (looked at every 100 ms).
// `slice`, when set, is called on the front's thread after each look.
bool WaitForWorker(Progress& progress, wait::WorkerDone& done,
                   const std::function<void()>& slice = {});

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
    // The workers, the look-ahead, the time-out, the retries, the fetcher.
    PipelineOptions pipeline;
    TextEncoding encoding = TextEncoding::kGbk;  // of the files written
    TextStyle style = TextStyle::kRules;
};

// The window's conversion run: asks for the output folder (and, while
// "合并" is ticked, the merged file's name), plans every ticked entry with
// its file name, carries the plan out (ConversionRun) and ends with a
// message that says what failed. A run with failed sources ends with
// Dialogs::AskRetryFailed instead: on yes, only those sources are fetched
// again and written under the names they had (a merged file is written
// again whole, in list order), and the same offer follows. An entry
// unticked before the run reaches it is not written.
RunReport RunConversion(const SourceListView& list, Dialogs& dialogs, Progress& progress,
                        const RunOptions& options = {});

// Texts for the closing message, in the window's language.
std::string DescribeSourceFault(const SourceFault& fault);
std::string DescribeWriteFault(const WriteFault& fault);
// "文本在第 N 字节的零字节处结束": a text the rules ended at a zero byte.
std::string EndedAtZeroText(std::uint64_t byte);
// "转换完成！" when every entry was written; "转换结束：写入 N 个，失败 M
// 个。" when some were not; "已停止：……" for a stopped run; then the merged
// file, the renamed files, the problems and the texts ended at a zero byte
// ("第二章：文本在第 N 字节的零字节处结束").
std::string ClosingMessage(const RunReport& report);
// The closing message's title: "已停止" for a stopped run, else "完成".
std::string ClosingTitle(const RunReport& report);
// The status while a retry waits: "等待重试（第 2/3 次，4 秒）：卡住", the
// wait in whole seconds (rounded), then the entry's text.
std::string RetryStatus(const RetryNotice& notice, const std::string& itemText);
// A wait in whole seconds, rounded to the nearest.
long long WholeSeconds(std::chrono::milliseconds delay);

}  // namespace qoril::sources
