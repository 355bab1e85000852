#include "http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "cookie_store.h"
#include "url.h"

namespace qoril::web {

// ---------------------------------------------------------------------------
// Waiting for a worker

struct WorkerDone::State {
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool signalled = false;
    std::function<void()> callback;
    std::atomic<std::chrono::steady_clock::rep> lastActivity{
        std::chrono::steady_clock::now().time_since_epoch().count()};
};

WorkerDone::WorkerDone() : state_(std::make_unique<State>()) {}
WorkerDone::~WorkerDone() = default;

void WorkerDone::Signal() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->signalled = true;
    state_->ended.notify_all();
    // Called under the lock, so that ClearCallback can promise the callback
    // is not running once it returns.
    if (state_->callback) state_->callback();
    state_->callback = nullptr;
}

bool WorkerDone::IsSignalled() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->signalled;
}

bool WorkerDone::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->ended.wait_for(lock, limit, [this] { return state_->signalled; });
}

void WorkerDone::NoteActivity() {
    state_->lastActivity.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                               std::memory_order_relaxed);
}

std::chrono::steady_clock::time_point WorkerDone::LastActivity() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(state_->lastActivity.load(std::memory_order_relaxed)));
}

void WorkerDone::OnSignal(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->signalled) {
        callback();
        return;
    }
    state_->callback = std::move(callback);
}

void WorkerDone::ClearCallback() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->callback = nullptr;
}

bool BlockingWait::Wait(WorkerDone& done, std::chrono::seconds quietSpell) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The spell runs from the start of the wait or the last byte from
        // the server, whichever came later.
        const auto end = std::max(start, done.LastActivity()) + quietSpell;
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return done.IsSignalled();
        if (done.WaitFor(std::chrono::ceil<std::chrono::milliseconds>(end - now))) return true;
    }
}

namespace {

BlockingWait gBlockingWait;
std::atomic<WorkerWait*> gDefaultWait{&gBlockingWait};
// Never destroyed, like the cookie store: a worker given up at a time-out
// may still read it while the process ends.
struct CaSetting {
    std::mutex lock;
    std::string file;
};
CaSetting& Ca() {
    static CaSetting* const setting = new CaSetting;
    return *setting;
}

// ---------------------------------------------------------------------------
// The exchange shared by the caller and its worker

struct Exchange {
    ExchangeRecord record;
    WorkerDone done;
    // Guards the record once the worker runs: the worker writes its reply,
    // and the caller gives the worker up, under this lock.
    std::mutex lock;
    bool abandoned = false;              // under `lock`
    std::atomic<bool> cancelled{false};  // read by the progress callback
    Failure failure = Failure::kNone;    // written before `done`
    std::size_t maxBody = kMaxBodyBytes;
};

struct RequestTexts {
    std::string url, method, proxy, userName, password, extraHeaders, postData;
};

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

// Appends `line` unless `test` already occurs in the header text (any
// case), as the request's default lines are added.
void AddUnlessPresent(std::string& headers, std::string_view test, std::string_view line) {
    if (text::FindIgnoreCase(headers, test) == text::npos) headers += line;
}

curl_slist* HeaderList(std::string_view headers) {
    curl_slist* list = nullptr;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) end = headers.size();
        std::string line(headers.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) list = curl_slist_append(list, line.c_str());
        start = end + 1;
    }
    return list;
}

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

struct Transfer {
    Exchange* exchange = nullptr;  // null when run without a caller (tests)
    CURL* handle = nullptr;
    std::size_t maxBody = kMaxBodyBytes;
    std::string body;
    std::string headers;        // the header block of the latest response
    std::string responseHost;   // the host that sent the latest response
    bool anySetCookie = false;  // some response of the exchange set cookies
    bool bodyCut = false;
    bool bodyStarted = false;
    bool outOfMemory = false;  // the body could not grow: the transfer stopped
    int requests = 0;          // requests sent, one per address followed
    int responses = 0;         // status lines received, one per response
};

void NoteActivity(const Transfer& transfer) {
    if (transfer.exchange != nullptr) transfer.exchange->done.NoteActivity();
}

