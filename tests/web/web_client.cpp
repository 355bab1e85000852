// A process of its own that fetches pages the way the tool does, for the
// cookie tests that need a fresh process (the cookie file is read by the
// first request of a process) or several at once.
//   web_client [--proxy HOST:PORT] URL...
// Prints each body followed by a line break; exits 1 when a fetch failed.
#include <cstdio>
#include <string>

#include "web/http_request.h"

int main(int argc, char** argv) {
    qoril::wait::BlockingWait wait;
    qoril::web::HttpRequestOptions options{wait};
    options.timeoutSeconds = 20;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--proxy" && i + 1 < argc) {
            options.proxy = argv[++i];
            continue;
        }
        qoril::web::Failure failure = qoril::web::Failure::kNone;
        const std::string body = qoril::web::HttpRequest(arg, options, nullptr, &failure);
        if (failure != qoril::web::Failure::kNone) status = 1;
        std::fwrite(body.data(), 1, body.size(), stdout);
        std::fputc('\n', stdout);
    }
    return status;
}
