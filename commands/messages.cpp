// The texts a front shows for what went wrong: the reasons of failed
// sources and files, and the run's closing message, in the window's
// language.
#include <cerrno>
#include <cstring>

#include "messages.h"
#include "sources/retry.h"
#include "web/failure.h"

namespace qoril::sources {

// Reads `kind` first, then a second field for two kinds: errno in `error` for kCannotRead, and the
// web failure in `web` for kNotFetched. kNone gives an empty string. Any errno or web failure
// without its own text is still shown, wrapped in "无法读取（…）" or "下载失败（…）".
std::string DescribeSourceFault(const SourceFault& fault) {
    switch (fault.kind) {
        case SourceFault::kNone:
            return {};
        case SourceFault::kCannotRead:
            // EACCES and EPERM give the same reason. The user can do the same about either, so
            // they are not told apart.
            switch (fault.error) {
                case ENOENT:
                    return "文件不存在";
                case EACCES:
                case EPERM:
                    return "没有读取权限";
                case EISDIR:
                    return "这是一个文件夹";
                default:
                    // The fallback keeps the system's own wording of the errno inside the
                    // parentheses, so an unlisted error is never reported without a reason.
                    return std::string("无法读取（") + std::strerror(fault.error) + "）";
            }
        case SourceFault::kTooLarge:
            return "文件太大";
        case SourceFault::kTextTooLarge:
            return "转换后的文本超过 512 MB";
        case SourceFault::kOutOfMemory:
            return "内存不足";
        case SourceFault::kNoWriter:
            return "没有写入方";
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
                case web::Failure::kHttpError: {
                    // "服务器返回错误状态 404（Not Found）": the status and
                    // its phrase, whichever of them is known.
                    std::string text = "服务器返回错误状态";
                    // A status of zero or less is left out, and so is an empty reason. With
                    // neither known, the text is just "服务器返回错误状态", with no trailing space or
                    // parentheses.
                    if (fault.status > 0) text.append(" ").append(std::to_string(fault.status));
                    if (!fault.reason.empty()) text.append("（").append(fault.reason).append("）");
                    return text;
                }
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
                case web::Failure::kHeadersTooLarge:
                    return "服务器的响应头过大";
                default:
                    // Web failures without a text of their own are worded by web::DescribeFailure,
                    // inside "下载失败（…）".
                    return std::string("下载失败（") + web::DescribeFailure(fault.web) + "）";
            }
    }
    // Reached only by a `kind` value that matches none of the cases. Each inner switch returns on
    // every path, including its default.
    return {};
}

// Built like DescribeSourceFault. Here only kBadName and kSystem look at a second field.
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
            // Only NameFault::kTooLong gives "too long". Every other name fault is reported as a
            // control character in the name.
            return fault.name == NameFault::kTooLong ? "文件名太长" : "文件名含有控制字符";
        case WriteFault::kOwnSource:
            return "会覆盖要转换的源文件";
        case WriteFault::kSystem:
            // EROFS counts as missing write permission, and EDQUOT as a full disk, because the
            // advice to the user is the same.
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

std::string EndedAtZeroText(std::uint64_t byte) {
    return "文本在第 " + std::to_string(byte) + " 字节的零字节处结束";
}

std::string UnwritableText(std::uint64_t characters) {
    return std::to_string(characters) + " 个字符写成了“?”";
}

namespace {

// kGbk breaks out of the switch instead of returning. So it shares the final "GBK" with any value
// outside the three enumerators.
std::string EncodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::kUtf8:
            return "UTF-8";
        case TextEncoding::kGb18030:
            return "GB18030";
        case TextEncoding::kGbk:
            break;
    }
    return "GBK";
}

// One line for every text that lost characters, whatever the room left for
// naming them: the count and the way to keep them.
std::string UnwritableSummary(const RunReport& report) {
    // Sums the lost characters over all texts. For example, two texts losing 3 and 9 give "2 项中有
    // 12 个字符…". The summary sentence then names the encoding the run used.
    std::uint64_t characters = 0;
    for (const RunReport::Unwritable& lost : report.unwritable)
        characters += lost.characters;
    return std::to_string(report.unwritable.size()) + " 项中有 " + std::to_string(characters) +
           " 个字符无法用 " + EncodingName(report.encoding) +
           " 写出，已写成“?”；改用 UTF-8 或 GB18030（文件 / 输出编码）可保留全部字符。";
}

}  // namespace

