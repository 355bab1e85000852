/*
 * Turns a source's fault or a write's fault into the reason a message prints. SourceReason and
 * WriteReason pick the language with InChinese. Otherwise they use the English switches, where
 * system errors go through strerror and web failures through web::DescribeFailure. In Chinese, the
 * Chinese switches' text is passed through InLocaleCharset. A web failure with no Chinese words of
 * its own keeps its English description inside the Chinese text, and SourceReason then swaps that
 * description for the catalogue's translation.
 */
#include "reasons.h"

#include <cerrno>
#include <cstring>

#include "language.h"

namespace qoril::cli {

namespace {

// kCannotRead takes the errno kept in fault.error; kNone, and any kind not handled here, gives an
// empty reason.
std::string EnglishReason(const sources::SourceFault& fault) {
    switch (fault.kind) {
        case sources::SourceFault::kCannotRead:
            return std::strerror(fault.error);
        case sources::SourceFault::kTooLarge:
            return "too large: reading stopped at 512 MiB";
        case sources::SourceFault::kTextTooLarge:
            return "too large: its text passed 512 MiB";
        case sources::SourceFault::kNoWriter:
            return "no writer came";
        case sources::SourceFault::kOutOfMemory:
            return "out of memory";
        case sources::SourceFault::kNotFetched:
            // "HTTP 404 Not Found" names an error status by its facts.
            if (fault.web == web::Failure::kHttpError && fault.status > 0) {
                std::string text = "HTTP ";
                text.append(std::to_string(fault.status));
                if (!fault.reason.empty()) text.append(" ").append(fault.reason);
                return text;
            }
            return web::DescribeFailure(fault.web);
        case sources::SourceFault::kNone:
            break;
    }
    return {};
}

std::string EnglishReason(const sources::WriteFault& fault) {
    using sources::WriteFault;
    switch (fault.kind) {
        case WriteFault::kBadName:
            // Only NameFault::kTooLong gets the long-name text; any other name fault is reported
            // as a control character.
            return fault.name == sources::NameFault::kTooLong
                       ? "not written: the file name is too long"
                       : "not written: the file name holds a control character";
        case WriteFault::kOwnSource:
            return "not written: it is one of the sources";
        case WriteFault::kLink:
            return "not written: the name is a symbolic link";
        case WriteFault::kFolder:
            return "not written: the name is a folder";
        case WriteFault::kNotRegular:
            return "not written: the name is not a regular file";
        case WriteFault::kSystem:
            // Any other system error is the errno's strerror text after "not written: ".
            return std::string("not written: ") + std::strerror(fault.error);
        case WriteFault::kNone:
            break;
    }
    return {};
}

}  // namespace

// The Chinese reasons are the words of the window's closing message
// (commands/messages.cpp), so that a user of both reads one text for one
// fault.
std::string ChineseReason(const sources::SourceFault& fault) {
    using sources::SourceFault;
    switch (fault.kind) {
        case SourceFault::kNone:
            return {};
        case SourceFault::kCannotRead:
            // Three errno values, plus EPERM grouped with EACCES, have words of their own; any
            // other errno is shown by its strerror text inside the parentheses.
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
                // Either part may be missing: with status 0 and no phrase, only the leading words
                // remain.
                case web::Failure::kHttpError: {
                    // "服务器返回错误状态 404（Not Found）": the status and
                    // its phrase, whichever of them is known.
                    std::string text = "服务器返回错误状态";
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
                // A failure not listed above carries the English description, which SourceReason
                // replaces with its translation.
                default:
                    return std::string("下载失败（") + web::DescribeFailure(fault.web) + "）";
            }
    }
    return {};
}

std::string ChineseReason(const sources::WriteFault& fault) {
    using sources::NameFault;
    using sources::WriteFault;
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
            // The same choice as in English: only kTooLong counts as a long name.
            return fault.name == NameFault::kTooLong ? "文件名太长" : "文件名含有控制字符";
        case WriteFault::kOwnSource:
            return "会覆盖要转换的源文件";
        case WriteFault::kSystem:
            // Permission errors (including a read-only file system) share one text, and so do a
            // full disk and a full quota. Other errnos fall back to strerror.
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

std::string SourceReason(const sources::SourceFault& fault) {
    if (!InChinese()) return EnglishReason(fault);
    std::string reason = InLocaleCharset(ChineseReason(fault));
    // A web failure the window has no words of its own for is shown as
    // "下载失败（" and the English text of web::DescribeFailure: the
    // catalogue holds that text's translation.
    if (fault.kind == sources::SourceFault::kNotFetched) {
        // The English description only appears in the Chinese text from the default branch of
        // ChineseReason; for failures with their own words the search finds nothing and the reason
        // is left as it is.
        const std::string english = web::DescribeFailure(fault.web);
        const std::size_t at = reason.find(english);
        if (at != std::string::npos) reason.replace(at, english.size(), Tr(english.c_str()));
    }
    return reason;
}

std::string WriteReason(const sources::WriteFault& fault) {
    // Write faults need no catalogue step: their Chinese texts carry no English description of a
    // web failure.
    if (!InChinese()) return EnglishReason(fault);
    return InLocaleCharset(ChineseReason(fault));
}

}  // namespace qoril::cli
