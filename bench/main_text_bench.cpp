// Throughput of the main-text style beside the readable style on the same
// 10 MB English and Chinese pages (the Chinese one turned into UTF-8, as
// the page decoder hands it on): the first pass over the whole page, the
// choice, and the second pass over the main block. The pages are many
// articles in their site's chrome, so the choice has work to do. Whole
// processes against the peers are measured by bench/main_text_peers.sh.
//
//   qoril-bench-main-text [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "convert/main/main_text.h"
#include "convert/readable/readable.h"
#include "corpus.h"
#include "decode/decode.h"

namespace {

constexpr std::size_t kPageBytes = 10'000'000;

const std::string& English() {
    static const std::string page = qoril::bench::EnglishPage(kPageBytes);
    return page;
}

const std::string& Chinese() {
    static const std::string page =
        qoril::decode::AnsiToUtf8(qoril::bench::ChinesePage(kPageBytes));
    return page;
}

template <typename Converter>
void Run(benchmark::State& state, const std::string& html) {
    std::size_t textBytes = 0;
    for (auto _ : state) {
        textBytes = 0;
        Converter converter([&textBytes](std::string_view piece) { textBytes += piece.size(); });
        // In the pieces a file is read in.
        for (std::size_t at = 0; at < html.size(); at += 65536)
            converter.Feed(std::string_view(html).substr(at, 65536));
        converter.Finish();
        benchmark::DoNotOptimize(textBytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(html.size()));
    state.counters["text_bytes"] = static_cast<double>(textBytes);
}

void BM_MainEnglishPage(benchmark::State& state) {
    Run<qoril::convert::MainTextConverter>(state, English());
}
void BM_MainChinesePage(benchmark::State& state) {
    Run<qoril::convert::MainTextConverter>(state, Chinese());
}
void BM_ReadableEnglishPage(benchmark::State& state) {
    Run<qoril::convert::ReadableConverter>(state, English());
}
void BM_ReadableChinesePage(benchmark::State& state) {
    Run<qoril::convert::ReadableConverter>(state, Chinese());
}
BENCHMARK(BM_MainEnglishPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadableEnglishPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainChinesePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadableChinesePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
