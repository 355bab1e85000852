// The window's conversion run: the dialogs asked first, then the plan
// carried out, then the closing message with its offer to retry.
#include <optional>

#include "commands.h"
#include "entry_names.h"

namespace qoril::sources {

namespace {

// The merged file's name, asked before anything is read; nothing on
// cancel.
std::optional<std::string> AskMergedName(const SourceListView& list, Dialogs& dialogs) {
    const std::string offered = OfferedMergedName(list.Sources().at(0), list.ItemText(0));
    const std::optional<std::string> typed = dialogs.AskText(
        "请设置合并后的文件名称。\r\n注意：相同名称的文件将会被覆盖。", "输入文件名称", offered);
    if (!typed) return std::nullopt;
    return MergedFileName(*typed, offered);
}

}  // namespace

RunReport RunConversion(const SourceListView& list, Dialogs& dialogs, Progress& progress,
                        const RunOptions& options) {
    if (progress.Busy()) return {};
    RunReport report;
    const int count = list.ItemCount();
    if (count == 0) {
        dialogs.ShowMessage("请先选择需要转换的HTML文件或网页链接！", "提示", MessageIcon::kNone);
        return report;
    }
    // Entries but none ticked: nothing would be written, so nothing is
    // asked either.
    bool anyTicked = false;
    for (int i = 0; i < count && !anyTicked; ++i)
        anyTicked = list.ItemTicked(i);
    if (!anyTicked) {
        dialogs.ShowMessage("请先勾选要转换的项。", "提示", MessageIcon::kNone);
        return report;
    }
    const std::string folder = dialogs.AskFolder("请选择保存转换文件的文件夹");
    if (folder.empty() || progress.Closing()) return report;
    if (!IsUsableFolder(folder)) {
        dialogs.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
        return report;
    }
    RunPlan plan;
    plan.folder = folder;
    plan.encoding = options.encoding;
    plan.style = options.style;
    plan.pipeline = options.pipeline;
    // The merged file's name is settled before any page is fetched, so
    // that a cancel costs nothing and writes nothing.
    if (list.MergeTicked() && list.ItemCount() > 0) {
        plan.mergedName = AskMergedName(list, dialogs);
        if (progress.Closing()) return report;
        if (!plan.mergedName) {
            report.cancelled = true;
            return report;
        }
    }
    // The window looks busy only from here on, not while its dialogs ask.
    // The list is read now, as it stands after them.
    if (progress.Busy()) return report;
    BusyScope busy(progress);
    std::vector<std::string> texts;
    std::vector<bool> ticks;
    for (int i = 0; i < list.ItemCount(); ++i) {
        texts.push_back(list.ItemText(i));
        ticks.push_back(list.ItemTicked(i));
    }
    plan.entries = PlanEntries(list.Sources(), texts, ticks);

    ConversionRun run(std::move(plan), progress, [&list](int index) {
        return index < list.ItemCount() && list.ItemTicked(index);
    });
    report = run.Run();
    if (!report.ran) {
        dialogs.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
        return report;
    }
    // A run with failed sources offers to fetch them again; the texts that
    // came stay with the run until the message is closed, so that a merged
    // file is made whole without fetching them anew.
    while (!run.FrontGone() && report.sourcesFailed > 0 && !report.stopped) {
        if (!dialogs.AskRetryFailed(ClosingMessage(report), ClosingTitle(report), report.folder)) {
            break;
        }
        if (progress.Closing()) return report;
        report = run.RetryFailed();
    }
    if (run.FrontGone() || progress.Closing()) return report;
    if (report.sourcesFailed == 0 || report.stopped) {
        dialogs.ShowRunReport(ClosingMessage(report), ClosingTitle(report), report.folder);
    }
    progress.SetProgress(count, 0);
    return report;
}

}  // namespace qoril::sources
