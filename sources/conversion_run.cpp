// The conversion run: the output folder and the merged name asked, every
// ticked entry converted in list order (ahead of the run on workers, see
// pipeline.h) and written whole, the closing message.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "commands.h"
#include "spool.h"

namespace qoril::sources {

namespace {

// Identity of a file, so that another name of the same file is known too.
struct FileId {
    dev_t device;
    ino_t inode;
    friend bool operator<(const FileId& a, const FileId& b) {
        return std::pair(a.device, a.inode) < std::pair(b.device, b.inode);
    }
};

std::set<FileId> LocalSourceIds(const SourceList& sources) {
    std::set<FileId> ids;
    for (const Source& source : sources) {
        struct stat info {};
        if (!source.IsWeb() && ::stat(source.location.c_str(), &info) == 0) {
            ids.insert({info.st_dev, info.st_ino});
        }
    }
    return ids;
}

// Whether `name` in `folder` is one of the files `ids` names.
bool IsOneOf(const std::set<FileId>& ids, const OutputFolder& folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder.Descriptor(), name.c_str(), &info, 0) == 0 &&
           ids.count({info.st_dev, info.st_ino}) != 0;
}

// The name of an entry's text file, without ".txt".
std::string EntryBaseName(const Source& source, const std::string& itemText) {
    const bool local = !source.IsWeb();
    return DeriveOutputName(local ? std::string(FileNameOf(source.location)) : itemText, local);
}

// Writes a text file, never over one of the run's own sources.
WriteFault WriteRunFile(const std::set<FileId>& ownSources, const OutputFolder& folder,
                        const std::string& name, std::string_view bytes) {
    if (IsOneOf(ownSources, folder, name)) return {WriteFault::kOwnSource};
    AtomicFile file;
    if (WriteFault fault = file.Open(folder, name)) return fault;
    if (WriteFault fault = file.Write(bytes)) return fault;
    return file.Commit();
}

// An entry's text streamed into its file, written through an AtomicFile:
// the file appears, whole, only when the source gave all its text.
class FileOutput : public EntryOutput {
  public:
    FileOutput(const std::set<FileId>& ownSources, const OutputFolder& folder, std::string name)
        : ownSources_(ownSources), folder_(folder), name_(std::move(name)) {}

    WriteFault Opened() override {
        if (IsOneOf(ownSources_, folder_, name_)) fault_ = {WriteFault::kOwnSource};
        if (!fault_) fault_ = file_.Open(folder_, name_);
        return fault_;
    }
    bool Write(std::string_view bytes) override {
        if (!fault_) fault_ = file_.Write(bytes);
        return !fault_;
    }
    void Restart() override {
        if (!fault_) fault_ = file_.Restart();
    }
    WriteFault Close(bool whole) override {
        if (whole && !fault_) {
            fault_ = file_.Commit();
        } else {
            file_.Abandon();
        }
        return fault_;
    }

  private:
    const std::set<FileId>& ownSources_;
    const OutputFolder& folder_;
    std::string name_;
    AtomicFile file_;
    WriteFault fault_;
};

// The text of an entry of a merged run, kept aside until the run reaches
// the entry and appends it to the merged file.
class PartOutput : public EntryOutput {
  public:
    explicit PartOutput(const OutputFolder& folder)
        : spool_(folder.Descriptor(), kMemoryBytes), out_(spool_) {}

    bool Write(std::string_view bytes) override { return out_.Write(bytes); }
    void Restart() override { out_.Restart(); }
    WriteFault Close(bool whole) override {
        if (!whole) spool_.Clear();
        return out_.fault;
    }
    const Spool& Text() const { return spool_; }

  private:
    // A part holds at most this much in memory, the rest in a file: a run
    // keeps several parts ahead of the merged file, one for each entry
    // converted and not yet appended.
    static constexpr std::size_t kMemoryBytes = std::size_t{256} << 10;
    Spool spool_;
    SpoolOutput out_;
};

// The file names of one run. The first entry of a name gets "NAME.txt", a
// later one "NAME (2).txt", "NAME (3).txt" and so on, so that no text of
// the run replaces another; files of earlier runs are replaced.
class RunFileNames {
  public:
    std::string Claim(const std::string& baseName) {
        std::string name = baseName + ".txt";
        for (int number = 2; !taken_.insert(name).second; ++number)
            name = baseName + " (" + std::to_string(number) + ").txt";
        return name;
    }

  private:
    std::set<std::string> taken_;
};

}  // namespace

