// qoril-html2txt-cli: the command line. Parses its options, then either
// carries out a conversion run (sources::ConversionRun, the run the
// window's "开始转换" also carries out) through a front of its own and
// reports what the run reports in its own words, or streams the texts of
// its sources to standard output.
#include <langinfo.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "cli_host.h"
#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "follow.h"
#include "language.h"
#include "options.h"
#include "reasons.h"
#include "run/conversion_run.h"
#include "run/host_gate.h"
#include "run/progress.h"
#include "run/spool.h"
#include "run/write_file.h"
#include "sources/chain.h"
#include "sources/entry_names.h"
#include "sources/source.h"
#include "text/ansi_text.h"
#include "web_module.h"

#ifndef QORIL_VERSION
#define QORIL_VERSION "0"
#endif

namespace qoril::cli {

namespace {

constexpr const char* kProgram = "qoril-html2txt-cli";

// "qoril-html2txt-cli: NAME: REASON"; in Chinese "NAME：REASON", as the
// window's closing message names them.
void ReportError(const std::string& name, const std::string& reason) {
    // TRANSLATORS: the program, then the source or file, then the reason.
    std::fprintf(stderr, Tr("%s: %s: %s\n"), kProgram, name.c_str(), reason.c_str());
}

// "retrying URL in 4 s (2/3): REASON", before the wait begins; in Chinese
// in the words of the window's status, "等待重试（第 2/3 次，4 秒）：URL：REASON".
void ReportRetry(const std::string& name, const sources::RetryNotice& notice) {
    // TRANSLATORS: the program, the address, the seconds to wait, this
    // retry's number, the number of retries, the reason.
    std::fprintf(stderr, Tr("%s: retrying %s in %lld s (%d/%d): %s\n"), kProgram, name.c_str(),
                 sources::WholeSeconds(notice.delay), notice.retry, notice.retries,
                 SourceReason(notice.why).c_str());
    std::fflush(stderr);
}

// "warning: NAME: the text ends at a zero byte at byte N": the rules ended
// a text at a zero byte of its page, whose rest is left out. A warning, as
// the text is written all the same.
void ReportEndedAtZero(const std::string& name, std::uint64_t byte) {
    // TRANSLATORS: the program, the source, the place of the zero byte in
    // the page's bytes (counted from 1).
    std::fprintf(stderr, Tr("%s: warning: %s: the text ends at a zero byte at byte %llu\n"),
                 kProgram, name.c_str(), static_cast<unsigned long long>(byte));
}

// "warning: NAME: N characters written as "?" (GBK cannot hold them)": a
// text whose output encoding lacks some of its characters.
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

// Once after those warnings: how to keep every character.
void AdviseKeepingEveryCharacter() {
    // TRANSLATORS: the program.
    std::fprintf(stderr,
                 Tr("%s: to keep every character, write UTF-8 or GB18030 (--encoding=utf-8 or "
                    "--encoding=gb18030)\n"),
                 kProgram);
}

// The character set of the locale: UTF-8 under a UTF-8 locale, GBK under
// any other, the C locale included.
sources::TextEncoding LocaleEncoding() {
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    return text::EqualsIgnoreAsciiCase(codeset, "UTF-8") ||
                   text::EqualsIgnoreAsciiCase(codeset, "utf8")
               ? sources::TextEncoding::kUtf8
               : sources::TextEncoding::kGbk;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A text waiting for standard output is kept in memory up to this size,
// the rest in a temporary file: with the chain's own buffers, a page of any
// size to standard output stays under 40 MB.
constexpr std::size_t kStandardOutputMemoryBytes = std::size_t{28} << 20;

// A regular file up to this size goes straight to standard output: its text
// (at most four bytes for each of the page's) cannot pass kMaxTextBytes, and
// once it is open nothing short of a failing disk stops it.
constexpr std::uint64_t kStraightThroughBytes = sources::kMaxTextBytes / 4;

bool GoesStraightThrough(const sources::Source& source) {
    struct stat info {};
    return !source.IsWeb() && source.location != "-" &&
           ::stat(source.location.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<std::uint64_t>(info.st_size) <= kStraightThroughBytes;
}

// A text written to standard output as it is made, gathered into writes
// of kBlockBytes: the decoded page (--decoded) comes from the decoder in
// pieces as small as a character, and a write for each would cost far more
// than the text.
class StraightOutput : public sources::TextOutput {
  public:
    static constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

    StraightOutput() { block_.reserve(kBlockBytes); }
    bool Write(std::string_view bytes) override {
        if (failed) return false;
        if (block_.size() + bytes.size() < kBlockBytes) {
            block_.append(bytes);
            return true;
        }
        const std::size_t room = kBlockBytes - block_.size();
        block_.append(bytes.substr(0, room));
        bytes.remove_prefix(room);
        // Whole blocks of a long piece go out as they stand.
        const std::size_t whole = bytes.size() - bytes.size() % kBlockBytes;
        if (!Put(block_) || !Put(bytes.substr(0, whole))) return false;
        block_.assign(bytes.substr(whole));
        return true;
    }
    void Restart() override {}
    void EndedAtZero(std::uint64_t byte) override { endedAtZero = byte; }
    void Unwritable(std::uint64_t characters) override { unwritable = characters; }
    // Writes what is gathered; false (with `error`) when it could not be.
    bool Flush() {
        const bool written = Put(block_);
        block_.clear();
        return written;
    }

    bool failed = false;
    int error = 0;
    std::optional<std::uint64_t> endedAtZero;
    std::uint64_t unwritable = 0;

  private:
    bool Put(std::string_view bytes) {
        if (!failed && !bytes.empty() && !sources::WriteAll(STDOUT_FILENO, bytes)) {
            failed = true;
            error = errno;
        }
        return !failed;
    }
    std::string block_;
};

// A text kept whole before it goes to standard output.
class KeptOutput : public sources::SpoolOutput {
  public:
    using SpoolOutput::SpoolOutput;
    void EndedAtZero(std::uint64_t byte) override { endedAtZero = byte; }
    void Unwritable(std::uint64_t characters) override { unwritable = characters; }

    std::optional<std::uint64_t> endedAtZero;
    std::uint64_t unwritable = 0;
};

// Every source's text (or decoded page) to standard output, one after
// another, each followed by CR LF when there are several. A text goes out
// once its source has been read to the end: nothing of a source that
// failed is written, as what came of it (an error page, a cut body) would
// pass for its text.
int WriteToStandardOutput(const Options& options, const std::vector<Input>& inputs,
                          std::shared_ptr<sources::HostGate> gate) {
    int status = 0;
    const sources::TextEncoding encoding = options.encoding.value_or(LocaleEncoding());
    // Every fetcher is named here, never left to the default: the program
    // fetches through the web module and links no network code.
    sources::FetchSettings settings{.timeoutSeconds = options.timeoutSeconds,
                                    .fetcher = GatedFetcher(FetchThroughWebModule, std::move(gate)),
                                    .retries = options.retries};
    std::string current;  // the argument being converted, for the retries' lines
    if (!options.quiet) {
        settings.onRetry = [&current](const sources::RetryNotice& notice) {
            ReportRetry(current, notice);
        };
    }
    const sources::ChainOptions chain{.encoding = encoding,
                                      .convert = !options.decodedOnly,
                                      .style = options.style,
                                      .inputEncoding = options.inputEncoding};
    bool lost = false;  // some text lacks characters: advise once, at the end
    const auto reportUnwritable = [&](const std::string& argument, std::uint64_t characters) {
        if (characters == 0 || options.quiet) return;
        ReportUnwritable(argument, characters, encoding);
        lost = true;
    };
    sources::Spool spool(sources::TemporaryFolder(), kStandardOutputMemoryBytes);
    for (const Input& input : inputs) {
        const sources::Source& source = input.source;
        const std::string& argument = input.shown;
        current = argument;
        if (GoesStraightThrough(source)) {
            StraightOutput out;
            const sources::SourceFault fault =
                sources::StreamSourceText(source, settings, out, chain);
            out.Flush();
            if (out.failed ||
                (!fault && inputs.size() > 1 && !sources::WriteAll(STDOUT_FILENO, "\r\n"))) {
                ReportError(Tr("standard output"), ErrorText(out.failed ? out.error : errno));
                return 1;
            }
            if (fault) {
                ReportError(argument, SourceReason(fault));
                status = 1;
            } else {
                if (out.endedAtZero && !options.quiet)
                    ReportEndedAtZero(argument, *out.endedAtZero);
                reportUnwritable(argument, out.unwritable);
            }
            continue;
        }
        spool.Clear();
        KeptOutput out(spool);
        const sources::SourceFault fault = sources::StreamSourceText(source, settings, out, chain);
        if (fault) {
            ReportError(argument, SourceReason(fault));
            status = 1;
            continue;
        }
        if (out.fault) {
            ReportError(argument, Format(Tr("cannot keep its text until it is whole: %s"),
                                         ErrorText(out.fault.error).c_str()));
            status = 1;
            continue;
        }
        if (spool.CopyTo(STDOUT_FILENO) ||
            (inputs.size() > 1 && !sources::WriteAll(STDOUT_FILENO, "\r\n"))) {
            ReportError(Tr("standard output"), ErrorText(errno));
            return 1;
        }
        if (out.endedAtZero && !options.quiet) ReportEndedAtZero(argument, *out.endedAtZero);
        reportUnwritable(argument, out.unwritable);
    }
    if (lost) AdviseKeepingEveryCharacter();
    return status;
}

// A usage error, then the exit status that says so.
int UsageError(const std::string& error) {
    // TRANSLATORS: the program, the usage error, the program.
    std::fprintf(stderr, Tr("%s: %s\nTry '%s --help'.\n"), kProgram, error.c_str(), kProgram);
    return 2;
}

// The window's conversion run into the output folder, then its report.
int ConvertIntoFolder(const Options& options, const std::vector<Input>& inputs,
                      std::shared_ptr<sources::HostGate> gate) {
    // A merged name that cannot be a file is refused before anything is
    // read, rather than cut: a script finds its file under the name it gave.
    if (options.mergeName) {
        switch (sources::MergedNameFault(*options.mergeName)) {
            case sources::NameFault::kNone:
                break;
            case sources::NameFault::kTooLong:
                return UsageError(
                    Format(Tr("--merge: the name is too long: with .txt it may take at "
                              "most %zu bytes"),
                           sources::kFileNameBytes));
            case sources::NameFault::kControlCharacter:
                return UsageError(Tr("--merge: the name holds a control character"));
        }
    }
    std::error_code error;
    std::filesystem::create_directories(options.outputDir, error);
    if (error) {
        ReportError(options.outputDir,
                    Format(Tr("cannot create the folder: %s"), ErrorText(error.value()).c_str()));
        return 1;
    }
    // The plan: every source, in the order given, each with its file name,
    // or all merged into one file.
    sources::SourceList list;
    std::vector<std::string> texts;
    // The progress line shows a web address as it was typed, in the
    // terminal's character set; the entries' texts keep it in UTF-8.
    std::vector<std::string> shown;
    for (const Input& input : inputs) {
        list.push_back(input.source);
        texts.push_back(input.itemText);
        shown.push_back(input.source.IsWeb() ? input.shown : input.itemText);
    }
    // No more workers than sources: a thread costs more to start than a
    // small page costs to convert.
    const int wanted = options.jobs > 0
                           ? options.jobs
                           : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const int jobs = std::min(wanted, static_cast<int>(list.size()));
    sources::RunPlan plan{
        .folder = options.outputDir,
        .settings = {.encoding = options.encoding.value_or(sources::TextEncoding::kGbk),
                     .style = options.style,
                     .inputEncoding = options.inputEncoding,
                     .workers = {// One at a time is worked on this thread: no hand-over to a
                                 // worker.
                                 .threads = jobs == 1 ? 0 : jobs,
                                 .maxWebAhead = jobs,
                                 .maxPerHost = options.perHost,
                                 // Local entries hold little once done (each text has
                                 // streamed into its unnamed file, or into a part of at most
                                 // 256 KiB in memory): the workers run well ahead of the
                                 // run, which takes their results in list order, so that
                                 // none waits for the other on small pages.
                                 .maxLocalAhead = jobs * 8,
                                 .timeoutSeconds = options.timeoutSeconds,
                                 .retries = options.retries,
                                 // Every fetcher is named here, never left to the default:
                                 // the program fetches through the web module and links no
                                 // network code.
                                 .fetcher = FetchThroughWebModule,
                                 .hostGate = std::move(gate)}}};
    plan.entries = sources::PlanEntries(list, texts, std::vector<bool>(list.size(), true));
    if (options.mergeName) {
        plan.mergedName = sources::MergedFileName(
            *options.mergeName, sources::OfferedMergedName(list.front(), texts.front()));
    }

    const bool showProgress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
    CliHost host(std::move(shown), showProgress ? stderr : nullptr);
    if (!options.quiet) {
        host.retries = [&inputs](int index, const sources::RetryNotice& notice) {
            ReportRetry(inputs[static_cast<std::size_t>(index)].shown, notice);
        };
    }
    sources::ConversionRun run(std::move(plan), host);
    const sources::RunReport report = run.Run();
    host.SetProgress(0, 0);

    if (!report.ran) {
        ReportError(options.outputDir, Tr("not a folder this program can write into"));
        return 1;
    }
    for (const sources::RunProblem& problem : report.problems) {
        if (problem.kind == sources::RunProblem::kNotRead) {
            ReportError(inputs[static_cast<std::size_t>(problem.index)].shown,
                        SourceReason(problem.source));
        } else {
            ReportError(JoinPath(report.folder, problem.name), WriteReason(problem.write));
        }
    }
    if (report.mergedSkipped) {
        ReportError(JoinPath(report.folder, report.mergedName),
                    Tr("not written: no source gave a text"));
    }
    if (!options.quiet) {
        for (const sources::RunReport::Renamed& renamed : report.renamed) {
            // TRANSLATORS: the program, the source, the file it was written as.
            std::fprintf(stderr,
                         Tr("%s: warning: %s: written as %s, as an earlier source took its name\n"),
                         kProgram, inputs[static_cast<std::size_t>(renamed.index)].shown.c_str(),
                         JoinPath(report.folder, renamed.fileName).c_str());
        }
        for (const sources::RunReport::EndedAtZero& ended : report.endedAtZero) {
            ReportEndedAtZero(inputs[static_cast<std::size_t>(ended.index)].shown, ended.byte);
        }
        for (const sources::RunReport::Unwritable& lost : report.unwritable) {
            ReportUnwritable(inputs[static_cast<std::size_t>(lost.index)].shown, lost.characters,
                             report.encoding);
        }
        if (!report.unwritable.empty()) AdviseKeepingEveryCharacter();
    }
    return report.sourcesFailed > 0 || report.filesFailed > 0 || report.mergedSkipped ? 1 : 0;
}

// --links: the link search and the fetching live in the web module.
int ListLinks(const Options& options) {
    const WebModule* module = LoadWebModule();
    if (module == nullptr) return 1;
    LinksRequest request;
    request.addresses = options.sources;
    // Typed addresses are code page 936 text only under a GBK locale; under
    // C they are taken as the bytes they are (UTF-8 as a rule).
    request.argumentEncoding =
        LocaleCharsetIsGbk() ? sources::TextEncoding::kGbk : sources::TextEncoding::kUtf8;
    request.outputEncoding = options.encoding.value_or(LocaleEncoding());
    request.timeoutSeconds = options.timeoutSeconds;
    request.retries = options.retries;
    request.mainOnly = options.mainLinksOnly;
    request.perHost = options.perHost;
    request.delay = options.delay;
    return module->listWebLinks(request);
}

// SIGINT and SIGTERM remove the temporary files of texts still being
// written, then end the program as the signal would have.
extern "C" void OnTerminatingSignal(int signal) {
    sources::RemoveUnfinishedFiles();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void RemoveUnfinishedFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal ignored by the caller (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace

}  // namespace qoril::cli

int main(int argc, char** argv) {
    using namespace qoril::cli;
    // Each source takes the same few buffers of up to a megabyte: kept in
    // the heap once freed, they serve the next source without new pages
    // from the system, on every worker.
    ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
    SetUpLanguage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args, ::isatty(STDIN_FILENO) == 1);
    if (!parsed.error.empty()) return UsageError(parsed.error);
    if (parsed.options.showHelp) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (parsed.options.showVersion) {
        std::printf("%s %s\n", kProgram, QORIL_VERSION);
        return 0;
    }
    const Options& options = parsed.options;
    if (options.mode == Mode::kLinks) return ListLinks(options);
    // One gate for the whole call: with --follow, the table of contents
    // and its chapters are spaced as one series of requests.
    auto gate = std::make_shared<qoril::sources::HostGate>(options.perHost, options.delay);
    bool followFailed = false;
    const std::vector<Input> inputs =
        options.follow ? FollowedInputs(options, gate, followFailed) : ArgumentInputs(options);
    if (inputs.empty()) return 1;  // every page was named with its fault
    int status = 0;
    if (options.mode == Mode::kStdout) {
        status = WriteToStandardOutput(options, inputs, gate);
    } else {
        RemoveUnfinishedFilesOnSignals();
        status = ConvertIntoFolder(options, inputs, gate);
    }
    return followFailed ? std::max(status, 1) : status;
}
