#include "cli_host.h"

#include <utility>

namespace qoril::cli {

namespace {

// A progress line redrawn more often than this would cost more than the
// conversion of a small page.
constexpr std::chrono::milliseconds kProgressInterval{100};

// At most `limit` characters of UTF-8 text (or of native bytes taken as
// such), with "..." in place of the rest.
std::string Shortened(const std::string& name, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
        if (++characters > limit) return name.substr(0, i) + "...";
    }
    return name;
}

}  // namespace

CliHost::CliHost(std::vector<std::string> names, std::FILE* progress)
    : names_(std::move(names)), progress_(progress) {}

std::string CliHost::ItemTextOf(const sources::Source& source) {
    if (source.IsWeb()) return source.location;
    return std::string(sources::FileNameOf(source.location));
}

void CliHost::RetryWaiting(int index, const sources::RetryNotice& notice) {
    if (!retries) return;
    if (progress_ != nullptr && lineShown_) {
        std::fputs("\r\033[K", progress_);
        std::fflush(progress_);
        lineShown_ = false;
    }
    retries(index, notice);
}

void CliHost::SetProgress(int maximum, int position) {
    if (progress_ == nullptr) return;
    if (position == 0) {
        // The run starts or ends: no line stays behind.
        if (lineShown_) std::fputs("\r\033[K", progress_);
        lineShown_ = false;
        std::fflush(progress_);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (lineShown_ && now - lastShown_ < kProgressInterval && position != maximum) return;
    lastShown_ = now;
    lineShown_ = true;
    std::fprintf(progress_, "\r\033[K[%d/%d] %s", position, maximum,
                 Shortened(position <= static_cast<int>(names_.size())
                               ? names_[static_cast<std::size_t>(position - 1)]
                               : std::string(),
                           60)
                     .c_str());
    std::fflush(progress_);
}

}  // namespace qoril::cli
