// Writes the benchmark pages to files, so that other programs (node, the
// command line) can be measured on exactly the same bytes.
//
//   qoril-bench-corpus DIR [MEGABYTES]
#include <cstdio>
#include <fstream>
#include <string>

#include "corpus.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [MEGABYTES]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const std::size_t megabytes = argc > 2 ? std::stoul(argv[2]) : 10;
    const std::size_t size = megabytes * 1'000'000;
    std::ofstream(dir + "/english.html", std::ios::binary) << qoril::bench::EnglishPage(size);
    std::ofstream(dir + "/chinese.html", std::ios::binary) << qoril::bench::ChinesePage(size);
    return 0;
}
