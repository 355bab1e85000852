// The listing's request (links_run.h): the typed addresses, the character
// sets they were typed in and are to be written in, and the fetch
// settings, handed to the web module's listWebLinks.
#include "links_run.h"

#include "language.h"
#include "links_listing.h"
#include "messages.h"
#include "web_module.h"

namespace qoril::cli {

int ListLinks(const Options& options) {
    const WebModule* module = LoadWebModule();
    if (module == nullptr) return 1;
    LinksRequest request;
    request.addresses = options.sources;
    // Typed addresses are code page 936 text only under a GBK locale; under
    // C they are taken as the bytes they are (UTF-8 as a rule).
    request.argumentEncoding =
        LocaleCharsetIsGbk() ? sources::TextEncoding::kGbk : sources::TextEncoding::kUtf8;
    request.outputEncoding = options.encoding.value_or(LocaleEncoding());
    request.timeoutSeconds = options.timeoutSeconds;
    request.retries = options.retries;
    request.mainOnly = options.mainLinksOnly;
    request.perHost = options.perHost;
    request.delay = options.delay;
    return module->listWebLinks(request);
}

}  // namespace qoril::cli
