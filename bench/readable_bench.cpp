// Throughput of the readable converter on the 10 MB English and Chinese
// pages (the Chinese one turned into UTF-8, as the page decoder hands it
// on), and its cost per byte on hostile shapes beside a real page's. The
// text goes to a sink that only counts it, as a caller writing a file
// would take it piece by piece. The tokenizer is also run alone, with a
// handler that only counts what it is handed: the bound below which the
// whole converter cannot go.
//
//   qoril-bench-readable [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/readable/html_tokenizer.h"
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

// Throughput and time per byte of the page read at each iteration.
void CountPageBytes(benchmark::State& state, std::size_t pageBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pageBytes));
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(pageBytes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Run(benchmark::State& state, const std::string& html) {
    std::size_t textBytes = 0;
    for (auto _ : state) {
        textBytes = 0;
        qoril::convert::ReadableConverter converter(
            [&textBytes](std::string_view piece) { textBytes += piece.size(); });
        converter.Feed(html);
        converter.Finish();
        benchmark::DoNotOptimize(textBytes);
    }
    CountPageBytes(state, html.size());
    state.counters["text_bytes"] = static_cast<double>(textBytes);
}

void BM_ReadableEnglishPage(benchmark::State& state) {
    Run(state, English());
}
void BM_ReadableChinesePage(benchmark::State& state) {
    Run(state, Chinese());
}
BENCHMARK(BM_ReadableEnglishPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadableChinesePage)->Unit(benchmark::kMillisecond);

// Takes the tokens and keeps nothing of them; every tag leaves the
// tokenizer in the data state, as nearly all tags of a page do.
class CountingHandler final : public qoril::convert::TokenHandler {
  public:
    void Text(std::string_view text) override { bytes_ += text.size(); }
    qoril::convert::TokenizerState StartTag(const qoril::convert::Tag& tag) override {
        bytes_ += tag.nameLength;
        return qoril::convert::TokenizerState::kData;
    }
    void EndTag(const qoril::convert::Tag& tag) override { bytes_ += tag.nameLength; }
    bool InForeignContent() const override { return false; }
    void EndOfFile() override {}
    std::size_t Bytes() const { return bytes_; }

  private:
    std::size_t bytes_ = 0;
};

void RunTokenizer(benchmark::State& state, const std::string& html) {
    for (auto _ : state) {
        CountingHandler handler;
        qoril::convert::HtmlTokenizer tokenizer(handler);
        tokenizer.Feed(html);
        tokenizer.Finish();
        benchmark::DoNotOptimize(handler.Bytes());
    }
    CountPageBytes(state, html.size());
}

void BM_TokenizerAloneEnglishPage(benchmark::State& state) {
    RunTokenizer(state, English());
}
void BM_TokenizerAloneChinesePage(benchmark::State& state) {
    RunTokenizer(state, Chinese());
}
BENCHMARK(BM_TokenizerAloneEnglishPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TokenizerAloneChinesePage)->Unit(benchmark::kMillisecond);

std::string Repeat(const std::string& unit, std::size_t count) {
    std::string out;
    out.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += unit;
    return out;
}

// Names of unknown elements whose tag name hashes share their low byte (the
// same slot of a table of 256 by hash): `count` of them, all different.
std::vector<std::string> NamesSharingASlot(std::size_t count) {
    std::vector<std::string> names;
    for (unsigned n = 0; names.size() < count; ++n) {
        std::string name = "q";
        name += std::to_string(n);
        std::uint64_t words[qoril::convert::kMaxTagName / 8] = {};
        for (std::size_t i = 0; i < name.size(); ++i)
            qoril::convert::PutNameByte(words, i, name[i]);
        if ((qoril::convert::TagNameHash(words, name.size(), 0) & 255) == 0) names.push_back(name);
    }
    return names;
}

// 255 open unknown elements whose names share a slot, then end tags of
// another name of that slot, which none of them matches.
std::string CollidingUnknownEndTags() {
    const std::vector<std::string> names = NamesSharingASlot(256);
    std::string page;
    for (std::size_t i = 0; i < 255; ++i)
        page += "<" + names[i] + ">";
    return page + Repeat("</" + names[255] + ">", 10'000'000 / (names[255].size() + 3));
}

// Shapes that make a careless reader recurse, rescan or buffer: each must
// stay within a few times a real page's cost per byte.
struct Shape {
    const char* name;
    std::string page;
};

const Shape& HostileShape(int index) {
    static const Shape shapes[] = {
        {"nested_divs_100k", Repeat("<div>", 100'000) + "text" + Repeat("</div>", 100'000)},
        {"unclosed_a_1m", Repeat("<a", 1'000'000)},
        {"unclosed_a_tags_1m", Repeat("<a>x", 1'000'000)},
        {"attribute_50mb", "<img alt=\"" + std::string(50'000'000, 'x') + "\">after"},
        {"ampersands_10m", std::string(10'000'000, '&')},
        {"amp_without_semicolon_10m", Repeat("&amp", 2'500'000)},
        {"comment_64mb", "<!--" + Repeat("- -> <!-", 8'000'000) + "-->after"},
        {"tables_100k", Repeat("<table>", 100'000) + "x"},
        {"nested_tables_100k", Repeat("<table><tr><td>", 100'000) + "x"},
        {"end_tags_over_spans", Repeat("<span>", 255) + Repeat("</b>", 2'500'000)},
        // An HTML div inside svg over 250 open svg "a": each "</a>" is
        // an HTML end tag that none of them matches.
        {"end_tags_in_svg_over_a",
         "<svg>" + Repeat("<a>", 250) + "<foreignObject><div>" + Repeat("</a>", 2'500'000)},
        {"end_tags_over_colliding_names", CollidingUnknownEndTags()},
        // Lists 127 deep, then items at that depth: each item's text is
        // indented by its depth.
        {"deep_list_items", Repeat("<ul><li>", 127) + Repeat("<li>x", 2'000'000)},
    };
    return shapes[index];
}

void BM_ReadableHostile(benchmark::State& state) {
    const Shape& shape = HostileShape(static_cast<int>(state.range(0)));
    state.SetLabel(shape.name);
    Run(state, shape.page);
}
BENCHMARK(BM_ReadableHostile)->DenseRange(0, 12)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
