// The command line's messages on standard error (messages.h): each text
// goes through the catalogue (Tr), with a TRANSLATORS note on its
// arguments for the catalogue's translators.
#include "messages.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>

#include "language.h"
#include "reasons.h"
#include "run/progress.h"
#include "text/ansi_text.h"

namespace qoril::cli {

void ReportError(const std::string& name, const std::string& reason) {
    // TRANSLATORS: the program, then the source or file, then the reason.
    std::fprintf(stderr, Tr("%s: %s: %s\n"), kProgram, name.c_str(), reason.c_str());
}

void ReportRetry(const std::string& name, const sources::RetryNotice& notice) {
    // TRANSLATORS: the program, the address, the seconds to wait, this
    // retry's number, the number of retries, the reason.
    std::fprintf(stderr, Tr("%s: retrying %s in %lld s (%d/%d): %s\n"), kProgram, name.c_str(),
                 sources::WholeSeconds(notice.delay), notice.retry, notice.retries,
                 SourceReason(notice.why).c_str());
    std::fflush(stderr);
}

void ReportEndedAtZero(const std::string& name, std::uint64_t byte) {
    // TRANSLATORS: the program, the source, the place of the zero byte in
    // the page's bytes (counted from 1).
    std::fprintf(stderr, Tr("%s: warning: %s: the text ends at a zero byte at byte %llu\n"),
                 kProgram, name.c_str(), static_cast<unsigned long long>(byte));
}

void ReportUnwritable(const std::string& name, std::uint64_t characters,
                      sources::TextEncoding encoding) {
    const char* const encodingName = encoding == sources::TextEncoding::kGbk    ? "GBK"
                                     : encoding == sources::TextEncoding::kUtf8 ? "UTF-8"
                                                                                : "GB18030";
    // TRANSLATORS: the program, the source, how many characters, the
    // output encoding.
    std::fprintf(stderr,
                 Tr("%s: warning: %s: %llu characters written as \"?\" (%s cannot hold them)\n"),
                 kProgram, name.c_str(), static_cast<unsigned long long>(characters), encodingName);
}

void AdviseKeepingEveryCharacter() {
    // TRANSLATORS: the program.
    std::fprintf(stderr,
                 Tr("%s: to keep every character, write UTF-8 or GB18030 (--encoding=utf-8 or "
                    "--encoding=gb18030)\n"),
                 kProgram);
}

int UsageError(const std::string& error) {
    // TRANSLATORS: the program, the usage error, the program.
    std::fprintf(stderr, Tr("%s: %s\nTry '%s --help'.\n"), kProgram, error.c_str(), kProgram);
    return 2;
}

sources::TextEncoding LocaleEncoding() {
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    return text::EqualsIgnoreAsciiCase(codeset, "UTF-8") ||
                   text::EqualsIgnoreAsciiCase(codeset, "utf8")
               ? sources::TextEncoding::kUtf8
               : sources::TextEncoding::kGbk;
}

}  // namespace qoril::cli