std::string ClosingMessage(const RunReport& report) {
    // A stopped run says first what it kept; a finished one whether every
    // entry was written, or how many entries were and how many failed (a
    // merge writes one file for many entries: the entries are counted).
    const bool complete = report.sourcesFailed + report.filesFailed == 0 && !report.mergedSkipped;
    std::string message;
    // The stopped case is checked first, so a stopped run is never called finished. Its count is
    // files, not entries.
    if (report.stopped) {
        message = "已停止：已写入 " + std::to_string(report.filesWritten) + " 个文件。";
    } else if (complete && !report.mergedName.empty()) {
        message = "转换完成：" + std::to_string(report.entriesWritten) + " 项写入 1 个合并文件。";
    } else if (complete) {
        message = "转换完成！";
    } else {
        message = "转换结束：写入 " + std::to_string(report.entriesWritten) + " 项，失败 " +
                  std::to_string(report.entriesFailed) + " 项。";
    }
    // A merge run always gets this line, stopped or not. A skipped merge says no text came and the
    // merged file was not written.
    if (!report.mergedName.empty()) {
        message += report.mergedSkipped
                       ? "\r\n没有得到任何文本，未写入合并文件 " + report.mergedName + "。"
                       : "\r\n合并文件：" + report.mergedName;
    }
    // A stopped run's first line counts only what was written.
    if (report.stopped && report.sourcesFailed > 0) {
        message += "\r\n" + std::to_string(report.sourcesFailed) + " 个源无法读取或下载，未写入。";
    }
    if (report.stopped && report.filesFailed > 0) {
        message += "\r\n" + std::to_string(report.filesFailed) + " 个文件无法写入。";
    }
    // Every line added after the first starts with CR LF, so the message never ends with a line
    // break. The summary comes before the capped list, so it always shows.
    if (!report.unwritable.empty()) message += "\r\n" + UnwritableSummary(report);
    // This heading only counts the renamed files. The renamed pairs come first in the list below,
    // so at least one of them is always named under it.
    if (!report.renamed.empty()) {
        message += "\r\n" + std::to_string(report.renamed.size()) +
                   " 个文件与本次转换的其他文件同名，已另存：";
    }
    // A message box holds a few lines; the rest is summed up.
    constexpr std::size_t kNamed = 8;
    std::size_t named = 0;
    // Counts every item any of the four loops could name.
    const std::size_t total = report.problems.size() + report.endedAtZero.size() +
                              report.renamed.size() + report.unwritable.size();
    // Allows eight names, or all of them when the total is at most nine. Nine is allowed because a
    // "……另有 1 项" line would take the room of the ninth name. Example: a total of 9 names all 9,
    // while a total of 10 names 8 and ends with "……另有 2 项".
    auto room = [&] { return named < kNamed || total <= kNamed + 1; };
    // The lists are named in this fixed order: renamed, problems, zero-byte ends, lost characters.
    // The earlier lists use up the room first.
    for (const RunReport::Renamed& renamed : report.renamed) {
        if (!room()) break;
        message += "\r\n" + renamed.itemText + " → " + renamed.fileName;
        ++named;
    }
    for (const RunProblem& problem : report.problems) {
        if (!room()) break;
        // A problem that is not kNotRead is taken as a write fault and read from `write`. Only
        // read failures can get the note that retrying will not help.
        if (problem.kind == RunProblem::kNotRead) {
            message += "\r\n" + problem.name + "：" + DescribeSourceFault(problem.source);
            if (!MayPassOnRetry(problem.source)) message += RetryUselessNote();
        } else {
            message += "\r\n" + problem.name + "：" + DescribeWriteFault(problem.write);
        }
        ++named;
    }
    // Texts that were written, but not to the end of their page.
    for (const RunReport::EndedAtZero& ended : report.endedAtZero) {
        if (!room()) break;
        message += "\r\n" + ended.itemText + "：" + EndedAtZeroText(ended.byte);
        ++named;
    }
    for (const RunReport::Unwritable& lost : report.unwritable) {
        if (!room()) break;
        message += "\r\n" + lost.itemText + "：" + UnwritableText(lost.characters);
        ++named;
    }
    // `named` falls short of `total` only when a loop stopped for lack of room.
    if (named < total) message += "\r\n……另有 " + std::to_string(total - named) + " 项";
    return message;
}

std::string RetryUselessNote() {
    return "（重试也无法解决）";
}

std::string RetryStatus(const RetryNotice& notice, const std::string& itemText) {
    return "等待重试（第 " + std::to_string(notice.retry) + "/" + std::to_string(notice.retries) +
           " 次，" + std::to_string(WholeSeconds(notice.delay)) + " 秒）：" + itemText;
}

std::string ClosingTitle(const RunReport& report) {
    return report.stopped ? "已停止" : "完成";
}

// Fetching and converting share one format and differ only in the verb. `number` and `count` are
// printed as stored. kNone, or a kind matching no case, gives an empty status.
std::string StepStatus(const RunStep& step) {
    switch (step.kind) {
        case RunStep::kNone:
            break;
        case RunStep::kFetching:
        case RunStep::kConverting:
            return std::string(step.kind == RunStep::kFetching ? "正在下载 " : "正在转换 ") +
                   std::to_string(step.number) + "/" + std::to_string(step.count) + "：" +
                   step.name;
        case RunStep::kWaitingRetry:
            return RetryStatus(step.retry, step.name);
    }
    return {};
}

}  // namespace qoril::sources
