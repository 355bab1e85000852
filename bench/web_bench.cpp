// Web access: small pages fetched one after another from a loopback server
// (a cpp-httplib server in this process), and gzip decoding beside zlib's
// own inflate of the same data in one call.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "corpus.h"
#include "support/gzip.h"
#include "web/fetch.h"
#include "web/http_request.h"

namespace {

// The fetches block while they wait, as the command line's do.
qoril::web::FetchOptions Blocking() {
    static qoril::wait::BlockingWait wait;
    return qoril::web::FetchOptions{wait};
}

// Cookies of these requests stay out of the user's real cookie file.
const bool kDataHomeSet = [] {
    char pattern[] = "/tmp/qoril-web-bench-XXXXXX";
    return ::setenv("XDG_DATA_HOME", ::mkdtemp(pattern), 1) == 0;
}();

class LoopbackServer {
  public:
    LoopbackServer() {
        server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(2000, 'p'), "text/html");
        });
        // 8,000 persistent cookies in one response.
        server_.Get("/flood", [](const httplib::Request&, httplib::Response& response) {
            for (int i = 0; i < 8000; ++i) {
                std::string cookie = "f";
                cookie += std::to_string(i);
                cookie += "=v; Max-Age=86400";
                response.headers.emplace("Set-Cookie", cookie);
            }
            response.set_content("flood", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string Url(const std::string& path = "/page") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// 1,000 pages one after another per iteration; pages/s is the counter.
void BM_FetchSmallPages(benchmark::State& state) {
    LoopbackServer server;
    const std::string url = server.Url();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const std::string body = qoril::web::FetchUrl(url, Blocking());
            if (body.size() != 2000) state.SkipWithError("short page");
        }
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FetchSmallPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// One response offering 8,000 cookies: the store keeps its bound, and the
// cookie file is saved, every time.
void BM_FetchOffering8000Cookies(benchmark::State& state) {
    LoopbackServer server;
    const std::string url = server.Url("/flood");
    for (auto _ : state) {
        if (qoril::web::FetchUrl(url, Blocking()) != "flood") state.SkipWithError("no page");
    }
}
BENCHMARK(BM_FetchOffering8000Cookies)->Unit(benchmark::kMillisecond)->UseRealTime();

const std::string& Page() {
    static const std::string page = qoril::bench::EnglishPage(10'000'000);
    return page;
}

const std::string& Packed() {
    static const std::string packed = qoril::testing::Gzip(Page());
    return packed;
}

void BM_GunzipBytes(benchmark::State& state) {
    for (auto _ : state) {
        const std::string out = qoril::web::GunzipBytes(Packed());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_GunzipBytes)->Unit(benchmark::kMillisecond);

// zlib in one call, into a buffer of the known size: the floor.
void BM_ZlibInflateOneCall(benchmark::State& state) {
    for (auto _ : state) {
        std::string out(Page().size(), '\0');
        z_stream stream{};
        inflateInit2(&stream, 16 + MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed().data()));
        stream.avail_in = static_cast<uInt>(Packed().size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        inflate(&stream, Z_FINISH);
        inflateEnd(&stream);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_ZlibInflateOneCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
