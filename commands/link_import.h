// The link import's memory of main blocks: which of the links it listed
// lie inside their page's main block (run/main_links.h), kept by the front
// so that "选择 / 只勾选正文中的链接" ticks them without fetching the pages
// again.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host.h"
#include "run/pipeline.h"
#include "sources/text_encoding.h"

namespace qoril::sources {

struct MainBlockLinks {
    std::set<std::string> listed;  // the locations of every entry the import listed
    std::set<std::string> inMain;  // those of the links inside a main block
};

// The link import (ImportWebLinks in commands.h), which also adds to
// `found` what it listed and which links lie in a main block. An import
// that lists nothing leaves `found` as it was.
void ImportWebLinks(Host& host, TextEncoding encoding, MainBlockLinks& found,
                    const WorkerOptions& workers = {});

// The link import of `addresses` given without asking (dropped on the
// window), each a piece of SplitAddresses. No address, or a busy front:
// nothing changes.
void ImportWebAddresses(Host& host, const std::vector<std::string>& addresses,
                        TextEncoding encoding, MainBlockLinks& found,
                        const WorkerOptions& workers = {});

// "只勾选正文中的链接": ticks every link entry inside its page's main block
// and unticks every other entry, pages included, in one step. The list is
// read against `found`; when it holds an entry the import did not list
// (another import came since), its pages are fetched again, the front busy
// meanwhile as for an import, and `found` renewed. A list without web
// pages changes nothing, and a message says so. Refused while busy.
void TickMainBlockLinks(Host& host, MainBlockLinks& found);

}  // namespace qoril::sources
