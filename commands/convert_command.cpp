// The window's conversion of the ticked entries: the dialogs asked first, then the plan
// carried out, then the closing message with its offer to retry.
#include <optional>

#include "commands.h"
#include "sources/entry_names.h"

namespace qoril::sources {

namespace {

// The merged file's name, asked before anything is read; nothing on
// cancel.
std::optional<std::string> AskMergedName(Host& host) {
    const std::string offered = OfferedMergedName(host.Sources().at(0), host.ItemText(0));
    const std::optional<std::string> typed = host.AskText(
        "请设置合并后的文件名称。\r\n注意：相同名称的文件将会被覆盖。", "输入文件名称", offered);
    if (!typed) return std::nullopt;
    return MergedFileName(*typed, offered);
}

}  // namespace

RunReport ConvertTickedEntries(Host& host, const RunSettings& settings) {
    if (host.Busy()) return {};
    RunReport report;
    const int count = host.ItemCount();
    if (count == 0) {
        host.ShowMessage("请先选择需要转换的HTML文件或网页链接！", "提示", MessageIcon::kNone);
        return report;
    }
    // Entries but none ticked: nothing would be written, so nothing is
    // asked either.
    bool anyTicked = false;
    for (int i = 0; i < count && !anyTicked; ++i)
        anyTicked = host.ItemTicked(i);
    if (!anyTicked) {
        host.ShowMessage("请先勾选要转换的项。", "提示", MessageIcon::kNone);
        return report;
    }
    const std::string folder = host.AskFolder("请选择保存转换文件的文件夹");
    if (folder.empty() || host.Closing()) return report;
    if (!IsUsableFolder(folder)) {
        host.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
        return report;
    }
    RunPlan plan{.folder = folder, .settings = settings};
    // The merged file's name is settled before any page is fetched, so
    // that a cancel costs nothing and writes nothing.
    if (host.MergeTicked() && host.ItemCount() > 0) {
        plan.mergedName = AskMergedName(host);
        if (host.Closing()) return report;
        if (!plan.mergedName) {
            report.cancelled = true;
            return report;
        }
    }
    // The window looks busy only from here on, not while its dialogs ask.
    // The list is read now, as it stands after them.
    if (host.Busy()) return report;
    BusyScope busy(host);
    std::vector<std::string> texts;
    std::vector<bool> ticks;
    for (int i = 0; i < host.ItemCount(); ++i) {
        texts.push_back(host.ItemText(i));
        ticks.push_back(host.ItemTicked(i));
    }
    plan.entries = PlanEntries(host.Sources(), texts, ticks);

    ConversionRun run(std::move(plan), host, [&host](int index) {
        return index < host.ItemCount() && host.ItemTicked(index);
    });
    report = run.Run();
    if (!report.ran) {
        host.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
        return report;
    }
    // A run with sources that failed in a way another attempt may mend
    // offers to fetch them again; the texts that came stay with the run
    // until the message is closed, so that a merged file is made whole
    // without fetching them anew. A missing page or file is not offered.
    while (!run.FrontGone() && report.retryable > 0 && !report.stopped) {
        if (!host.AskRetryFailed(ClosingMessage(report), ClosingTitle(report), report.folder)) {
            break;
        }
        if (host.Closing()) return report;
        report = run.RetryFailed();
    }
    if (run.FrontGone() || host.Closing()) return report;
    if (report.retryable == 0 || report.stopped) {
        host.ShowRunReport(ClosingMessage(report), ClosingTitle(report), report.folder);
    }
    host.SetProgress(count, 0);
    return report;
}

}  // namespace qoril::sources
