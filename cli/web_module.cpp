// The web module: web::FetchUrl with its libcurl, behind one C entry point.
#include "web_module.h"

#include "web/fetch.h"

#ifndef QORIL_VERSION
#define QORIL_VERSION "0"
#endif

namespace {

qoril::text::ByteBlock Fetch(std::string_view url, qoril::web::Failure* failure, int timeoutSeconds,
                             qoril::wait::WorkerWait* wait, std::string* contentType,
                             qoril::web::FetchInfo* info, qoril::web::BodyReceiver* receiver) {
    // The options are built from *wait, which the module's contract says is never null.
    qoril::web::FetchOptions options{*wait};
    options.timeoutSeconds = timeoutSeconds;
    // With a receiver the body goes to it through FetchUrlInto and an empty block is returned;
    // contentType is not passed on this path.
    if (receiver != nullptr) {
        const qoril::web::Failure why = qoril::web::FetchUrlInto(url, options, *receiver, info);
        if (failure != nullptr) *failure = why;
        return {};
    }
    return qoril::web::FetchUrl(url, options, failure, nullptr, contentType, info);
}

}  // namespace

// The exported name must equal kWebModuleEntry; the static module lives until the process ends, so
// the pointer stays valid.
extern "C" __attribute__((visibility("default"))) const qoril::cli::WebModule*
qoril_web_module_4() {
    static const qoril::cli::WebModule module{QORIL_VERSION, &Fetch, &qoril::cli::ListWebLinks};
    return &module;
}
