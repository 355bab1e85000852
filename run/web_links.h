// The link import's fetching: each page entered fetched, a few at once,
// and searched for its links (sources/links.h) as it comes in. The window's
// command (commands/) and the command line's --links both run it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pipeline.h"
#include "progress.h"
#include "sources/links.h"

namespace qoril::sources {

struct LinkImportOptions {
    WorkerOptions workers = {};  // the pages are fetched a few at once
    // Of the addresses, the pages searched and the labels: UTF-8, as the
    // program keeps them; the tests also search pages in code page 936.
    decode::TextForm form = decode::TextForm::kUtf8;
    // Mark the links inside each page's main block (WebLinks::inMainBlock).
    bool markMainLinks = false;
    // The encoding the pages are in, as the user said (ChainOptions::
    // inputEncoding); nothing: each page decides.
    std::optional<decode::Encoding> inputEncoding = {};
};

// What a link import found: for each non-blank address piece in order, the
// page and its links; and the pages that could not be fetched (they are
// listed all the same, ticked, with the links their text held).
struct WebLinks {
    std::vector<ImportedEntry> entries;
    // With LinkImportOptions::markMainLinks, for each entry: a link inside
    // its page's main block (main_links.h); else empty.
    std::vector<bool> inMainBlock;
    std::vector<PageFailure> failures;
    bool complete = true;  // false: the front went away, or a stop came, before the end
    bool stopped = false;  // a stop came: the pages before it are listed
};

// Fetches the pages of `pieces`, later pages while earlier ones are
// searched, and collects their entries, saying which page it fetches
// (Progress::ShowStep). A stop ends it with the pages gathered so far.
WebLinks CollectWebLinks(const std::vector<std::string>& pieces, Progress& progress,
                         const LinkImportOptions& options = {});

// The same for pages that may be local files too: a local page is listed
// as a local entry, its links resolved against the file itself, so that a
// relative link names a file beside it (a local entry) and an absolute
// one a web page.
WebLinks CollectPageLinks(const SourceList& pages, Progress& progress,
                          const LinkImportOptions& options = {});

}  // namespace qoril::sources