bool IsUsableFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

namespace {

constexpr char kMergedSuffix[] = "__合并";

// One conversion run, in the steps it takes.
class ConversionRun {
  public:
    ConversionRun(const SourceListView& list, Dialogs& dialogs, Progress& progress,
                  const RunOptions& options)
        : list_(list), dialogs_(dialogs), progress_(progress), options_(options) {}

    RunReport Run() {
        if (list_.ItemCount() == 0) {
            dialogs_.ShowMessage("请先选择需要转换的HTML文件或网页链接！", "提示",
                                 MessageIcon::kNone);
            return std::move(report_);
        }
        if (!ChooseFolder()) return std::move(report_);
        // The merged file's name is settled before any page is fetched, so
        // that a cancel costs nothing and writes nothing.
        if (list_.MergeTicked()) {
            mergedName_ = AskMergedName();
            if (progress_.Closing()) return std::move(report_);
            if (!mergedName_) {
                report_.cancelled = true;
                return std::move(report_);
            }
        }
        sources_ = list_.Sources();
        ownSources_ = LocalSourceIds(sources_);
        if (!ConvertEntries()) return std::move(report_);
        if (list_.MergeTicked() && !mergedName_) {
            mergedName_ = AskMergedName();
            if (progress_.Closing()) return std::move(report_);
        }
        if (list_.MergeTicked() && mergedName_) WriteMergedFile();
        if (!progress_.Closing()) progress_.SetStatus("");
        // A run with failed sources offers to fetch them again; the texts
        // that came stay here until the message is closed, so that a
        // merged file is made whole without fetching them anew.
        while (report_.sourcesFailed > 0 && !report_.stopped) {
            if (!dialogs_.AskRetryFailed(ClosingMessage(report_), "完成")) {
                return Finish();
            }
            if (progress_.Closing() || !RetryFailedEntries()) return std::move(report_);
            if (list_.MergeTicked() && mergedName_) WriteMergedFile();
            if (!progress_.Closing()) progress_.SetStatus("");
        }
        dialogs_.ShowMessage(ClosingMessage(report_), "完成", MessageIcon::kNone);
        return Finish();
    }

  private:
    RunReport Finish() {
        if (!progress_.Closing()) progress_.SetProgress(static_cast<int>(sources_.size()), 0);
        return std::move(report_);
    }

    // "正在转换 3/120：第二章", or "正在下载" for a web entry.
    void ShowStatus(int index, int count) {
        const bool web = sources_[static_cast<std::size_t>(index)].IsWeb();
        progress_.SetStatus(std::string(web ? "正在下载 " : "正在转换 ") +
                            std::to_string(index + 1) + "/" + std::to_string(count) + "：" +
                            list_.ItemText(index));
    }

    // The wait for an entry ended early: false when the front goes away,
    // else the run was stopped.
    bool Interrupted() {
        if (progress_.Closing()) return false;
        report_.stopped = true;
        return true;
    }

    // The failed sources of the last pass fetched and converted again,
    // written under the names the first pass gave them; false when the
    // front went away.
    bool RetryFailedEntries() {
        std::set<int> failed;
        for (const RunProblem& problem : report_.problems) {
            if (problem.kind == RunProblem::kNotRead) failed.insert(problem.index);
        }
        RunReport next;
        next.ran = true;
        next.folder = report_.folder;
        report_ = std::move(next);
        const int count = static_cast<int>(sources_.size());
        PipelineOptions pipelineOptions = options_.pipeline;
        pipelineOptions.form = FormOf(options_.encoding);
        Pipeline pipeline(sources_, pipelineOptions);
        auto ticked = [&failed](int index) { return failed.count(index) != 0; };
        for (const int index : failed) {
            if (progress_.StopRequested()) {
                report_.stopped = true;
                break;
            }
            progress_.SetProgress(count, index + 1);
            ShowStatus(index, count);
            pipeline.Prefetch(index, ticked);
            if (!WaitForWorker(progress_, pipeline.Start(index))) {
                if (!Interrupted()) return false;
                break;
            }
            FinishEntry(index, pipeline.Take(index));
            progress_.ProcessPendingEvents();
            if (progress_.Closing()) return false;
        }
        return true;
    }

