// The network half of the command line, kept in a module of its own so that
// libcurl and the libraries it brings are loaded only when a web source
// comes: local work starts as fast as the program can.
#pragma once

#include <string>
#include <string_view>

#include "links_listing.h"
#include "sources/chain.h"
#include "text/ansi_text.h"
#include "web/http_request.h"

namespace qoril::cli {

// What the module hands over. `version` is the program's version: a module
// left from another build is not used.
struct WebModule {
    const char* version;
    // web::FetchUrl, or web::FetchUrlInto when `receiver` is given; `wait`
    // is never null, `info` may be.
    text::ByteBlock (*fetchUrl)(std::string_view url, web::Failure* failure, int timeoutSeconds,
                                wait::WorkerWait* wait, std::string* contentType,
                                web::FetchInfo* info, web::BodyReceiver* receiver);
    // --links: the link search lives here too, with the network it needs.
    int (*listWebLinks)(const LinksRequest& request);
};

// The module's one exported symbol, a function that returns its WebModule.
// Its name changes with WebModule's layout, so that a module left from a
// build with another layout is not found rather than called wrongly.
inline constexpr char kWebModuleEntry[] = "qoril_web_module_4";
using WebModuleEntry = const WebModule* (*)();

// The module, loaded on the first call; null (after a message on standard
// error, given once) when it cannot be loaded. Thread-safe.
const WebModule* LoadWebModule();

// The command line's sources::WebFetcher: the module's fetch, or kOther
// when the module cannot be loaded.
text::ByteBlock FetchThroughWebModule(const std::string& url,
                                      const sources::FetchSettings& settings, web::Failure* failure,
                                      std::string* contentType);

}  // namespace qoril::cli
