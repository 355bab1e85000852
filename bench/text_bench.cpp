// Throughput of the text searches that the decoder's section scans use.
//
// The page is dense in '<' (short tags around double-byte text), the worst
// ordinary case for a search for a tag: every '<' is a candidate whose next
// bytes must be looked at. The needles are absent, so each search reads the
// whole page.
#include <benchmark/benchmark.h>

#include <string>

#include "corpus.h"
#include "text/ansi_text.h"

namespace {

constexpr std::size_t kPageBytes = 1'000'000;

const std::string& DenseTagPage() {
    static const std::string page = [] {
        // Tags, GBK text (whose second bytes include ASCII letters and '<'
        // look-alikes), entities and line breaks.
        const std::string unit =
            "<td><b>\xD6\xD0\xCE\xC4</b><i>x</i></td><a href=\"#\">\xB0\x41\xB0\x3C</a>\n<br>"
            "<sCrIpT-ish><s>&lt;</s>";
        std::string out;
        while (out.size() < kPageBytes)
            out += unit;
        out.resize(kPageBytes);
        return out;
    }();
    return page;
}

void RunFind(benchmark::State& state, const std::string& page, const char* needle) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(qoril::text::FindIgnoreCase(page, needle));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(page.size()));
    state.counters["ns_per_byte"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(page.size()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FindIgnoreCaseDenseTags(benchmark::State& state) {
    static const char* const needles[] = {"<script>", "</head>", "<x"};
    state.SetLabel(needles[state.range(0)]);
    RunFind(state, DenseTagPage(), needles[state.range(0)]);
}
BENCHMARK(BM_FindIgnoreCaseDenseTags)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Pages of nothing but candidates: every byte is a '<', or every other one
// follows a lead byte.
void BM_FindIgnoreCaseAllCandidates(benchmark::State& state) {
    static const std::string pages[] = {std::string(kPageBytes, '<'), [] {
                                            std::string page;
                                            while (page.size() < kPageBytes)
                                                page += "\x81<<";
                                            return page;
                                        }()};
    static const char* const names[] = {"lt", "lead_lt_lt"};
    state.SetLabel(names[state.range(0)]);
    RunFind(state, pages[state.range(0)], "<script>");
}
BENCHMARK(BM_FindIgnoreCaseAllCandidates)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The Chinese page of the converter's benchmark: real markup, text in
// double-byte characters.
void BM_FindIgnoreCaseChinesePage(benchmark::State& state) {
    static const std::string page = qoril::bench::ChinesePage(kPageBytes);
    RunFind(state, page, "</script>");
}
BENCHMARK(BM_FindIgnoreCaseChinesePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
