#include "transfer.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "text/ansi_text.h"

namespace qoril::web {

namespace {

// The host (lower case, without port) of the address that `handle` is
// requesting at the moment: after a redirect, the new one.
std::string HostOfCurrentRequest(CURL* handle) {
    char* effective = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
        effective == nullptr) {
        return {};
    }
    std::string host;
    CURLU* parsed = curl_url();
    char* part = nullptr;
    if (parsed != nullptr && curl_url_set(parsed, CURLUPART_URL, effective, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK && part != nullptr) {
        // An IPv6 address comes in brackets; the cookie engine has it bare.
        std::string_view bare = part;
        if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
            bare = bare.substr(1, bare.size() - 2);
        }
        host = text::ToLowerAscii(bare);
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

// Room for the whole body at once when the response says its length (up to
// the limit), so that a large body is never copied while it grows.
void ReserveBody(Transfer& transfer) {
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length <= 0) return;
    try {
        transfer.body.reserve(std::min(static_cast<std::size_t>(length), transfer.maxBody));
    } catch (const std::bad_alloc&) {
        // The body grows piece by piece instead.
    }
}

// Hands a piece of the body to the transfer's stream; 0 stops the
// transfer.
std::size_t StreamBody(Transfer& transfer, std::string_view bytes) {
    std::lock_guard<std::mutex> lock(*transfer.streamLock);
    if (*transfer.abandoned) return 0;
    if (!transfer.bodyStarted) {
        transfer.bodyStarted = true;
        switch (transfer.stream->Begin(transfer.headers)) {
            case BodyStream::Start::kStream:
                transfer.streaming = true;
                break;
            case BodyStream::Start::kCollect:
                transfer.streaming = false;
                ReserveBody(transfer);
                return bytes.size();
            case BodyStream::Start::kStop:
                transfer.streamStopped = true;
                return 0;
        }
    }
    if (bytes.size() > transfer.maxBody - std::min(transfer.maxBody, transfer.streamed)) {
        transfer.bodyCut = true;
        return 0;
    }
    transfer.streamed += bytes.size();
    if (!transfer.stream->Take(bytes)) {
        transfer.streamStopped = true;
        return 0;
    }
    return bytes.size();
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer->done->NoteActivity();
    if (transfer->stream != nullptr && (!transfer->bodyStarted || transfer->streaming)) {
        try {
            const std::size_t taken = StreamBody(*transfer, std::string_view(data, length));
            // A body to collect after all goes on below.
            if (taken == 0 || transfer->streaming) return taken;
        } catch (const std::bad_alloc&) {
            transfer->outOfMemory = true;
            return 0;
        }
    }
    if (!transfer->bodyStarted) {
        transfer->bodyStarted = true;
        ReserveBody(*transfer);
    }
    const std::size_t room = transfer->maxBody - std::min(transfer->maxBody, transfer->body.size());
    // Nothing may be thrown through libcurl's frames: a body that cannot
    // grow stops the transfer and gives its memory back at once, as the
    // rest of the process needs it more than a part of this page.
    try {
        if (length > room) {
            transfer->body.append(data, room);
            transfer->bodyCut = true;
            return 0;  // stops the transfer
        }
        transfer->body.append(data, length);
    } catch (const std::bad_alloc&) {
        std::string().swap(transfer->body);
        transfer->outOfMemory = true;
        return 0;
    }
    return length;
}

std::size_t TakeHeaderLine(Transfer& transfer, std::string_view line) {
    transfer.done->NoteActivity();
    // Each response (a redirect, a 100 Continue, the final one) starts with
    // its status line; only the last block is kept, with the host it came
    // from.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        ++transfer.responses;
        transfer.headers.clear();
        transfer.responseHost = HostOfCurrentRequest(transfer.handle);
        transfer.bodyStarted = false;
        transfer.streaming = false;
        transfer.headersEnded = false;
    }
    if (line == "\r\n" || line == "\n") {
        transfer.headersEnded = true;
        return line.size();
    }
    transfer.headers.append(line);
    if (transfer.headers.back() != '\n') transfer.headers += "\r\n";
    if (text::FindIgnoreCase(line, "set-cookie:") == 0) transfer.anySetCookie = true;
    return line.size();
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    try {
        return TakeHeaderLine(*transfer, std::string_view(data, size * count));
    } catch (const std::bad_alloc&) {
        transfer->outOfMemory = true;
        return 0;  // stops the transfer
    }
}

int OnRequestSent(void* user, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(user);
    ++transfer->requests;
    transfer->headersEnded = false;  // the next response's headers are to come
    return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const Transfer*>(user)->cancelled->load() ? 1 : 0;
}

}  // namespace

void CollectInto(CURL* handle, Transfer& transfer) {
    transfer.handle = handle;
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, OnRequestSent);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

Failure FailureOf(CURLcode code, const Transfer& transfer) {
    if (transfer.outOfMemory) return Failure::kOutOfMemory;
    if (transfer.bodyCut) return Failure::kBodyCut;
    if (transfer.streamStopped) return Failure::kOther;  // the stream's owner knows why
    // A request sent that got no status line back was answered with
    // something other than HTTP (libcurl refuses HTTP/0.9 and bad status
    // lines as an unsupported protocol). Otherwise an address was refused
    // before it was requested: the first one, or a redirect's target.
    const bool unanswered = transfer.requests > transfer.responses;
    const bool redirected = transfer.responses > 0;
    switch (code) {
        case CURLE_OK:
            return Failure::kNone;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return Failure::kCannotConnect;
        case CURLE_URL_MALFORMAT:
            return redirected ? Failure::kBadRedirect : Failure::kUnparsableAddress;
        case CURLE_TOO_MANY_REDIRECTS:
            return Failure::kTooManyRedirects;
        case CURLE_UNSUPPORTED_PROTOCOL:
            if (unanswered) return Failure::kNotHttp;
            return redirected ? Failure::kBadRedirect : Failure::kNotWebAddress;
        case CURLE_WEIRD_SERVER_REPLY:
            return Failure::kNotHttp;
#if LIBCURL_VERSION_NUM >= 0x080600
        case CURLE_TOO_LARGE:
            return Failure::kHeadersTooLarge;
#endif
        case CURLE_OUT_OF_MEMORY:
            // Before 8.6 libcurl refused a header line over its limit
            // (100 KiB) as out of memory, without a word of its own. Our
            // own allocations report themselves (outOfMemory above), so
            // this code while a response's headers were still coming is
            // that limit, not a process short of memory.
            if (transfer.requests > 0 && !transfer.headersEnded) return Failure::kHeadersTooLarge;
            return Failure::kOutOfMemory;
        case CURLE_ABORTED_BY_CALLBACK:
            return Failure::kTimedOut;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return Failure::kTls;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
            return Failure::kConnectionBroken;
        default:
            return Failure::kOther;
    }
}

}  // namespace qoril::web
