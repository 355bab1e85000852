#include "commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "convert/convert.h"
#include "decode/decode.h"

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

bool IsOneOf(const std::set<FileId>& ids, const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && ids.count({info.st_dev, info.st_ino}) != 0;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The name of an entry's text file, without ".txt".
std::string EntryBaseName(const Source& source, const std::string& itemText) {
    const bool local = !source.IsWeb();
    return DeriveOutputName(local ? std::string(FileNameOf(source.location)) : itemText, local);
}

// Writes a text file, never over one of the run's own sources.
WriteFault WriteRunFile(const std::set<FileId>& ownSources, const std::string& path,
                        std::string_view bytes) {
    if (IsOneOf(ownSources, path)) return {WriteFault::kOwnSource};
    return WriteFileBytes(path, bytes);
}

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

// Previews are numbered so that one that ends after a newer one started
// leaves the boxes to the newer one.
int gPreviewNumber = 0;

}  // namespace

bool WaitForWorker(Host& host, web::WorkerDone& done) {
    while (!done.IsSignalled()) {
        if (host.Closing()) return false;
        // The worker keeps its own time-out; this only lets events through.
        host.FetchWait().Wait(done, std::chrono::hours(1));
    }
    return !host.Closing();
}

void StopPreviews() {
    ++gPreviewNumber;
}

namespace {

// The list filled with `paths` (at least one), as the local import fills it.
void ListLocalFiles(Host& host, std::vector<std::string> paths) {
    SortPaths(paths);
    SourceList& sources = host.Sources();
    sources.clear();
    sources.reserve(paths.size());
    for (const std::string& path : paths)
        sources.push_back({SourceKind::kLocalFile, path});
    host.ClearItems();
    StopPreviews();
    host.SetHtmlBoxText({});
    host.SetTextBoxText({});
    const int count = static_cast<int>(paths.size());
    host.SetProgress(count, 0);
    host.LockListDrawing(true);
    for (int i = 0; i < count; ++i) {
        host.SetProgress(count, i + 1);
        host.AddItem(FileNameOf(paths[static_cast<std::size_t>(i)]), true);
    }
    host.LockListDrawing(false);
    host.SetProgress(count, 0);
}

}  // namespace

void ImportLocalFiles(Host& host) {
    if (host.Busy()) return;
    BusyScope busy(host);
    std::vector<std::string> paths =
        host.AskOpenFiles({kOpenFilesTitle, kHtmlFilterName, kHtmlFilterPatterns});
    if (paths.empty() || host.Closing()) return;
    ListLocalFiles(host, std::move(paths));
}

void ImportLocalPaths(Host& host, std::vector<std::string> paths) {
    if (host.Busy() || paths.empty()) return;
    BusyScope busy(host);
    ListLocalFiles(host, std::move(paths));
}

void PreviewSource(Host& host) {
    const int index = host.CurrentItem();
    if (index < 0 || index >= static_cast<int>(host.Sources().size())) return;
    const Source source = host.Sources()[static_cast<std::size_t>(index)];
    const int number = ++gPreviewNumber;
    FetchSettings settings;
    settings.wait = &host.FetchWait();
    const text::ByteBlock bytes = SourceBytes(source, settings);
    if (host.Closing() || number != gPreviewNumber) return;
    const text::AnsiText page = decode::DecodeHtmlBytes(bytes);
    const text::AnsiText text = convert::ConvertHtmlToText(page);
    // A large page fills the boxes a piece at a time, letting events
    // through: a newer preview, an import or closing may come meanwhile.
    host.SetHtmlBoxText(page);
    if (host.Closing() || number != gPreviewNumber) return;
    host.SetTextBoxText(text);
}

void TickAllSources(Host& host) {
    const int count = host.ItemCount();
    for (int i = 0; i < count; ++i)
        host.SetItemTicked(i, true);
}

void UntickAllSources(Host& host) {
    const int count = host.ItemCount();
    for (int i = 0; i < count; ++i)
        host.SetItemTicked(i, false);
}

