// Cost per byte of every pathological page, through the decoder and through
// the converter, beside a real page of the same size. A shape whose cost
// grows faster than the page shows up as a time per byte far above the real
// page's that grows further with --size_mb.
//
//   qoril-bench-pathological [--size_mb=N] [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "convert/rules/convert.h"
#include "corpus.h"
#include "decode/decode.h"
#include "pathological.h"

namespace {

std::size_t g_pageBytes = 4'000'000;

void SetCostPerByte(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    // Time per byte, printed with its unit ("1.2ns").
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(bytes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Decode(benchmark::State& state, const std::string& page) {
    for (auto _ : state) {
        std::string text = qoril::decode::DecodeHtmlBytes(page);
        benchmark::DoNotOptimize(text.data());
        auto heads = qoril::decode::TextsBetween(page, "<head>", "</head>");
        benchmark::DoNotOptimize(heads.data());
    }
    SetCostPerByte(state, page.size());
}

void Convert(benchmark::State& state, const std::string& page) {
    for (auto _ : state) {
        std::string text = qoril::convert::ConvertHtmlToText(page);
        benchmark::DoNotOptimize(text.data());
    }
    SetCostPerByte(state, page.size());
}

void Register(const std::string& name, const std::string& page) {
    benchmark::RegisterBenchmark(("decode/" + name).c_str(), [page](benchmark::State& state) {
        Decode(state, page);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("convert/" + name).c_str(), [page](benchmark::State& state) {
        Convert(state, page);
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size_mb=", 10) == 0) {
            g_pageBytes = std::strtoul(argv[i] + 10, nullptr, 10) * 1'000'000;
        }
    }
    Register("real_english_page", qoril::bench::EnglishPage(g_pageBytes));
    for (const auto& shape : qoril::bench::PathologicalPages())
        Register(shape.name, qoril::bench::BuildPage(shape, g_pageBytes));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
