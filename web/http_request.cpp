#include "http_request.h"

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "cookie_store.h"
#include "transfer.h"
#include "url.h"

namespace qoril::web {

namespace {

// What the worker is asked to do.
struct Request {
    std::string url;
    std::size_t maxBodyBytes = kMaxBodyBytes;
    std::string certificateAuthorityFile;
    std::string proxy;
    BodyStream* stream = nullptr;
};

// What the worker hands back.
struct Reply {
    std::string headers;  // the final response's status and header lines
    text::ByteBlock body;
    Failure failure = Failure::kNone;
    std::string finalUrl = {};  // the address that answered, when a redirect led there
};

// The exchange shared by the caller and its worker.
struct Exchange {
    explicit Exchange(Request asked) : request(std::move(asked)) {}

    const Request request;
    wait::WorkerDone done;
    // The worker hands its reply over, and the caller gives the worker up,
    // under this lock.
    std::mutex lock;
    bool abandoned = false;              // under `lock`
    Reply reply;                         // under `lock`; read once `done`
    std::atomic<bool> cancelled{false};  // read by the progress callback
};

// The reply goes to the caller only while the caller still waits for it.
void HandOver(Exchange& exchange, Reply reply) {
    std::lock_guard<std::mutex> lock(exchange.lock);
    if (!exchange.abandoned) exchange.reply = std::move(reply);
}

bool IsLineBreakOrBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The address with blanks (the ASCII space and A1 A1), tabs and line
// breaks trimmed from both ends.
std::string_view TrimAddress(std::string_view url) {
    for (;;) {
        if (!url.empty() && IsLineBreakOrBlank(static_cast<unsigned char>(url.front()))) {
            url.remove_prefix(1);
        } else if (url.size() >= 2 && url.substr(0, 2) == "\xA1\xA1") {
            url.remove_prefix(2);
        } else {
            break;
        }
    }
    for (;;) {
        if (!url.empty() && IsLineBreakOrBlank(static_cast<unsigned char>(url.back()))) {
            url.remove_suffix(1);
        } else if (url.size() >= 2 && url.substr(url.size() - 2) == "\xA1\xA1" &&
                   text::IsCharStart(url, url.size() - 2)) {
            url.remove_suffix(2);
        } else {
            break;
        }
    }
    return url;
}

bool HoldsControlCharacter(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20) return true;
    }
    return false;
}

// Bytes that may not stand raw in a request line are percent-escaped: blanks,
// control bytes and the bytes of double-byte characters.
std::string EscapePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(path.size());
    for (unsigned char c : path) {
        if (c <= 0x20 || c >= 0x7F) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderLines = std::unique_ptr<curl_slist, CurlDeleter>;

void AppendLine(HeaderLines& lines, const std::string& line) {
    curl_slist* const longer = curl_slist_append(lines.get(), line.c_str());
    if (longer == nullptr) throw std::bad_alloc();
    lines.release();
    lines.reset(longer);
}

// The request lines added to libcurl's own (Host, User-Agent), in this
// order. The Expect line is empty: libcurl adds none.
HeaderLines RequestLines(std::string_view url) {
    const std::string_view accept(kDefaultAccept);
    HeaderLines lines;
    AppendLine(lines, std::string(accept.substr(0, accept.size() - 2)));  // without its CR LF
    AppendLine(lines, "Referer: " + std::string(url));
    AppendLine(lines, "Accept-Language: zh-cn");
    AppendLine(lines, "Expect:");
    return lines;
}

// The address as libcurl is given it: scheme, host and port always
// written out, the path escaped.
std::string RequestTarget(std::string_view url) {
    const int port = GetUrlPort(url);
    return std::string(IsHttpsUrl(url) ? "https://" : "http://") + GetUrlHost(url, false) + ":" +
           std::to_string(port == 0 ? DefaultPort(url) : port) + EscapePath(GetUrlPath(url));
}

// Everything the handle needs before it performs: the address, the
// protocol and its limits, the request lines, the cookie store, where the
// reply goes, and the request's own settings.
void ConfigureHandle(CURL* handle, const std::string& target, const curl_slist* requestLines,
                     const Request& request, Transfer& transfer) {
    curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, requestLines);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SHARE, detail::SharedCookies());
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // the engine on, no file
    // The body comes as the server sent it: FetchUrl undoes its content
    // codings itself (no CURLOPT_ACCEPT_ENCODING, no decoding by libcurl).
    curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    CollectInto(handle, transfer);
    if (!request.certificateAuthorityFile.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.certificateAuthorityFile.c_str());
    }
    // An HTTP proxy serves http addresses only; an empty proxy also keeps
    // libcurl from taking one from the environment.
    const std::string proxy(text::TrimBlanks(request.proxy));
    curl_easy_setopt(handle, CURLOPT_PROXY,
                     proxy.empty() || IsHttpsUrl(target) ? "" : proxy.c_str());
}

