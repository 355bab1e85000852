// Fetches pages with FetchUrl the way the command line does and reports,
// for each, how long the call took and how many bytes came, then the
// process's peak resident memory. The first fetch of a process also reads
// the cookie file.
//   qoril-web-fetch [--proxy HOST:PORT] URL...
// Output lines: "fetch <ms> <bytes> <failure>" per address, then
// "peak_rss_kib <KiB>".
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "web/fetch.h"

int main(int argc, char** argv) {
    qoril::wait::BlockingWait wait;
    qoril::web::FetchOptions options{wait};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--proxy" && i + 1 < argc) {
            options.proxy = argv[++i];
            continue;
        }
        const auto start = std::chrono::steady_clock::now();
        qoril::web::Failure failure = qoril::web::Failure::kNone;
        const std::size_t size = qoril::web::FetchUrl(arg, options, &failure).size();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("fetch %.2f %zu %s\n", took.count(), size,
                    qoril::web::DescribeFailure(failure));
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    return 0;
}
