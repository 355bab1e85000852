// Standard output's run (stdout_run.h): each source's text is streamed
// through the chain, straight out for a regular file small enough that
// nothing but the disk can stop it, otherwise kept whole (in memory, then
// a temporary file) until its source has been read to the end.
#include "stdout_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input_reason.h"
#include "language.h"
#include "messages.h"
#include "run/file_bytes.h"
#include "run/spool.h"
#include "sources/chain.h"
#include "sources/source.h"
#include "web_module.h"

namespace qoril::cli {

namespace {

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

}  // namespace

int WriteToStandardOutput(const Options& options, const std::vector<Input>& inputs,
                          std::shared_ptr<sources::HostGate> gate, Tally& tally) {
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
                ReportError(argument, InputReason(input, fault));
                ++tally.failed;
                status = 1;
                continue;
            }
            ++tally.written;
            if (out.endedAtZero && !options.quiet) ReportEndedAtZero(argument, *out.endedAtZero);
            reportUnwritable(argument, out.unwritable);
            continue;
        }
        spool.Clear();
        KeptOutput out(spool);
        const sources::SourceFault fault = sources::StreamSourceText(source, settings, out, chain);
        if (fault) {
            ReportError(argument, InputReason(input, fault));
            ++tally.failed;
            status = 1;
            continue;
        }
        if (out.fault) {
            ReportError(argument, Format(Tr("cannot keep its text until it is whole: %s"),
                                         ErrorText(out.fault.error).c_str()));
            ++tally.failed;
            status = 1;
            continue;
        }
        if (spool.CopyTo(STDOUT_FILENO) ||
            (inputs.size() > 1 && !sources::WriteAll(STDOUT_FILENO, "\r\n"))) {
            ReportError(Tr("standard output"), ErrorText(errno));
            return 1;
        }
        ++tally.written;
        if (out.endedAtZero && !options.quiet) ReportEndedAtZero(argument, *out.endedAtZero);
        reportUnwritable(argument, out.unwritable);
    }
    if (lost) AdviseKeepingEveryCharacter();
    return status;
}

}  // namespace qoril::cli
