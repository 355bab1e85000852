// The only reference of this library to the network code, alone in its
// object file: a program that brings its own FetchWebSource never links it
// (see chain.h).
#include "chain.h"
#include "web/fetch.h"

namespace qoril::sources {

text::ByteBlock FetchWebSource(const std::string& url, const FetchSettings& settings,
                               web::Failure* failure) {
    web::BlockingWait blocking;
    web::FetchOptions options{settings.wait != nullptr ? *settings.wait : blocking};
    options.timeoutSeconds = settings.timeoutSeconds;
    return web::FetchUrl(url, options, failure);
}

}  // namespace qoril::sources