    // The output folder, asked for and checked.
    bool ChooseFolder() {
        const std::string folder = dialogs_.AskFolder("请选择保存转换文件的文件夹");
        if (folder.empty() || progress_.Closing()) return false;
        if (!IsUsableFolder(folder)) {
            dialogs_.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
            return false;
        }
        // Held open for the whole run: every file lands in this folder,
        // whatever becomes of its path meanwhile.
        if (outputFolder_.Open(folder)) {
            dialogs_.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
            return false;
        }
        outputFolder_.RemoveStaleTemporaryFiles();
        report_.ran = true;
        report_.folder = folder;
        return true;
    }

    // The merged file's name, cleaned as every output name is; the offered
    // default when the typed name cleans to nothing. Nothing on cancel.
    std::optional<std::string> AskMergedName() {
        const std::string offered = list_.ItemText(0) + kMergedSuffix;
        const std::optional<std::string> typed =
            dialogs_.AskText("请设置合并后的文件名称。\r\n注意：相同名称的文件将会被覆盖。",
                             "输入文件名称", offered);
        if (!typed) return std::nullopt;
        std::string name = RemoveIllegalNameChars(*typed);
        name.erase(0, name.find_first_not_of('.'));
        if (name.empty()) name = CleanOutputName(offered);
        return name + ".txt";
    }

    bool Ticked(int index) const { return index < list_.ItemCount() && list_.ItemTicked(index); }

    // With a fixed list each text streams, as it is made, into its file or
    // (merged) into a part kept aside for the merged file: no text is ever
    // held whole. Every entry's file name is known before the first is
    // converted, and no two entries share one, so the workers may write in
    // any order.
    void PlanStreamedWrites(PipelineOptions& pipelineOptions) {
        pipelineOptions.encoding = options_.encoding;
        if (list_.MergeTicked()) {
            pipelineOptions.output = [this](int) {
                return std::make_unique<PartOutput>(outputFolder_);
            };
            return;
        }
        const int count = static_cast<int>(sources_.size());
        plannedNames_.resize(sources_.size());
        for (int i = 0; i < count; ++i) {
            if (Ticked(i)) plannedNames_[static_cast<std::size_t>(i)] = ClaimName(i);
        }
        pipelineOptions.output = [this](int index) {
            return std::make_unique<FileOutput>(ownSources_, outputFolder_,
                                                plannedNames_[static_cast<std::size_t>(index)]);
        };
    }

    std::string ClaimName(int index) {
        return names_.Claim(
            EntryBaseName(sources_[static_cast<std::size_t>(index)], list_.ItemText(index)));
    }

    // The file name of an entry: planned, or claimed when it is first
    // finished and kept for a second attempt.
    std::string NameOf(int index) {
        const auto at = static_cast<std::size_t>(index);
        if (!plannedNames_.empty()) return plannedNames_[at];
        if (entryNames_.size() <= at) entryNames_.resize(sources_.size());
        if (!entryNames_[at]) entryNames_[at] = ClaimName(index);
        return *entryNames_[at];
    }

    // Every ticked entry in list order; false when the window went away.
    // A stop ends it early, keeping what was done (report_.stopped).
    bool ConvertEntries() {
        const int count = static_cast<int>(sources_.size());
        progress_.SetProgress(count, 0);
        // The texts come in the form their encoding keeps whole.
        PipelineOptions pipelineOptions = options_.pipeline;
        pipelineOptions.form = FormOf(options_.encoding);
        if (options_.fixedList) PlanStreamedWrites(pipelineOptions);
        Pipeline pipeline(sources_, pipelineOptions);
        auto ticked = [this](int index) { return Ticked(index); };
        for (int i = 0; i < count; ++i) {
            if (progress_.StopRequested()) {
                report_.stopped = true;
                break;
            }
            progress_.SetProgress(count, i + 1);
            if (ticked(i)) {
                ShowStatus(i, count);
                pipeline.Prefetch(i, ticked);
                if (!WaitForWorker(progress_, pipeline.Start(i))) {
                    if (!Interrupted()) return false;
                    break;
                }
                FinishEntry(i, pipeline.Take(i));
            } else {
                pipeline.Prefetch(i + 1, ticked);
            }
            progress_.ProcessPendingEvents();
            if (progress_.Closing()) return false;
        }
        return true;
    }