void InvertSourceTicks(Host& host) {
    const int count = host.ItemCount();
    for (int i = 0; i < count; ++i)
        host.SetItemTicked(i, !host.ItemTicked(i));
}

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
    ConversionRun(Host& host, const RunOptions& options) : host_(host), options_(options) {}

    RunReport Run() {
        if (host_.ItemCount() == 0) {
            host_.ShowMessage("请先选择需要转换的HTML文件或网页链接！", "提示", MessageIcon::kNone);
            return std::move(report_);
        }
        if (!ChooseFolder()) return std::move(report_);
        // The merged file's name is settled before any page is fetched, so
        // that a cancel costs nothing and writes nothing.
        if (host_.MergeTicked()) {
            mergedName_ = AskMergedName();
            if (host_.Closing()) return std::move(report_);
            if (!mergedName_) {
                report_.cancelled = true;
                return std::move(report_);
            }
        }
        sources_ = host_.Sources();
        ownSources_ = LocalSourceIds(sources_);
        if (!ConvertEntries()) return std::move(report_);
        if (host_.MergeTicked() && !mergedName_) {
            mergedName_ = AskMergedName();
            if (host_.Closing()) return std::move(report_);
        }
        if (host_.MergeTicked() && mergedName_) WriteMergedFile();
        host_.ShowMessage(ClosingMessage(report_), "完成", MessageIcon::kNone);
        if (!host_.Closing()) host_.SetProgress(static_cast<int>(sources_.size()), 0);
        return std::move(report_);
    }

  private:
    // The output folder, asked for and checked.
    bool ChooseFolder() {
        const std::string folder = host_.AskFolder("请选择保存转换文件的文件夹");
        if (folder.empty() || host_.Closing()) return false;
        if (!IsUsableFolder(folder)) {
            host_.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
            return false;
        }
        report_.ran = true;
        report_.folder = folder;
        return true;
    }

    // The merged file's name, cleaned as every output name is; the offered
    // default when the typed name cleans to nothing. Nothing on cancel.
    std::optional<std::string> AskMergedName() {
        const std::string offered = host_.ItemText(0) + kMergedSuffix;
        const std::optional<std::string> typed =
            host_.AskText("请设置合并后的文件名称。\r\n注意：相同名称的文件将会被覆盖。",
                          "输入文件名称", offered);
        if (!typed) return std::nullopt;
        std::string name = RemoveIllegalNameChars(*typed);
        name.erase(0, name.find_first_not_of('.'));
        if (name.empty()) name = CleanOutputName(offered);
        return name + ".txt";
    }

    bool Ticked(int index) const { return index < host_.ItemCount() && host_.ItemTicked(index); }

    // With a fixed list and no merging, every entry's file name is known
    // before the first is converted, and each file is written by the worker
    // that made its text: no two entries share a name, so the order of
    // writing does not matter.
    EntryFinisher PlanWritesOnWorkers() {
        if (!options_.fixedList || host_.MergeTicked()) return {};
        const int count = static_cast<int>(sources_.size());
        plannedNames_.resize(sources_.size());
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (Ticked(i)) plannedNames_[at] = ClaimName(i);
        }
        return [this](int index, EntryResult& result) {
            if (result.fault) return;  // a failed source writes no file
            const std::string path =
                JoinPath(report_.folder, plannedNames_[static_cast<std::size_t>(index)]);
            result.written =
                WriteRunFile(ownSources_, path, EncodeText(result.text, options_.encoding));
            result.finished = true;
            result.text.clear();
        };
    }

    std::string ClaimName(int index) {
        return names_.Claim(
            EntryBaseName(sources_[static_cast<std::size_t>(index)], host_.ItemText(index)));
    }

    // Every ticked entry in list order; false when the window went away.
    bool ConvertEntries() {
        const int count = static_cast<int>(sources_.size());
        host_.SetProgress(count, 0);
        const EntryFinisher finisher = PlanWritesOnWorkers();
        Pipeline pipeline(sources_, options_.pipeline, finisher);
        auto ticked = [this](int index) { return Ticked(index); };
        for (int i = 0; i < count; ++i) {
            host_.SetProgress(count, i + 1);
            if (ticked(i)) {
                pipeline.Prefetch(i, ticked);
                if (!WaitForWorker(host_, pipeline.Start(i))) return false;
                FinishEntry(i, pipeline.Take(i));
            } else {
                pipeline.Prefetch(i + 1, ticked);
            }
            host_.ProcessPendingEvents();
            if (host_.Closing()) return false;
        }
        return true;
    }

    // Records, merges or writes one entry's result.
    void FinishEntry(int index, const EntryResult& result) {
        const std::string itemText = host_.ItemText(index);
        const std::string fileName = plannedNames_.empty()
                                         ? ClaimName(index)
                                         : plannedNames_[static_cast<std::size_t>(index)];
        if (result.fault) {
            // Nothing of a source that failed is kept: what came of it (an
            // error page, a cut body) would look like its text.
            ++report_.sourcesFailed;
            report_.problems.push_back({RunProblem::kNotRead, index, itemText, result.fault, {}});
            return;
        }
        if (host_.MergeTicked()) {
            merged_ += EncodeText(result.text, options_.encoding);
            merged_ += "\r\n";
            ++mergedTexts_;
            return;
        }
        const WriteFault fault = result.finished
                                     ? result.written
                                     : WriteRunFile(ownSources_, JoinPath(report_.folder, fileName),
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

    // The merged file, when some text came; an earlier file of its name is
    // left alone otherwise.
    void WriteMergedFile() {
        report_.mergedName = *mergedName_;
        if (mergedTexts_ == 0) {
            report_.mergedSkipped = true;
            return;
        }
        const std::string path = JoinPath(report_.folder, *mergedName_);
        const WriteFault fault = WriteRunFile(ownSources_, path, merged_);
        if (fault) {
            ++report_.filesFailed;
            report_.problems.push_back({RunProblem::kNotWritten, -1, *mergedName_, {}, fault});
            return;
        }
        ++report_.filesWritten;
        report_.mergedPath = path;
    }

    Host& host_;
    const RunOptions& options_;
    RunReport report_;
    SourceList sources_;
    std::set<FileId> ownSources_;
    RunFileNames names_;
    std::vector<std::string> plannedNames_;  // by entry, with a fixed list
    std::optional<std::string> mergedName_;  // "NAME.txt"
    std::string merged_;
    int mergedTexts_ = 0;
};

}  // namespace

