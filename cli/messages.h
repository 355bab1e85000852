// What the command line says on standard error: a source or file and why
// it failed, a retry about to wait, the warnings about a text (ended at a
// zero byte, characters its encoding lacks), a usage error. Every message
// is in the messages' language (language.h) and starts with the program's
// name. Also the character set texts go to standard output in when
// --encoding is not given.
#pragma once

#include <cstdint>
#include <string>

#include "sources/chain.h"
#include "sources/fetch_settings.h"

namespace qoril::cli {

inline constexpr const char* kProgram = "qoril-html2txt-cli";

// "qoril-html2txt-cli: NAME: REASON"; in Chinese "NAME：REASON", as the
// window's closing message names them.
void ReportError(const std::string& name, const std::string& reason);

// "retrying URL in 4 s (2/3): REASON", before the wait begins; in Chinese
// in the words of the window's status, "等待重试（第 2/3 次，4 秒）：URL：REASON".
void ReportRetry(const std::string& name, const sources::RetryNotice& notice);

// "warning: NAME: the text ends at a zero byte at byte N": the rules ended
// a text at a zero byte of its page, whose rest is left out. A warning, as
// the text is written all the same.
void ReportEndedAtZero(const std::string& name, std::uint64_t byte);

// "warning: NAME: N characters written as "?" (GBK cannot hold them)": a
// text whose output encoding lacks some of its characters.
void ReportUnwritable(const std::string& name, std::uint64_t characters,
                      sources::TextEncoding encoding);

// Once after those warnings: how to keep every character.
void AdviseKeepingEveryCharacter();

// A usage error, then the exit status that says so (2).
int UsageError(const std::string& error);

// The character set of the locale: UTF-8 under a UTF-8 locale, GBK under
// any other, the C locale included.
sources::TextEncoding LocaleEncoding();

}  // namespace qoril::cli
