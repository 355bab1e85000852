// Pages whose bytes are not their declared encoding, through the whole
// chain (decoder, converter, encoder) beside a real page of the same size:
// every case prints its time per byte and, as `x_real`, that time over the
// costliest real page's (English, Chinese in GBK, Chinese in UTF-8) in the
// same style and output encoding. The Chinese page encoded in Big5,
// Shift_JIS, EUC-KR and EUC-JP is shown too, for the real speed of those
// decoders, without counting among the references. A broken page
// should cost about what a real one costs; a decoder that takes a slow path
// for each malformed byte shows up here as a large `x_real`.
//
//   qoril-bench-broken [--size_mb=N] [benchmark flags]
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "convert/readable/readable.h"
#include "convert/rules/convert.h"
#include "corpus.h"
#include "decode/decode.h"
#include "decode/page_decoder.h"
#include "sources/text_encoding.h"

namespace {

using qoril::sources::TextEncoding;

std::size_t g_pageBytes = std::size_t{20} << 20;

// The local reader's block size: the chain gets the page in such blocks.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

std::string Declared(const char* charset, std::string body) {
    return std::string("<html><head><meta charset=\"") + charset + "\"></head><body>" +
           std::move(body);
}

// `size` bytes from `low` to 0xFF, the same every run.
std::string RandomBytes(std::size_t size, unsigned low) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<unsigned> byte(low, 0xFF);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// Random high bytes with a tag now and then, as a real page's text sits
// between its markup.
std::string HighBytesInMarkup(std::size_t size) {
    const std::string high = RandomBytes(size, 0x80);
    std::string page;
    page.reserve(size + size / 8);
    for (std::size_t at = 0; at < high.size(); at += 200) {
        page += "<p>";
        page.append(high, at, 200);
        page += "</p>\n";
    }
    return page;
}

// UTF-8 text encoded by ICU's `icuName` (a character the encoding lacks
// becomes its substitute).
std::string Encoded(const std::string& utf8, const char* icuName) {
    std::string out(utf8.size() * 2 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t size =
        ucnv_convert(icuName, "UTF-8", out.data(), static_cast<std::int32_t>(out.size()),
                     utf8.data(), static_cast<std::int32_t>(utf8.size()), &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(size) : 0);
    return out;
}

struct Page {
    std::string name;
    std::string bytes;
};

std::vector<Page> Pages(std::size_t size) {
    const std::string chinese = qoril::bench::ChinesePage(size);
    std::string declaredGbk = "<html><head><meta charset=\"gbk\"></head>" + chinese;
    std::vector<Page> pages;
    // The reference: the real page, as it declares itself.
    pages.push_back({"real_chinese_gbk", declaredGbk});
    pages.push_back({"real_chinese_utf8",
                     Declared("utf-8", qoril::decode::AnsiToUtf8(chinese)).substr(0, size)});
    pages.push_back({"real_english", qoril::bench::EnglishPage(size)});
    pages.push_back({"high_bytes_as_utf8", Declared("utf-8", RandomBytes(size, 0x80))});
    pages.push_back({"high_bytes_as_gbk", Declared("gbk", RandomBytes(size, 0x80))});
    pages.push_back({"high_bytes_as_gb18030", Declared("gb18030", RandomBytes(size, 0x80))});
    pages.push_back({"high_bytes_undeclared", RandomBytes(size, 0x80)});
    pages.push_back({"high_bytes_in_markup_as_utf8", Declared("utf-8", HighBytesInMarkup(size))});
    pages.push_back({"any_bytes_as_utf8", Declared("utf-8", RandomBytes(size, 0x01))});
    pages.push_back({"gbk_page_as_utf8", Declared("utf-8", chinese)});
    pages.push_back({"gbk_page_as_windows_1252", Declared("windows-1252", chinese)});
    pages.push_back({"gbk_page_as_shift_jis", Declared("shift_jis", chinese)});
    pages.push_back({"high_bytes_as_big5", Declared("big5", RandomBytes(size, 0x80))});
    pages.push_back({"high_bytes_as_euc_kr", Declared("euc-kr", RandomBytes(size, 0x80))});
    pages.push_back({"high_bytes_as_shift_jis", Declared("shift_jis", RandomBytes(size, 0x80))});
    pages.push_back({"high_bytes_as_euc_jp", Declared("euc-jp", RandomBytes(size, 0x80))});
    // Real pages in these encodings: not references (named otherwise), so
    // that the ratios stay comparable with earlier runs.
    const std::string utf8 = qoril::decode::AnsiToUtf8(chinese);
    const struct {
        const char* name;
        const char* label;
        const char* icuName;
    } encoded[] = {{"chinese_in_big5", "big5", "Big5-HKSCS"},
                   {"chinese_in_shift_jis", "shift_jis", "windows-31j"},
                   {"chinese_in_euc_kr", "euc-kr", "windows-949-2000"},
                   {"chinese_in_euc_jp", "euc-jp", "EUC-JP"}};
    for (const auto& page : encoded) {
        pages.push_back(
            {page.name, Declared(page.label, Encoded(utf8, page.icuName)).substr(0, size)});
    }
    return pages;
}

// The chain of one source: the page in blocks, decoded into the style's
// text form, converted, encoded; returns the bytes of text made.
std::size_t RunChain(const std::string& page, bool readable, TextEncoding encoding) {
    const qoril::decode::TextForm form =
        readable ? qoril::decode::TextForm::kUtf8 : qoril::sources::FormOf(encoding);
    std::size_t made = 0;
    qoril::sources::TextEncoder encoder(encoding, form,
                                        [&made](std::string_view bytes) { made += bytes.size(); });
    const auto toEncoder = [&encoder](std::string_view text) { encoder.Feed(text); };
    qoril::convert::StreamConverter rules(toEncoder);
    qoril::convert::ReadableConverter layout(toEncoder);
    qoril::decode::PageDecoder decoder({form, {}}, [&](std::string_view piece) {
        if (readable) {
            layout.Feed(piece);
        } else {
            rules.Feed(piece);
        }
    });
    for (std::size_t at = 0; at < page.size(); at += kBlockBytes)
        decoder.Feed(std::string_view(page).substr(at, kBlockBytes));
    decoder.Finish();
    if (readable) {
        layout.Finish();
    } else {
        rules.Finish();
    }
    encoder.Finish();
    return made;
}

// Adds `x_real` to each case: its time per byte over that of the costliest
// real page in the same style and encoding (the real pages come first).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<Run> shown = runs;
        for (Run& run : shown) {
            const std::string name = run.run_name.function_name;
            const std::size_t slash = name.rfind('/');
            const std::string group = name.substr(0, slash);
            const auto found = run.counters.find("per_byte");
            if (found == run.counters.end() || !run.aggregate_name.empty()) continue;
            const double perByte = found->second.value;
            if (name.compare(slash + 1, 5, "real_") == 0) {
                reference_[group] = std::max(reference_[group], perByte);
            }
            run.counters["x_real"] = benchmark::Counter(perByte / reference_[group]);
        }
        ConsoleReporter::ReportRuns(shown);
    }

  private:
    std::map<std::string, double> reference_;
};

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--size_mb=", 10) == 0) {
            g_pageBytes = std::strtoul(argv[i] + 10, nullptr, 10) << 20;
        }
    }
    static const std::vector<Page> pages = Pages(g_pageBytes);
    struct Output {
        const char* name;
        TextEncoding encoding;
    };
    const Output outputs[] = {{"gbk", TextEncoding::kGbk},
                              {"utf8", TextEncoding::kUtf8},
                              {"gb18030", TextEncoding::kGb18030}};
    for (const bool readable : {false, true}) {
        for (const Output& output : outputs) {
            for (const Page& page : pages) {
                const std::string name =
                    std::string(readable ? "readable/" : "rules/") + output.name + "/" + page.name;
                const TextEncoding encoding = output.encoding;
                benchmark::RegisterBenchmark(name.c_str(), [&page, readable,
                                                            encoding](benchmark::State& state) {
                    for (auto _ : state)
                        benchmark::DoNotOptimize(RunChain(page.bytes, readable, encoding));
                    // Time per byte, printed with its unit ("1.2ns").
                    state.counters["per_byte"] =
                        benchmark::Counter(static_cast<double>(page.bytes.size()),
                                           benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
                })->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
