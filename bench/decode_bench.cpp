// Throughput of page decoding into both text forms, against ICU converting
// the same bytes with nothing around it.
//
// The pages are the 10 MB Chinese benchmark page in GBK, and the same page
// in UTF-8 with a meta declaration in front.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <iterator>
#include <string>

#include "corpus.h"
#include "decode/decode.h"

namespace {

using qoril::decode::DecodeHtmlBytes;
using qoril::decode::TextForm;

constexpr std::size_t kPageBytes = 10'000'000;
constexpr std::string_view kGbkHeader = "text/html; charset=gbk";

const std::string& GbkPage() {
    static const std::string page = qoril::bench::ChinesePage(kPageBytes);
    return page;
}

const std::string& Utf8Page() {
    static const std::string page =
        "<html><head><meta charset=\"utf-8\"></head>" + qoril::decode::AnsiToUtf8(GbkPage());
    return page;
}

// The UTF-8 page with every declaration spoilt: found well-formed.
const std::string& UndeclaredUtf8Page() {
    static const std::string page = [] {
        std::string utf8 = qoril::decode::AnsiToUtf8(GbkPage());
        for (std::size_t at = 0; (at = utf8.find("charset", at)) != std::string::npos;)
            utf8[at + 4] = 'x';
        return utf8;
    }();
    return page;
}

void Run(benchmark::State& state, const std::string& page, TextForm form,
         std::string_view contentType) {
    state.SetLabel(std::string(qoril::decode::DetectPageEncoding(page, contentType)));
    for (auto _ : state) {
        std::string text = DecodeHtmlBytes(page, {form, contentType});
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}

// The same, handing the pieces to a sink that only looks at them.
void RunStreamed(benchmark::State& state, const std::string& page, TextForm form,
                 std::string_view contentType) {
    state.SetLabel(std::string(qoril::decode::DetectPageEncoding(page, contentType)));
    for (auto _ : state) {
        std::size_t bytes = 0;
        DecodeHtmlBytes(page, {form, contentType},
                        [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}

void BM_DecodeGbkPageToGbk(benchmark::State& state) {
    Run(state, GbkPage(), TextForm::kGbk, kGbkHeader);
}
void BM_DecodeUtf8PageToUtf8(benchmark::State& state) {
    Run(state, Utf8Page(), TextForm::kUtf8, {});
}
void BM_DecodeUtf8PageToUtf8Streamed(benchmark::State& state) {
    RunStreamed(state, Utf8Page(), TextForm::kUtf8, {});
}
void BM_DecodeUndeclaredUtf8PageToUtf8(benchmark::State& state) {
    Run(state, UndeclaredUtf8Page(), TextForm::kUtf8, {});
}
void BM_DecodeGbkPageToUtf8(benchmark::State& state) {
    Run(state, GbkPage(), TextForm::kUtf8, kGbkHeader);
}
void BM_DecodeGbkPageToUtf8Streamed(benchmark::State& state) {
    RunStreamed(state, GbkPage(), TextForm::kUtf8, kGbkHeader);
}
BENCHMARK(BM_DecodeGbkPageToGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8PageToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8PageToUtf8Streamed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUndeclaredUtf8PageToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGbkPageToUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGbkPageToUtf8Streamed)->Unit(benchmark::kMillisecond);

// ICU's GB18030 decoder into UTF-8 over the GBK page, one ucnv_convertEx
// call into a buffer large enough for all of it.
void BM_IcuGb18030ToUtf8ConvertEx(benchmark::State& state) {
    const std::string& page = GbkPage();
    std::string out(page.size() * 2 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UConverter* from = ucnv_open("gb18030", &status);
    UConverter* to = ucnv_open("UTF-8", &status);
    for (auto _ : state) {
        char* target = out.data();
        const char* source = page.data();
        UChar pivot[4096];
        UChar* pivotSource = pivot;
        UChar* pivotTarget = pivot;
        status = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, out.data() + out.size(), &source,
                       page.data() + page.size(), pivot, &pivotSource, &pivotTarget,
                       pivot + std::size(pivot), true, true, &status);
        benchmark::DoNotOptimize(target);
    }
    ucnv_close(from);
    ucnv_close(to);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_IcuGb18030ToUtf8ConvertEx)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
