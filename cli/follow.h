// What a call works on: its arguments as they stand, or, with --follow,
// the links inside the main block of each page they name (the chapters of
// a table of contents), which are then converted as if they had been
// given in their place.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "run/host_gate.h"
#include "sources/source.h"

namespace qoril::cli {

struct Input {
    sources::Source source;
    // The list's text of the entry (UTF-8): a file's name, a page's
    // address, a link's text; a link's file is named after it.
    std::string itemText;
    // The entry as messages name it, in the locale's character set: an
    // argument as it was typed, a link's address.
    std::string shown;
};

// Each argument, in the order given.
std::vector<Input> ArgumentInputs(const Options& options);

// The links inside the main block of each page the arguments name (a web
// address, or a local file whose links are resolved against it), in page
// order, each once, the page itself left out. The pages are fetched
// through `gate`. A page that cannot be read, or whose main block holds no
// link, is named on standard error and sets `failed`; the others' links
// are still given.
std::vector<Input> FollowedInputs(const Options& options, std::shared_ptr<sources::HostGate> gate,
                                  bool& failed);

}  // namespace qoril::cli