// Room for the whole body at once when the response says its length (up to
// the limit), so that a large body is never copied while it grows, and a
// little more, so that the reply record can be built around it in place.
void ReserveBody(Transfer& transfer) {
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length <= 0) return;
    constexpr std::size_t kRecordRoom = 64 * 1024;
    const std::size_t wanted =
        std::min(static_cast<std::size_t>(length), transfer.maxBody) + kRecordRoom;
    try {
        transfer.body.reserve(wanted);
    } catch (const std::bad_alloc&) {
        // The body grows piece by piece instead.
    }
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    NoteActivity(*transfer);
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
    NoteActivity(transfer);
    // Each response (a redirect, a 100 Continue, the final one) starts with
    // its status line; only the last block is kept, with the host it came
    // from.
    if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
        ++transfer.responses;
        transfer.headers.clear();
        transfer.responseHost = HostOfCurrentRequest(transfer.handle);
        transfer.bodyStarted = false;
    }
    if (line == "\r\n" || line == "\n") return line.size();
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
    ++static_cast<Transfer*>(user)->requests;
    return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* transfer = static_cast<Transfer*>(user);
    return transfer->exchange != nullptr && transfer->exchange->cancelled.load() ? 1 : 0;
}

Failure FailureOf(CURLcode code, const Transfer& transfer) {
    if (transfer.outOfMemory) return Failure::kOutOfMemory;
    if (transfer.bodyCut) return Failure::kBodyCut;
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
        case CURLE_OUT_OF_MEMORY:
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

void EndWithoutReply(Exchange* exchange, Failure failure) {
    if (exchange != nullptr) exchange->failure = failure;
}

// Reads the request record and empties the stream; false when the record
// holds no request (or the caller has already given the worker up).
bool TakeRequest(ExchangeRecord& record, Exchange* exchange, RequestTexts& request) {
    std::unique_lock<std::mutex> lock;
    if (exchange != nullptr) {
        lock = std::unique_lock<std::mutex>(exchange->lock);
        if (exchange->abandoned) return false;
    }
    record.Rewind();
    if (record.ReadText() != kRequestMarker) return false;
    request.url = record.ReadText();
    request.method = record.ReadText();
    request.proxy = record.ReadText();
    request.userName = record.ReadText();
    request.password = record.ReadText();
    request.extraHeaders = record.ReadText();
    request.postData = record.ReadText();
    record.Clear();
    return true;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void PerformExchange(ExchangeRecord& record, Exchange* exchange, std::size_t maxBody) {
    RequestTexts request;
    if (!TakeRequest(record, exchange, request)) return;

    const std::string_view url = TrimAddress(request.url);
    if (HoldsControlCharacter(url)) return EndWithoutReply(exchange, Failure::kBadAddress);
    // Addresses that no request could serve fail here, before any
    // connection is tried.
    switch (CheckWebAddress(url)) {
        case AddressCheck::kWeb:
            break;
        case AddressCheck::kNotWeb:
            return EndWithoutReply(exchange, Failure::kNotWebAddress);
        case AddressCheck::kUnparsable:
            return EndWithoutReply(exchange, Failure::kUnparsableAddress);
    }
    const std::string verb = text::ToUpperAscii(request.method);
    const bool isPost = verb == "POST";
    if (!verb.empty() && verb != "GET" && !isPost) {
        return EndWithoutReply(exchange, Failure::kBadMethod);
    }

    const std::string host = GetUrlHost(url, false);
    const int port = GetUrlPort(url);
    const bool https = IsHttpsUrl(url);
    const std::string target = std::string(https ? "https://" : "http://") + host + ":" +
                               std::to_string(port == 0 ? DefaultPort(url) : port) +
                               EscapePath(GetUrlPath(url));

    std::string headers = request.extraHeaders;
    AddUnlessPresent(headers, "Accept: ", kDefaultAccept);
    AddUnlessPresent(headers, "Referer: ", "Referer: " + std::string(url) + "\r\n");
    AddUnlessPresent(headers, "Accept-Language: ", "Accept-Language: zh-cn\r\n");
    if (isPost && !request.postData.empty()) {
        AddUnlessPresent(headers,
                         "Content-Type: ", "Content-Type: application/x-www-form-urlencoded\r\n");
        headers += "Content-Length: " + std::to_string(request.postData.size()) + "\r\n";
    }

    std::unique_ptr<CURL, CurlDeleter> handleOwner(curl_easy_init());
    CURL* const handle = handleOwner.get();
    if (handle == nullptr) return EndWithoutReply(exchange, Failure::kOther);
    curl_slist* headerList = HeaderList(headers);
    // libcurl adds none of its own: no Expect, and for a POST without data
    // neither a Content-Type nor a Content-Length line.
    headerList = curl_slist_append(headerList, "Expect:");
    if (isPost && request.postData.empty()) {
        headerList = curl_slist_append(headerList, "Content-Type:");
        headerList = curl_slist_append(headerList, "Content-Length:");
    }
    const std::unique_ptr<curl_slist, CurlDeleter> headerListOwner(headerList);

    Transfer transfer;
    transfer.exchange = exchange;
    transfer.handle = handle;
    transfer.maxBody = maxBody;
    curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SHARE, detail::SharedCookies());
    curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // the engine on, no file
    // The body comes as the server sent it: FetchUrl undoes its content
    // codings itself (no CURLOPT_ACCEPT_ENCODING, no decoding by libcurl).
    curl_easy_setopt(handle, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, OnRequestSent);
    curl_easy_setopt(handle, CURLOPT_PREREQDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    std::string caFile;
    {
        std::lock_guard<std::mutex> lock(Ca().lock);
        caFile = Ca().file;
    }
    if (!caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
    // The method is sent as given ("get" stays "get").
    if (!request.method.empty() && request.method != "GET" && request.method != "POST") {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (isPost) {
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.postData.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.postData.size()));
    }
    // An HTTP proxy serves http addresses only; an empty proxy also keeps
    // libcurl from taking one from the environment.
    const std::string proxy(text::TrimBlanks(request.proxy));
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.empty() || https ? "" : proxy.c_str());
    if (!text::IsBlankText(request.userName) || !text::IsBlankText(request.password)) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
        if (!text::IsBlankText(request.userName)) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, request.userName.c_str());
        }
        if (!text::IsBlankText(request.password)) {
            curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.c_str());
        }
    }

    const CURLcode code = curl_easy_perform(handle);
    handleOwner.reset();
    transfer.handle = nullptr;
    const Failure failure = FailureOf(code, transfer);

    // The reply: written only while the caller still waits for it.
    {
        std::unique_lock<std::mutex> lock;
        if (exchange != nullptr) lock = std::unique_lock<std::mutex>(exchange->lock);
        if (exchange == nullptr || !exchange->abandoned) {
            record.Clear();
            record.WriteText(kReplyMarker);
            record.WriteText(transfer.headers);
            record.WriteBlock(std::move(transfer.body));
            if (exchange != nullptr) exchange->failure = failure;
        }
    }
    transfer.body = std::string();
    // The tool stores the final response's cookies once more itself, under
    // the host that sent that response (libcurl's engine has stored every
    // response's cookies under its own host already).
    detail::StoreSetCookieLines(transfer.headers, transfer.responseHost);
    if (transfer.anySetCookie) detail::CommitCookies();
}

