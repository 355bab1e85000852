#include "reasons.h"

#include <cstring>

#include "language.h"

namespace qoril::cli {

namespace {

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
            return std::string("not written: ") + std::strerror(fault.error);
        case WriteFault::kNone:
            break;
    }
    return {};
}

}  // namespace

std::string SourceReason(const sources::SourceFault& fault) {
    if (!InChinese()) return EnglishReason(fault);
    std::string reason = InLocaleCharset(sources::DescribeSourceFault(fault));
    // A web failure the window has no words of its own for is shown as
    // "下载失败（" and the English text of web::DescribeFailure: the
    // catalogue holds that text's translation.
    if (fault.kind == sources::SourceFault::kNotFetched) {
        const std::string english = web::DescribeFailure(fault.web);
        const std::size_t at = reason.find(english);
        if (at != std::string::npos) reason.replace(at, english.size(), Tr(english.c_str()));
    }
    return reason;
}

std::string WriteReason(const sources::WriteFault& fault) {
    if (!InChinese()) return EnglishReason(fault);
    return InLocaleCharset(sources::DescribeWriteFault(fault));
}

}  // namespace qoril::cli
