// The link search measured in process, for links_vs_perl.sh:
//   qoril-links-bench write FILE MB    writes a real-documentation page of MB
//                                      megabytes (links and all) to FILE
//   qoril-links-bench search FILE      median time of the search over FILE
//   qoril-links-bench pathological     each hostile 1 MB shape, timed
//   qoril-links-bench tick             2,000 links ticked by address ("按地址勾选")
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "corpus.h"
#include "sources/link_search.h"

namespace {

// Times runs calls of work and returns the middle wall time in milliseconds; runs must be at least
// 1. For 7 runs the result is the true median, index 3 after sorting; for an even count it is the
// upper of the two middle times.
template <typename Work>
double MedianMs(int runs, Work work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Unlike the corpus helper, this one does not trim, so the page ends on a whole piece and can
// exceed size by up to one piece less a byte.
std::string Repeat(const std::string& piece, std::size_t size) {
    std::string page;
    while (page.size() < size)
        page += piece;
    return page;
}

// A list as an import leaves it: a table of contents and its chapters,
// unticked, the ticks kept in a plain vector.
class LinkList : public qoril::sources::SourceListEditor {
  public:
    // Entry 0 is the table of contents as a web page. Entries 1 to count-1 are chapter links, a
    // hundred to a folder, so chapter-150 sits under /Book/1/. A count of 2000 gives 1999 links.
    explicit LinkList(int count) {
        sources_.push_back({qoril::sources::SourceKind::kWebPage, "https://book.example/toc/"});
        for (int i = 1; i < count; ++i) {
            sources_.push_back({qoril::sources::SourceKind::kWebLink,
                                "https://book.example/Book/" + std::to_string(i / 100) +
                                    "/chapter-" + std::to_string(i) + ".html"});
        }
        // One tick per source, all false, matching the unticked state an import leaves.
        ticks_.assign(sources_.size(), false);
    }
    const qoril::sources::SourceList& Sources() const override { return sources_; }
    int ItemCount() const override { return static_cast<int>(sources_.size()); }
    std::string ItemText(int index) const override {
        return sources_[static_cast<std::size_t>(index)].location;
    }
    bool ItemTicked(int index) const override { return ticks_[static_cast<std::size_t>(index)]; }
    bool MergeTicked() const override { return false; }
    void SetItemTicked(int index, bool ticked) override {
        ticks_[static_cast<std::size_t>(index)] = ticked;
    }
    // Replacing does nothing, so the list keeps the same entries through every timed run.
    void ReplaceSources(qoril::sources::SourceList, const std::vector<std::string>&,
                        const std::vector<bool>&) override {}
    // Called at the start of each timed run so that every run begins with nothing ticked.
    void Untick() { ticks_.assign(sources_.size(), false); }
    std::size_t Ticked() const {
        return static_cast<std::size_t>(std::count(ticks_.begin(), ticks_.end(), true));
    }

  private:
    qoril::sources::SourceList sources_;
    std::vector<bool> ticks_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4) {
        // Shifting by 20 turns megabytes into bytes, so 3 gives 3,145,728, and EnglishPage returns
        // exactly that many.
        std::ofstream(argv[2], std::ios::binary)
            << qoril::bench::EnglishPage(static_cast<std::size_t>(std::atoi(argv[3])) << 20);
        return 0;
    }
    if (mode == "search" && argc == 3) {
        const std::string page = qoril::bench::ReadFileBytes(argv[2]);
        std::size_t count = 0;
        // Seven runs; the printed link count is the one from the last run.
        const double ms = MedianMs(7, [&] { count = qoril::sources::FindLinks(page).size(); });
        std::printf("%.1f ms %zu links\n", ms, count);
        return 0;
    }
    if (mode == "pathological") {
        // Each shape repeats its piece to at least 1 MB; two of them add a single "</a>" after the
        // repeats.
        const std::size_t mb = std::size_t{1} << 20;
        const struct {
            const char* name;
            std::string page;
        } shapes[] = {
            {"\"<a x\" repeated", Repeat("<a x", mb)},
            {"anchors without </a>", Repeat("<a href=x>y", mb)},
            {"hrefs without a closing quote", Repeat("<a href=\"x", mb)},
            {"start tags without >", Repeat("<a href=\"x ", mb) + "</a>"},
            {"empty hrefs, one </a> at the end", Repeat("<a href=\"\" ", mb) + "</a>"},
            {"href= without <a", Repeat(" href= href=\"", mb)},
            {"links without text", Repeat("<a href=></a>", mb)},
        };
        for (const auto& shape : shapes) {
            std::size_t count = 0;
            const double ms =
                MedianMs(3, [&] { count = qoril::sources::FindLinks(shape.page).size(); });
            std::printf("%-34s %8.1f ms %7zu links\n", shape.name, ms, count);
        }
        return 0;
    }
    if (mode == "tick") {
        LinkList list(2000);
        // The needles differ in case from the addresses, which spell "Book" and "chapter-", and
        // "nowhere" appears in no address. The printed tick counts therefore show how matching
        // treats case and how it handles a miss.
        for (const char* needle : {"CHAPTER-1", "book/1/", "nowhere"}) {
            std::size_t ticked = 0;
            const double ms = MedianMs(21, [&] {
                list.Untick();
                qoril::sources::TickSourcesByAddress(list, needle);
                ticked = list.Ticked();
            });
            std::printf("%-10s %8.3f ms %5zu ticked\n", needle, ms, ticked);
        }
        return 0;
    }
    std::fprintf(stderr,
                 "usage: qoril-links-bench write FILE MB | search FILE | pathological | tick\n");
    // Any other mode or argument count prints the usage and exits with 2.
    return 2;
}