// The exchange, with running out of memory anywhere in it (the reply
// record, the header block) made its failure rather than the end of the
// process.
void RunWorker(ExchangeRecord& record, Exchange* exchange, std::size_t maxBody) {
    try {
        PerformExchange(record, exchange, maxBody);
    } catch (const std::bad_alloc&) {
        std::unique_lock<std::mutex> lock;
        if (exchange != nullptr) lock = std::unique_lock<std::mutex>(exchange->lock);
        if (exchange == nullptr || !exchange->abandoned) record.Clear();
        EndWithoutReply(exchange, Failure::kOutOfMemory);
    }
}

}  // namespace

const char* DescribeFailure(Failure failure) {
    switch (failure) {
        case Failure::kNone:
            return "no failure";
        case Failure::kBadAddress:
            return "the address holds a control character";
        case Failure::kBadMethod:
            return "unsupported request method";
        case Failure::kCannotConnect:
            return "could not connect";
        case Failure::kTimedOut:
            return "timed out";
        case Failure::kTooManyRedirects:
            return "too many redirects";
        case Failure::kBadRedirect:
            return "redirected to an unsupported protocol or a malformed address";
        case Failure::kTls:
            return "TLS error";
        case Failure::kConnectionBroken:
            return "connection broken";
        case Failure::kBodyCut:
            return "body cut at the size limit";
        case Failure::kNoThread:
            return "could not start a worker thread";
        case Failure::kHttpError:
            return "the server answered with an error status";
        case Failure::kBadGzip:
            return "the compressed body could not be decoded";
        case Failure::kOutOfMemory:
            return "out of memory";
        case Failure::kUnsupportedCoding:
            return "unsupported content coding";
        case Failure::kNotWebAddress:
            return "not a web address";
        case Failure::kUnparsableAddress:
            return "the address cannot be parsed";
        case Failure::kNotHttp:
            return "the reply is not HTTP";
        case Failure::kOther:
            break;
    }
    return "request failed";
}

