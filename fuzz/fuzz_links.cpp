// Differential: the link search against the engine's plain search, match
// for match, and the address of every link found built without fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sources/link_search.h"
#include "sources/links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 14) return 0;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const auto fast = qoril::sources::FindLinks(page);
    const auto plain = qoril::sources::FindLinksPlainly(page);
    // The plain search may give up early on the engine's limits; up to
    // there both agree.
    if (fast.size() < plain.size()) std::abort();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (fast[i].href.data() != plain[i].href.data() ||
            fast[i].href.size() != plain[i].href.size() ||
            fast[i].inner.data() != plain[i].inner.data() ||
            fast[i].inner.size() != plain[i].inner.size()) {
            std::fprintf(stderr, "link search and plain search differ at match %zu\n", i);
            std::abort();
        }
    }
    for (const auto& link : fast)
        (void)qoril::sources::LinkLocation(page.substr(0, 40), link.href);
    return 0;
}
