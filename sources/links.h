// The web page link import: each page entered, then every link found on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "pipeline.h"
#include "source.h"

namespace qoril::sources {

// The location a link enters the list with: hrefs with a scheme other than
// http and https (javascript:, mailto:) as written; all others with their
// character references decoded and resolved against the page's address
// (trimmed of blanks; one without a scheme counts as http) as RFC 3986 says
// (web::ResolveReference).
// Both are texts in `form`, and so is the location.
std::string LinkLocation(std::string_view pageAddress, std::string_view href,
                         decode::TextForm form = decode::TextForm::kGbk);

// One entry of the list an import builds.
struct ImportedEntry {
    SourceKind kind = SourceKind::kWebPage;
    // In the import's text form (decode::TextForm): code page 936 or UTF-8.
    std::string location;
    std::string itemText;
    bool ticked = false;
};

// A page of the import that could not be fetched.
struct PageFailure {
    std::string address;  // the piece as entered, in the import's text form
    SourceFault fault;
};

// The typed text split into address pieces: full-width semicolons read as
// ";", split at ";" (no empty piece after a final one), pieces untrimmed.
// Blank pieces stay; the import skips them.
std::vector<std::string> SplitAddresses(std::string_view typed,
                                        decode::TextForm form = decode::TextForm::kGbk);

// The list of one page: the page entry (ticked) and its links (unticked),
// each link once: a later link to a location listed already is left out.
// `page` is the decoded page text, in `form`. Links are resolved as a
// browser resolves them: against the page's first <base href>, itself
// resolved against the page's own address: `finalAddress` when redirects
// led there from `address`, else `address`. In kUtf8, the query of each
// link is written in `pageEncoding`, the page's own, and percent-escaped,
// as browsers send it.
std::vector<ImportedEntry> PageEntries(std::string_view address, std::string_view page,
                                       decode::TextForm form = decode::TextForm::kGbk,
                                       std::string_view finalAddress = {},
                                       decode::Encoding pageEncoding = decode::Encoding::kUtf8);

struct LinkImportOptions {
    PipelineOptions pipeline;  // the pages are fetched a few at once
    // Of the addresses, the pages searched and the labels: UTF-8, as the
    // program keeps them; the tests also search pages in code page 936.
    decode::TextForm form = decode::TextForm::kUtf8;
};

// What a link import found: for each non-blank address piece in order, the
// page and its links; and the pages that could not be fetched (they are
// listed all the same, ticked, with the links their text held).
struct WebLinks {
    std::vector<ImportedEntry> entries;
    std::vector<PageFailure> failures;
    bool complete = true;  // false: the front went away, or a stop came, before the end
    bool stopped = false;  // a stop came: the pages before it are listed
};

// Fetches the pages of `pieces`, later pages while earlier ones are
// searched, and collects their entries, saying which page it fetches
// (Progress::SetStatus). A stop ends it with the pages gathered so far.
WebLinks CollectWebLinks(const std::vector<std::string>& pieces, Progress& progress,
                         const LinkImportOptions& options = {});

// The command: asks for addresses, replaces the list with what they hold,
// empties the preview boxes, and says which pages could not be fetched.
// Stopped, it lists what the pages before the stop held, and says so.
// The pages are decoded for `encoding`, so the labels hold every character
// it keeps.
void ImportWebLinks(SourceListEditor& list, Dialogs& dialogs, PreviewBoxes& boxes,
                    Progress& progress, TextEncoding encoding = TextEncoding::kGbk);

}  // namespace qoril::sources
