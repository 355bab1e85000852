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

// The name of an entry's text file.
std::string EntryFileName(const Source& source, const std::string& itemText) {
    const bool local = !source.IsWeb();
    return DeriveOutputName(local ? std::string(FileNameOf(source.location)) : itemText, local) +
           ".txt";
}

// Writes an entry's text into its file: never over one of the run's own
// sources, and for a source that failed only where no file of that name
// exists, so that it never replaces an earlier good text.
WriteFault WriteEntryFile(const std::set<FileId>& ownSources, const std::string& path,
                          std::string_view bytes, bool sourceFailed) {
    if (IsOneOf(ownSources, path)) return {WriteFault::kOwnSource};
    return WriteFileBytes(path, bytes, sourceFailed ? WriteMode::kCreateNew : WriteMode::kReplace);
}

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

RunReport RunConversion(Host& host, const RunOptions& options) {
    RunReport report;
    if (host.Busy()) return report;
    BusyScope busy(host);
    if (host.ItemCount() == 0) {
        host.ShowMessage("请先选择需要转换的HTML文件或网页链接！", "提示", MessageIcon::kNone);
        return report;
    }
    const std::string folder = host.AskFolder("请选择保存转换文件的文件夹");
    if (folder.empty() || host.Closing()) return report;
    if (!IsUsableFolder(folder)) {
        host.ShowMessage("所选文件夹不可用！", "错误", MessageIcon::kError);
        return report;
    }
    report.ran = true;
    report.folder = folder;

    const SourceList sources = host.Sources();
    const int count = static_cast<int>(sources.size());
    const std::set<FileId> ownSources = LocalSourceIds(sources);
    std::map<std::string, int> writtenBy;  // file name -> entry, this run
    std::string merged;
    host.SetProgress(count, 0);
    auto ticked = [&host](int index) { return index < host.ItemCount() && host.ItemTicked(index); };

    // With a fixed list, the file of an entry whose name is its own is
    // written by the worker that made its text: no other entry of the run
    // can replace it, so the order of writing does not matter.
    std::vector<std::string> ownNamePaths;  // by entry; empty: written below
    if (options.fixedList && !host.MergeTicked()) {
        std::vector<std::string> names(static_cast<std::size_t>(count));
        std::map<std::string, int> uses;
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            if (ticked(i)) ++uses[names[at] = EntryFileName(sources[at], host.ItemText(i))];
        }
        ownNamePaths.resize(names.size());
        for (std::size_t at = 0; at < names.size(); ++at) {
            if (!names[at].empty() && uses[names[at]] == 1) {
                ownNamePaths[at] = JoinPath(folder, names[at]);
            }
        }
    }
    EntryFinisher finisher;
    if (!ownNamePaths.empty()) {
        finisher = [&](int index, EntryResult& result) {
            const std::string& path = ownNamePaths[static_cast<std::size_t>(index)];
            if (path.empty()) return;
            result.written =
                WriteEntryFile(ownSources, path, EncodeText(result.text, options.encoding),
                               static_cast<bool>(result.fault));
            result.finished = true;
            result.text.clear();
        };
    }
    Pipeline pipeline(sources, options.pipeline, finisher);

    for (int i = 0; i < count; ++i) {
        host.SetProgress(count, i + 1);
        if (ticked(i)) {
            const std::string itemText = host.ItemText(i);
            const std::string fileName =
                EntryFileName(sources[static_cast<std::size_t>(i)], itemText);
            pipeline.Prefetch(i, ticked);
            if (!WaitForWorker(host, pipeline.Start(i))) return report;
            const EntryResult result = pipeline.Take(i);
            if (result.fault) {
                ++report.sourcesFailed;
                report.problems.push_back({RunProblem::kNotRead, i, itemText, result.fault, {}});
            }
            if (host.MergeTicked()) {
                merged += EncodeText(result.text, options.encoding);
                merged += "\r\n";
            } else {
                const WriteFault fault =
                    result.finished ? result.written
                                    : WriteEntryFile(ownSources, JoinPath(folder, fileName),
                                                     EncodeText(result.text, options.encoding),
                                                     static_cast<bool>(result.fault));
                if (!fault) {
                    ++report.filesWritten;
                    const auto [it, first] = writtenBy.try_emplace(fileName, i);
                    if (!first) {
                        report.replaced.push_back({it->second, i, fileName});
                        it->second = i;
                    }
                } else if (fault.kind != WriteFault::kExists) {
                    ++report.filesFailed;
                    report.problems.push_back({RunProblem::kNotWritten, i, fileName, {}, fault});
                }
            }
        } else {
            pipeline.Prefetch(i + 1, ticked);
        }
        host.ProcessPendingEvents();
        if (host.Closing()) return report;
    }

    if (host.MergeTicked()) {
        const std::string defaultName = RemoveIllegalNameChars(host.ItemText(0) + "__合并");
        const std::optional<std::string> typed =
            host.AskText("请设置合并后的文件名称。\r\n注意：相同名称的文件将会被覆盖。",
                         "输入文件名称", host.ItemText(0) + "__合并");
        if (host.Closing()) return report;
        if (typed) {
            std::string name = RemoveIllegalNameChars(*typed);
            if (name.empty()) name = defaultName;
            const std::string fileName = name + ".txt";
            const std::string path = JoinPath(folder, fileName);
            const WriteFault fault = WriteEntryFile(ownSources, path, merged, false);
            if (!fault) {
                ++report.filesWritten;
                report.mergedPath = path;
            } else {
                ++report.filesFailed;
                report.problems.push_back({RunProblem::kNotWritten, -1, fileName, {}, fault});
            }
        }
    }
    host.ShowMessage(ClosingMessage(report), "完成", MessageIcon::kNone);
    if (!host.Closing()) host.SetProgress(count, 0);
    return report;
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
                    return "gzip 压缩数据无法解码";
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
        case WriteFault::kExists:
            return {};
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
                case EISDIR:
                    return "已有同名文件夹";
                default:
                    return std::string("无法写入（") + std::strerror(fault.error) + "）";
            }
    }
    return {};
}

std::string ClosingMessage(const RunReport& report) {
    std::string message = "转换完成！";
    if (report.sourcesFailed > 0) {
        message += "\r\n" + std::to_string(report.sourcesFailed) + " 个源无法读取或下载。";
    }
    if (report.filesFailed > 0) {
        message += "\r\n" + std::to_string(report.filesFailed) + " 个文件无法写入。";
    }
    constexpr std::size_t kNamed = 5;
    std::size_t named = 0;
    for (const RunProblem& problem : report.problems) {
        if (named == kNamed) {
            message += "\r\n……";
            break;
        }
        message += "\r\n" + problem.name + "：" +
                   (problem.kind == RunProblem::kNotRead ? DescribeSourceFault(problem.source)
                                                         : DescribeWriteFault(problem.write));
        ++named;
    }
    return message;
}

}  // namespace qoril::sources
