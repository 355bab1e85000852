// What libcurl hands over during one transfer, collected by its callbacks:
// the body and the header block of the final response, the host that sent
// it, and the signs of a stopped transfer (a cut or unallocatable body, a
// cancel). FailureOf turns the transfer's end into a Failure.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>

#include "failure.h"
#include "http_request.h"
#include "wait/worker_done.h"

namespace qoril::web {

struct Transfer {
    wait::WorkerDone* done = nullptr;              // told of every byte that comes
    const std::atomic<bool>* cancelled = nullptr;  // set: the transfer stops
    CURL* handle = nullptr;
    std::size_t maxBody = 0;
    std::string body;
    std::string headers;        // the header block of the latest response
    std::string responseHost;   // the host that sent the latest response
    bool anySetCookie = false;  // some response of the exchange set cookies
    bool bodyCut = false;
    bool bodyStarted = false;
    bool outOfMemory = false;   // the body could not grow: the transfer stopped
    int requests = 0;           // requests sent, one per address followed
    int responses = 0;          // status lines received, one per response
    bool headersEnded = false;  // the latest response's header block is complete
    // A body handed on as it comes rather than collected. The stream is
    // called only under `streamLock` and while `*abandoned` is false, so
    // that a caller that gave the exchange up is never called back.
    BodyStream* stream = nullptr;
    std::mutex* streamLock = nullptr;
    const bool* abandoned = nullptr;
    bool streaming = false;      // the latest response's body goes to `stream`
    bool streamStopped = false;  // the stream wanted no more
    std::size_t streamed = 0;    // bytes handed to the stream
};

// Points the handle's body, header, request and progress callbacks at
// `transfer`, which must outlive the transfer.
void CollectInto(CURL* handle, Transfer& transfer);

// Why the transfer that ended with `code` gave no body or a shortened one.
Failure FailureOf(CURLcode code, const Transfer& transfer);

}  // namespace qoril::web