void SetDefaultWait(WorkerWait* wait) {
    gDefaultWait.store(wait != nullptr ? wait : &gBlockingWait);
}

WorkerWait& DefaultWait() {
    return *gDefaultWait.load();
}

void SetCertificateAuthorityFile(std::string path) {
    std::lock_guard<std::mutex> lock(Ca().lock);
    Ca().file = std::move(path);
}

void HttpWorker(ExchangeRecord& record) {
    detail::SharedCookies();
    RunWorker(record, nullptr, kMaxBodyBytes);
}

text::ByteBlock HttpRequest(std::string_view url, const HttpRequestOptions& options,
                            std::string* responseHeaders, Failure* failure) {
    auto exchange = std::make_shared<Exchange>();
    exchange->maxBody = options.maxBodyBytes;
    ExchangeRecord& record = exchange->record;
    record.WriteText(kRequestMarker);
    record.WriteText(url);
    record.WriteText(options.method);
    record.WriteText(options.proxy);
    record.WriteText(options.userName);
    record.WriteText(options.password);
    record.WriteText(options.extraHeaders);
    record.WriteText(options.postData);
    const int seconds =
        options.timeoutSeconds != 0 ? options.timeoutSeconds : kDefaultTimeoutSeconds;
    // The cookie file is read here, on the caller's thread, before any
    // worker runs.
    detail::SharedCookies();

    std::thread worker;
    try {
        worker = std::thread([exchange] {
            RunWorker(exchange->record, exchange.get(), exchange->maxBody);
            exchange->done.Signal();
        });
    } catch (const std::system_error&) {
        if (responseHeaders != nullptr) responseHeaders->clear();
        if (failure != nullptr) *failure = Failure::kNoThread;
        return {};
    }

    WorkerWait& wait = options.wait != nullptr ? *options.wait : DefaultWait();
    const bool ended = wait.Wait(exchange->done, std::chrono::seconds(seconds < 0 ? 0 : seconds));
    if (ended) {
        worker.join();
    } else {
        // Given up: the worker writes nothing more into the record and stops
        // at its next progress report, releasing what it holds.
        std::lock_guard<std::mutex> lock(exchange->lock);
        exchange->abandoned = true;
        exchange->cancelled = true;
        worker.detach();
    }

    Failure why = ended ? exchange->failure : Failure::kTimedOut;
    std::string headers;
    text::ByteBlock body;
    try {
        record.Rewind();
        const std::string marker = record.ReadText();
        headers = record.ReadText();
        body = record.TakeBlock();
        if (marker != kReplyMarker || !ended) {
            body.clear();
            if (why == Failure::kNone) why = Failure::kOther;
        }
    } catch (const std::bad_alloc&) {
        headers.clear();
        text::ByteBlock().swap(body);
        why = Failure::kOutOfMemory;
    }
    record.Clear();
    if (responseHeaders != nullptr) *responseHeaders = std::move(headers);
    if (failure != nullptr) *failure = why;
    return body;
}

}  // namespace qoril::web
