// Throughput of the converter and the decoder.
//
// Pages are about 10 MB each, assembled from real HTML; the slow cases are
// single 100000-byte slices that make a backtracking engine rescan the rest
// of the slice for every occurrence of a start marker.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>

#include "convert/rules/convert.h"
#include "corpus.h"
#include "decode/decode.h"

namespace {

constexpr std::size_t kPageBytes = 10'000'000;

const std::string& English() {
    static const std::string page = qoril::bench::EnglishPage(kPageBytes);
    return page;
}

const std::string& Chinese() {
    static const std::string page = qoril::bench::ChinesePage(kPageBytes);
    return page;
}

void RunConvert(benchmark::State& state, const std::string& html) {
    for (auto _ : state) {
        std::string text = qoril::convert::ConvertHtmlToText(html);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(html.size()));
}

void BM_ConvertEnglishPage(benchmark::State& state) {
    RunConvert(state, English());
}
void BM_ConvertChinesePage(benchmark::State& state) {
    RunConvert(state, Chinese());
}
BENCHMARK(BM_ConvertEnglishPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertChinesePage)->Unit(benchmark::kMillisecond);

std::string RepeatToSlice(const std::string& unit) {
    std::string out;
    while (out.size() < qoril::convert::kSliceBytes)
        out += unit;
    out.resize(qoril::convert::kSliceBytes);
    return out;
}

// A realistic slice, for comparing the slow cases per byte.
void BM_ConvertRealisticSlice(benchmark::State& state) {
    RunConvert(state, English().substr(0, qoril::convert::kSliceBytes));
}
BENCHMARK(BM_ConvertRealisticSlice)->Unit(benchmark::kMicrosecond);

void BM_ConvertSlowSlice(benchmark::State& state) {
    static const std::string cases[] = {
        RepeatToSlice("<head>"),                        // rule 1 start without end
        RepeatToSlice("<"),                             // rule 5 start without '>'
        RepeatToSlice("<script"),                       // rule 2 start without '>'
        RepeatToSlice("<script>"),                      // rule 2 start without end tag
        std::string(qoril::convert::kSliceBytes, ' '),  // rule 7 run without LF
    };
    static const char* const names[] = {"head", "lt", "script", "script_gt", "spaces"};
    state.SetLabel(names[state.range(0)]);
    RunConvert(state, cases[state.range(0)]);
}
BENCHMARK(BM_ConvertSlowSlice)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// UTF-8 and UTF-16 versions of the Chinese page, declared in its head.
const std::string& Utf8Page() {
    static const std::string page =
        "<html><head><meta charset=\"utf-8\"></head>" + qoril::decode::AnsiToUtf8(Chinese());
    return page;
}

void BM_DecodeUtf8Page(benchmark::State& state) {
    const std::string& page = Utf8Page();
    for (auto _ : state) {
        std::string text = qoril::decode::DecodeHtmlBytes(page);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_DecodeUtf8Page)->Unit(benchmark::kMillisecond);

// ICU converting the same bytes directly, with nothing around it.
void BM_IcuUtf8ToGbkDirect(benchmark::State& state) {
    const std::string& page = Utf8Page();
    std::string out(page.size() + 16, '\0');
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n =
            ucnv_convert("windows-936-2000", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                         page.data(), static_cast<int32_t>(page.size()), &status);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_IcuUtf8ToGbkDirect)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf16Page(benchmark::State& state) {
    static const std::string page = [] {
        const std::string utf8 = qoril::decode::AnsiToUtf8(Chinese().substr(0, kPageBytes / 2));
        UErrorCode status = U_ZERO_ERROR;
        std::string utf16(utf8.size() * 2 + 16, '\0');
        const int32_t n =
            ucnv_convert("UTF-16LE", "UTF-8", utf16.data(), static_cast<int32_t>(utf16.size()),
                         utf8.data(), static_cast<int32_t>(utf8.size()), &status);
        utf16.resize(static_cast<std::size_t>(n));
        return "\xFF\xFE" + utf16;
    }();
    for (auto _ : state) {
        std::string text = qoril::decode::DecodeHtmlBytes(page);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_DecodeUtf16Page)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
