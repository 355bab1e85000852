// Material for bench/cli_bench.sh.
//
//   qoril-cli-bench pages DIR COUNT    writes COUNT pages of about 50 KB
//                                      (English and GBK Chinese by turns,
//                                      each a different slice of the corpus)
//   qoril-cli-bench serve DELAY_MS     serves a 50 KB page at every path of
//                                      127.0.0.1, each after DELAY_MS; prints
//                                      the port, runs until standard input
//                                      closes
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "corpus.h"

namespace {

constexpr std::size_t kPageBytes = 50'000;

int WritePages(const std::string& dir, int count) {
    // A corpus a little longer than one page per kind, so that pages start
    // at different places.
    const std::string english = qoril::bench::EnglishPage(kPageBytes + 64 * 1024);
    const std::string chinese = qoril::bench::ChinesePage(kPageBytes + 64 * 1024);
    for (int i = 0; i < count; ++i) {
        const std::string& corpus = i % 2 == 0 ? english : chinese;
        const std::size_t start = static_cast<std::size_t>(i) * 37 % (64 * 1024);
        char name[32];
        std::snprintf(name, sizeof name, "/page%05d.html", i);
        std::ofstream file(dir + name, std::ios::binary);
        file << corpus.substr(start, kPageBytes);
        if (!file) return 1;
    }
    return 0;
}

int Serve(int delayMs) {
    const std::string page = qoril::bench::EnglishPage(kPageBytes);
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(32); };
    server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        response.set_content(page, "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    thread.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "pages" && argc == 4) return WritePages(argv[2], std::stoi(argv[3]));
    if (mode == "serve" && argc == 3) return Serve(std::stoi(argv[2]));
    std::fprintf(stderr, "usage: %s pages DIR COUNT | serve DELAY_MS\n", argv[0]);
    return 2;
}