RunReport RunConversion(Host& host, const RunOptions& options) {
    if (host.Busy()) return {};
    BusyScope busy(host);
    return ConversionRun(host, options).Run();
}

std::string DescribeSourceFault(const SourceFault& fault) {
    switch (fault.kind) {
        case SourceFault::kNone:
            return {};
        case SourceFault::kCannotRead:
            switch (fault.error) {
                case ENOENT:
                    return "文件不存在";
                case EACCES:
                case EPERM:
                    return "没有读取权限";
                case EISDIR:
                    return "这是一个文件夹";
                default:
                    return std::string("无法读取（") + std::strerror(fault.error) + "）";
            }
        case SourceFault::kTooLarge:
            return "文件太大";
        case SourceFault::kOutOfMemory:
            return "内存不足";
        case SourceFault::kNotFetched:
            switch (fault.web) {
                case web::Failure::kBadAddress:
                    return "网址无效";
                case web::Failure::kCannotConnect:
                    return "无法连接服务器";
                case web::Failure::kTimedOut:
                    return "等待超时";
                case web::Failure::kTooManyRedirects:
                    return "重定向次数过多";
                case web::Failure::kBadRedirect:
                    return "重定向到不支持的协议";
                case web::Failure::kTls:
                    return "安全连接或证书错误";
                case web::Failure::kConnectionBroken:
                    return "连接中断，页面不完整";
                case web::Failure::kBodyCut:
                    return "页面太大，已截断";
                case web::Failure::kHttpError:
                    return "服务器返回错误状态";
                case web::Failure::kBadGzip:
                    return "压缩数据无法解码";
                case web::Failure::kOutOfMemory:
                    return "内存不足";
                case web::Failure::kUnsupportedCoding:
                    return "不支持的内容编码";
                case web::Failure::kNotWebAddress:
                    return "不是网页地址";
                case web::Failure::kUnparsableAddress:
                    return "网址无法解析";
                case web::Failure::kNotHttp:
                    return "服务器的回复不是 HTTP";
                default:
                    return std::string("下载失败（") + web::DescribeFailure(fault.web) + "）";
            }
    }
    return {};
}

std::string DescribeWriteFault(const WriteFault& fault) {
    switch (fault.kind) {
        case WriteFault::kNone:
            return {};
        case WriteFault::kLink:
            return "同名的是符号链接，未写入";
        case WriteFault::kFolder:
            return "已有同名文件夹";
        case WriteFault::kNotRegular:
            return "同名的不是普通文件，未写入";
        case WriteFault::kBadName:
            return fault.name == NameFault::kTooLong ? "文件名太长" : "文件名含有控制字符";
        case WriteFault::kOwnSource:
            return "会覆盖要转换的源文件";
        case WriteFault::kSystem:
            switch (fault.error) {
                case EACCES:
                case EPERM:
                case EROFS:
                    return "没有写入权限";
                case ENOSPC:
                case EDQUOT:
                    return "磁盘空间不足";
                case ENAMETOOLONG:
                    return "文件名太长";
                case EFBIG:
                    return "文件太大，超出限制";
                default:
                    return std::string("无法写入（") + std::strerror(fault.error) + "）";
            }
    }
    return {};
}

std::string ClosingMessage(const RunReport& report) {
    std::string message = "转换完成！";
    if (!report.mergedName.empty()) {
        message += report.mergedSkipped
                       ? "\r\n没有得到任何文本，未写入合并文件 " + report.mergedName + "。"
                       : "\r\n合并文件：" + report.mergedName;
    }
    if (report.sourcesFailed > 0) {
        message += "\r\n" + std::to_string(report.sourcesFailed) + " 个源无法读取或下载，未写入。";
    }
    if (report.filesFailed > 0) {
        message += "\r\n" + std::to_string(report.filesFailed) + " 个文件无法写入。";
    }
    if (!report.renamed.empty()) {
        message += "\r\n" + std::to_string(report.renamed.size()) +
                   " 个文件与本次转换的其他文件同名，已另存：";
    }
    // A message box holds a few lines; the rest is summed up.
    constexpr std::size_t kNamed = 8;
    std::size_t named = 0;
    const std::size_t total = report.problems.size() + report.renamed.size();
    auto room = [&] { return named < kNamed || total <= kNamed + 1; };
    for (const RunReport::Renamed& renamed : report.renamed) {
        if (!room()) break;
        message += "\r\n" + renamed.itemText + " → " + renamed.fileName;
        ++named;
    }
    for (const RunProblem& problem : report.problems) {
        if (!room()) break;
        message += "\r\n" + problem.name + "：" +
                   (problem.kind == RunProblem::kNotRead ? DescribeSourceFault(problem.source)
                                                         : DescribeWriteFault(problem.write));
        ++named;
    }
    if (named < total) message += "\r\n……另有 " + std::to_string(total - named) + " 项";
    return message;
}

}  // namespace qoril::sources