// The worker's side: checks the address, performs the exchange, hands the
// reply over and keeps the response's cookies.
void PerformExchange(Exchange& exchange) {
    const std::string_view url = TrimAddress(exchange.request.url);
    if (HoldsControlCharacter(url)) return HandOver(exchange, {{}, {}, Failure::kBadAddress});
    // Addresses that no request could serve fail here, before any
    // connection is tried.
    switch (CheckWebAddress(url)) {
        case AddressCheck::kWeb:
            break;
        case AddressCheck::kNotWeb:
            return HandOver(exchange, {{}, {}, Failure::kNotWebAddress});
        case AddressCheck::kUnparsable:
            return HandOver(exchange, {{}, {}, Failure::kUnparsableAddress});
    }

    const HeaderLines requestLines = RequestLines(url);
    std::unique_ptr<CURL, CurlDeleter> handleOwner(curl_easy_init());
    if (handleOwner == nullptr) return HandOver(exchange, {{}, {}, Failure::kOther});
    Transfer transfer;
    transfer.done = &exchange.done;
    transfer.cancelled = &exchange.cancelled;
    transfer.maxBody = exchange.request.maxBodyBytes;
    transfer.stream = exchange.request.stream;
    transfer.streamLock = &exchange.lock;
    transfer.abandoned = &exchange.abandoned;
    ConfigureHandle(handleOwner.get(), RequestTarget(url), requestLines.get(), exchange.request,
                    transfer);
    const CURLcode code = curl_easy_perform(handleOwner.get());
    // After redirects, the address that gave the final response: the base
    // of the page's relative links.
    std::string finalUrl;
    char* effective = nullptr;
    if (transfer.requests > 1 &&
        curl_easy_getinfo(handleOwner.get(), CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
        effective != nullptr) {
        finalUrl = effective;
    }
    handleOwner.reset();
    transfer.handle = nullptr;

    const Failure failure = FailureOf(code, transfer);
    HandOver(exchange, {transfer.headers, std::move(transfer.body), failure, std::move(finalUrl)});
    transfer.body = std::string();
    // The tool stores the final response's cookies once more itself, under
    // the host that sent that response (libcurl's engine has stored every
    // response's cookies under its own host already).
    detail::StoreSetCookieLines(transfer.headers, transfer.responseHost);
    if (transfer.anySetCookie) detail::CommitCookies();
}

// The exchange, with running out of memory anywhere in it (the reply, the
// header block) made its failure rather than the end of the process.
void RunWorker(Exchange& exchange) {
    try {
        PerformExchange(exchange);
    } catch (const std::bad_alloc&) {
        HandOver(exchange, {{}, {}, Failure::kOutOfMemory});
    }
}

}  // namespace

text::ByteBlock HttpRequest(std::string_view url, const HttpRequestOptions& options,
                            std::string* responseHeaders, Failure* failure, std::string* finalUrl) {
    // The address and the proxy are texts: each ends at its first zero byte.
    auto exchange = std::make_shared<Exchange>(
        Request{std::string(text::UpToFirstZero(url)), options.maxBodyBytes,
                options.certificateAuthorityFile, std::string(text::UpToFirstZero(options.proxy)),
                options.stream});
    const int seconds =
        options.timeoutSeconds != 0 ? options.timeoutSeconds : kDefaultTimeoutSeconds;
    // The cookie file is read here, on the caller's thread, before any
    // worker runs.
    detail::SharedCookies();

    std::thread worker;
    try {
        worker = std::thread([exchange] {
            RunWorker(*exchange);
            exchange->done.Signal();
        });
    } catch (const std::system_error&) {
        if (responseHeaders != nullptr) responseHeaders->clear();
        if (failure != nullptr) *failure = Failure::kNoThread;
        return {};
    }

    const bool ended =
        options.wait.Wait(exchange->done, std::chrono::seconds(seconds < 0 ? 0 : seconds));
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(exchange->lock);
        if (ended) {
            reply = std::move(exchange->reply);
        } else {
            // Given up: the worker hands nothing more over and stops at its
            // next progress report, releasing what it holds.
            exchange->abandoned = true;
            exchange->cancelled = true;
            reply.failure = Failure::kTimedOut;
        }
    }
    if (ended) {
        worker.join();
    } else {
        worker.detach();
    }
    if (responseHeaders != nullptr) *responseHeaders = std::move(reply.headers);
    if (failure != nullptr) *failure = reply.failure;
    if (finalUrl != nullptr) *finalUrl = std::move(reply.finalUrl);
    return std::move(reply.body);
}

}  // namespace qoril::web
