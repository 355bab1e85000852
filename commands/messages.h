// The texts the window shows for what its commands and runs report: the
// reasons of failed sources and files, the run's closing message and the
// status line, in the window's language. The command line words the same
// values its own way (cli/reasons.h).
#pragma once

#include <cstdint>
#include <string>

#include "run/conversion_run.h"
#include "run/progress.h"
#include "run/write_file.h"
#include "sources/source_fault.h"

namespace qoril::sources {

std::string DescribeSourceFault(const SourceFault& fault);
std::string DescribeWriteFault(const WriteFault& fault);
// "文本在第 N 字节的零字节处结束": a text the rules ended at a zero byte.
std::string EndedAtZeroText(std::uint64_t byte);
// "12 个字符写成了“?”": a text whose output encoding lacked some of its
// characters.
std::string UnwritableText(std::uint64_t characters);
// "转换完成！" when every entry was written to a file of its own,
// "转换完成：N 项写入 1 个合并文件。" when every one went into the merged
// file; "转换结束：写入 N 项，失败 M 项。" when some were not written,
// counting entries (RunReport::entriesWritten, entriesFailed); "已停止：……"
// for a stopped run; then the merged file, the renamed files, the problems
// (a failure no retry mends marked RetryUselessNote), the texts ended at a
// zero byte ("第二章：文本在第 N 字节的零字节处结束"); and, when the output
// encoding lacked characters of some texts, how many texts and characters,
// the advice to write UTF-8 or GB18030, and those texts
// ("第二章：12 个字符写成了“?”").
std::string ClosingMessage(const RunReport& report);
// What follows the reason of a failure that another attempt cannot mend
// (a missing page or file, an address that is no web address).
std::string RetryUselessNote();
// The closing message's title: "已停止" for a stopped run, else "完成".
std::string ClosingTitle(const RunReport& report);
// The status while a retry waits: "等待重试（第 2/3 次，4 秒）：卡住", the
// wait in whole seconds (rounded), then the entry's text.
std::string RetryStatus(const RetryNotice& notice, const std::string& itemText);
// The status line of a step: "正在下载 3/120：第二章" (a web page),
// "正在转换 3/120：第二章" (a local file), RetryStatus while a retry waits,
// empty for kNone.
std::string StepStatus(const RunStep& step);

}  // namespace qoril::sources