    // Records, merges or writes one entry's result.
    void FinishEntry(int index, const EntryResult& result) {
        const std::string itemText = list_.ItemText(index);
        const std::string fileName = NameOf(index);
        if (result.fault) {
            // Nothing of a source that failed is kept: what came of it (an
            // error page, a cut body) would look like its text.
            ++report_.sourcesFailed;
            report_.problems.push_back({RunProblem::kNotRead, index, itemText, result.fault, {}});
            return;
        }
        if (list_.MergeTicked()) {
            if (const auto* part = dynamic_cast<const PartOutput*>(result.output.get())) {
                AppendToMergedFile(part->Text(), result.written);
                return;
            }
            std::string& part = mergedParts_[index];
            part = EncodeText(result.text, options_.encoding);
            part += "\r\n";
            return;
        }
        const WriteFault fault = result.finished
                                     ? result.written
                                     : WriteRunFile(ownSources_, outputFolder_, fileName,
                                                    EncodeText(result.text, options_.encoding));
        if (fault) {
            ++report_.filesFailed;
            report_.problems.push_back({RunProblem::kNotWritten, index, fileName, {}, fault});
            return;
        }
        ++report_.filesWritten;
        const std::string wanted =
            EntryBaseName(sources_[static_cast<std::size_t>(index)], itemText) + ".txt";
        if (fileName != wanted) report_.renamed.push_back({index, itemText, fileName});
    }

    // A streamed text of a merged run, appended in list order to the merged
    // file, which is made with the first text that came.
    void AppendToMergedFile(const Spool& part, const WriteFault& kept) {
        ++streamedParts_;
        if (mergedFault_) return;
        mergedFault_ = kept;
        if (!mergedFault_ && !mergedFile_) {
            mergedFile_ = std::make_unique<AtomicFile>();
            if (IsOneOf(ownSources_, outputFolder_, *mergedName_)) {
                mergedFault_ = {WriteFault::kOwnSource};
            } else {
                mergedFault_ = mergedFile_->Open(outputFolder_, *mergedName_);
            }
        }
        if (!mergedFault_) mergedFault_ = part.CopyTo(*mergedFile_);
        if (!mergedFault_) mergedFault_ = mergedFile_->Write("\r\n");
    }

    // The merged file, when some text came; an earlier file of its name is
    // left alone otherwise.
    void WriteMergedFile() {
        report_.mergedName = *mergedName_;
        if (streamedParts_ > 0) {
            if (!mergedFault_) mergedFault_ = mergedFile_->Commit();
            mergedFile_.reset();
            streamedParts_ = 0;
            if (mergedFault_) {
                ++report_.filesFailed;
                report_.problems.push_back(
                    {RunProblem::kNotWritten, -1, *mergedName_, {}, mergedFault_});
                return;
            }
            ++report_.filesWritten;
            report_.mergedPath = outputFolder_.PathOf(*mergedName_);
            return;
        }
        if (mergedParts_.empty()) {
            report_.mergedSkipped = true;
            return;
        }
        // In list order, whichever pass each text came from.
        std::string merged;
        std::size_t size = 0;
        for (const auto& [index, part] : mergedParts_)
            size += part.size();
        merged.reserve(size);
        for (const auto& [index, part] : mergedParts_)
            merged += part;
        const WriteFault fault = WriteRunFile(ownSources_, outputFolder_, *mergedName_, merged);
        if (fault) {
            ++report_.filesFailed;
            report_.problems.push_back({RunProblem::kNotWritten, -1, *mergedName_, {}, fault});
            return;
        }
        ++report_.filesWritten;
        report_.mergedPath = outputFolder_.PathOf(*mergedName_);
    }

    const SourceListView& list_;
    Dialogs& dialogs_;
    Progress& progress_;
    const RunOptions& options_;
    RunReport report_;
    OutputFolder outputFolder_;  // report_.folder, open for the whole run
    SourceList sources_;
    std::set<FileId> ownSources_;
    RunFileNames names_;
    std::vector<std::string> plannedNames_;               // by entry, with a fixed list
    std::vector<std::optional<std::string>> entryNames_;  // by entry, as claimed
    std::optional<std::string> mergedName_;               // "NAME.txt"
    std::map<int, std::string> mergedParts_;              // each text's bytes and CR LF, by entry
    // The merged file of a fixed list, streamed to in list order.
    std::unique_ptr<AtomicFile> mergedFile_;
    WriteFault mergedFault_;
    int streamedParts_ = 0;  // texts appended (or meant to be) to mergedFile_
};

}  // namespace

RunReport RunConversion(const SourceListView& list, Dialogs& dialogs, Progress& progress,
                        const RunOptions& options) {
    if (progress.Busy()) return {};
    BusyScope busy(progress);
    return ConversionRun(list, dialogs, progress, options).Run();
}

}  // namespace qoril::sources
