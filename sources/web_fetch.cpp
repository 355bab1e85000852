// The library's fetcher, web::FetchUrl, alone in its object file: a program
// that passes its own fetcher everywhere never needs it (see fetch_settings.h).
#include "fetch_settings.h"
#include "web/fetch.h"

namespace qoril::sources {

// The limits the sources state without the network code's headers.
static_assert(kMaxSourceBytes == web::kMaxBodyBytes);
static_assert(kDefaultTimeoutSeconds == web::kDefaultTimeoutSeconds);

text::ByteBlock FetchWithWebLibrary(const std::string& url, const FetchSettings& settings,
                                    web::Failure* failure, std::string* contentType) {
    web::FetchOptions options{*settings.wait};
    options.timeoutSeconds = settings.timeoutSeconds;
    if (settings.body != nullptr) {
        const web::Failure why = web::FetchUrlInto(url, options, *settings.body, settings.info);
        if (failure != nullptr) *failure = why;
        return {};
    }
    return web::FetchUrl(url, options, failure, nullptr, contentType, settings.info);
}

}  // namespace qoril::sources
