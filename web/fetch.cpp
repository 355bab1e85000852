#include "fetch.h"

#include "content_decoder.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace qoril::web {

namespace {

// A whole body through a ContentDecoder of one coding.
text::ByteBlock DecodeWhole(std::string_view data, const char* coding, bool* cut, bool* bad,
                            std::size_t maxBytes) {
    text::ByteBlock result;
    // Room for a usual ratio at once; more grows geometrically.
    result.reserve(
        std::min<std::size_t>(maxBytes, std::max<std::size_t>(data.size() * 4, 1 << 16)));
    ContentDecoder decoder({coding}, maxBytes, [&](std::string_view bytes) {
        result.append(bytes);
        return true;
    });
    decoder.Feed(data);
    decoder.Finish();
    if (cut != nullptr) *cut = decoder.Cut();
    if (bad != nullptr) *bad = decoder.Bad();
    return result;
}

}  // namespace

text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut, bool* bad, std::size_t maxBytes) {
    return DecodeWhole(gzipData, "gzip", cut, bad, maxBytes);
}

text::ByteBlock InflateBytes(std::string_view deflateData, bool* cut, bool* bad,
                             std::size_t maxBytes) {
    return DecodeWhole(deflateData, "deflate", cut, bad, maxBytes);
}

namespace {

// A field name, in any case and with blanks and tabs anywhere, as old
// servers and hand-written replies spell it.
bool IsContentEncodingName(std::string_view name) {
    std::string bare;
    for (const char c : name) {
        if (c != ' ' && c != '\t') bare += c;
    }
    return text::EqualsIgnoreAsciiCase(bare, "Content-Encoding");
}

}  // namespace

std::vector<std::string> ContentCodings(std::string_view headers) {
    // The value of every Content-Encoding field after the status line, as
    // one comma list; a line that starts with a blank continues the field
    // before it.
    std::string list;
    bool inField = false;
    std::size_t start = headers.find('\n');
    while (start != std::string_view::npos && start + 1 < headers.size()) {
        ++start;
        std::size_t end = headers.find('\n', start);
        std::string_view line =
            headers.substr(start, end == std::string_view::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end;
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
            if (inField) (list += ' ') += line;
            continue;
        }
        const std::size_t colon = line.find(':');
        inField = colon != std::string_view::npos && IsContentEncodingName(line.substr(0, colon));
        if (inField) (list += ',') += line.substr(colon + 1);
    }
    std::vector<std::string> codings;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        std::size_t comma = list.find(',', pos);
        if (comma == std::string::npos) comma = list.size();
        std::string_view member = std::string_view(list).substr(pos, comma - pos);
        while (!member.empty() && (member.front() == ' ' || member.front() == '\t'))
            member.remove_prefix(1);
        while (!member.empty() && (member.back() == ' ' || member.back() == '\t'))
            member.remove_suffix(1);
        if (!member.empty() && !text::EqualsIgnoreAsciiCase(member, "identity")) {
            codings.push_back(text::ToLowerAscii(member));
        }
        pos = comma + 1;
    }
    return codings;
}

int StatusOf(std::string_view headers) {
    // "HTTP/" version, one or more spaces, three digits.
    if (headers.substr(0, 5) != "HTTP/") return 0;
    std::size_t pos = headers.find(' ');
    if (pos == std::string_view::npos) return 0;
    while (pos < headers.size() && headers[pos] == ' ')
        ++pos;
    int status = 0;
    for (int i = 0; i < 3; ++i, ++pos) {
        if (pos >= headers.size() || headers[pos] < '0' || headers[pos] > '9') return 0;
        status = status * 10 + (headers[pos] - '0');
    }
    return status;
}

std::string ReasonPhraseOf(std::string_view headers) {
    if (StatusOf(headers) == 0) return {};
    // Past "HTTP/x", its blanks and the three digits, up to the line's end.
    std::size_t pos = headers.find(' ');
    while (pos < headers.size() && headers[pos] == ' ')
        ++pos;
    pos += 3;
    std::size_t end = headers.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view phrase = headers.substr(pos, end - pos);
    while (!phrase.empty() && (phrase.front() == ' ' || phrase.front() == '\t'))
        phrase.remove_prefix(1);
    while (!phrase.empty() && (phrase.back() == ' ' || phrase.back() == '\t'))
        phrase.remove_suffix(1);
    return std::string(phrase);
}

const char* StandardReasonPhrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Content";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 511:
            return "Network Authentication Required";
        default:
            return "";
    }
}

std::string ReasonOf(std::string_view headers) {
    std::string phrase = ReasonPhraseOf(headers);
    if (phrase.empty()) phrase = StandardReasonPhrase(StatusOf(headers));
    return phrase;
}

namespace {

bool IsGzipCoding(std::string_view coding) {
    return coding == "gzip" || coding == "x-gzip";
}

// Whether a body in `codings` can be decoded: gzip and deflate only, at
// most kMaxContentCodings of them.
bool SupportedCodings(const std::vector<std::string>& codings) {
    return codings.size() <= kMaxContentCodings &&
           std::all_of(codings.begin(), codings.end(), [](const std::string& coding) {
               return IsGzipCoding(coding) || coding == "deflate";
           });
}

// Undoes the codings the response names, last applied first. Any coding
// other than gzip and deflate, or more than kMaxContentCodings of them,
// leaves nothing of the body: its bytes are no text. A layer that fails
// still hands on what it decoded before the fault.
Failure UndoContentCodings(std::string_view headers, text::ByteBlock& body, std::size_t maxBytes) {
    const std::vector<std::string> codings = ContentCodings(headers);
    if (codings.empty()) return Failure::kNone;
    if (!SupportedCodings(codings)) {
        text::ByteBlock().swap(body);
        return Failure::kUnsupportedCoding;
    }
    text::ByteBlock decoded;
    ContentDecoder decoder(codings, maxBytes, [&](std::string_view bytes) {
        decoded.append(bytes);
        return true;
    });
    decoder.Feed(body);
    decoder.Finish();
    body.swap(decoded);
    if (decoder.Cut()) return Failure::kBodyCut;
    if (decoder.Bad()) return Failure::kBadGzip;
    return Failure::kNone;
}

// A body handed to a BodyReceiver as it arrives, its codings undone on the
// way. Runs on the exchange's worker thread.
class ReceiverStream : public BodyStream {
  public:
    ReceiverStream(BodyReceiver& receiver, std::size_t maxBytes)
        : receiver_(receiver), maxBytes_(maxBytes) {}

    Start Begin(std::string_view headers) override {
        // An error page is no text: the exchange ends at its header, unless
        // the receiver wants what it holds.
        if (StatusOf(headers) >= 400 && !receiver_.TakesErrorPages()) {
            stopped_ = Failure::kHttpError;
            return Start::kStop;
        }
        const std::vector<std::string> codings = ContentCodings(headers);
        if (!SupportedCodings(codings)) {
            stopped_ = Failure::kUnsupportedCoding;
            return Start::kStop;
        }
        decoder_ = std::make_unique<ContentDecoder>(
            codings, maxBytes_, [this](std::string_view bytes) { return receiver_.Take(bytes); });
        if (!receiver_.Begin(ContentTypeOf(headers))) {
            stopped_ = Failure::kOther;
            return Start::kStop;
        }
        return Start::kStream;
    }

    bool Take(std::string_view bytes) override {
        if (decoder_->Feed(bytes)) return true;
        stopped_ = decoder_->Cut()   ? Failure::kBodyCut
                   : decoder_->Bad() ? Failure::kBadGzip
                                     : Failure::kOther;
        return false;
    }

    // After the exchange: why the stream stopped it, or what the end of
    // the body shows (a coded body cut short). A final response that
    // succeeded without a body (204, Content-Length: 0) still begins a
    // text, an empty one: it must replace what an earlier attempt at the
    // page gave the receiver.
    Failure Finish(bool complete, std::string_view headers) {
        if (stopped_ != Failure::kNone || !complete) return stopped_;
        if (!decoder_) {
            if (headers.empty() || StatusOf(headers) >= 400) return Failure::kNone;
            return receiver_.Begin(ContentTypeOf(headers)) ? Failure::kNone : Failure::kOther;
        }
        decoder_->Finish();
        return decoder_->Bad() ? Failure::kBadGzip : Failure::kNone;
    }

  private:
    BodyReceiver& receiver_;
    std::size_t maxBytes_;
    std::unique_ptr<ContentDecoder> decoder_;
    Failure stopped_ = Failure::kNone;
};

}  // namespace

namespace {

// The trimmed value of the first field named `name` (any case), or
// nothing.
std::optional<std::string_view> FieldValue(std::string_view headers, std::string_view name) {
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) end = headers.size();
        const std::string_view line = headers.substr(start, end - start);
        start = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos ||
            !text::EqualsIgnoreAsciiCase(line.substr(0, colon), name)) {
            continue;
        }
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.remove_suffix(1);
        }
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::string ContentTypeOf(std::string_view headers) {
    return std::string(FieldValue(headers, "content-type").value_or(std::string_view()));
}

int RetryAfterSeconds(std::string_view headers, std::time_t now) {
    const std::optional<std::string_view> value = FieldValue(headers, "retry-after");
    if (!value || value->empty()) return -1;
    if (std::all_of(value->begin(), value->end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Delta seconds; a huge number is as good as "very long".
        long long seconds = 0;
        for (const char c : *value) {
            seconds = seconds * 10 + (c - '0');
            if (seconds > INT_MAX) return INT_MAX;
        }
        return static_cast<int>(seconds);
    }
    // An HTTP date: libcurl reads all three forms HTTP allows.
    const std::time_t when = curl_getdate(std::string(*value).c_str(), nullptr);
    if (when == -1) return -1;
    if (when <= now) return 0;
    const std::time_t wait = when - now;
    return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

Failure FetchUrlInto(std::string_view url, const FetchOptions& options, BodyReceiver& receiver,
                     FetchInfo* info) {
    ReceiverStream stream(receiver, options.maxBodyBytes);
    FetchOptions streaming = options;
    streaming.stream = &stream;
    std::string headers;
    std::string finalUrl;
    Failure why = Failure::kNone;
    try {
        HttpRequest(url, streaming, &headers, &why, &finalUrl);
    } catch (const std::bad_alloc&) {
        why = Failure::kOutOfMemory;
    }
    const int status = StatusOf(headers);
    // The stream's own reason first (it stopped the exchange), then the
    // transfer's, then the status, then the end of the coded body.
    const Failure stopped = stream.Finish(why == Failure::kNone, headers);
    if (stopped != Failure::kNone && (why == Failure::kNone || why == Failure::kOther)) {
        why = stopped;
    }
    if (why == Failure::kNone && status >= 400) why = Failure::kHttpError;
    if (info != nullptr) {
        *info = {status, RetryAfterSeconds(headers, std::time(nullptr)), std::move(finalUrl),
                 ReasonOf(headers)};
    }
    return why;
}

text::ByteBlock FetchUrl(std::string_view url, const FetchOptions& options, Failure* failure,
                         int* httpStatus, std::string* contentType, FetchInfo* info) {
    std::string headers;
    std::string finalUrl;
    Failure why = Failure::kNone;
    text::ByteBlock body = HttpRequest(url, options, &headers, &why, &finalUrl);
    const int status = StatusOf(headers);
    // The first fault found names the failure: the transfer's own, then the
    // status, then the decoding. The bytes stay whatever came.
    if (why == Failure::kNone && status >= 400) why = Failure::kHttpError;
    try {
        const Failure decoding = UndoContentCodings(headers, body, options.maxBodyBytes);
        if (why == Failure::kNone) why = decoding;
    } catch (const std::bad_alloc&) {
        text::ByteBlock().swap(body);
        why = Failure::kOutOfMemory;
    }
    if (failure != nullptr) *failure = why;
    if (httpStatus != nullptr) *httpStatus = status;
    if (contentType != nullptr) *contentType = ContentTypeOf(headers);
    if (info != nullptr) {
        *info = {status, RetryAfterSeconds(headers, std::time(nullptr)), std::move(finalUrl),
                 ReasonOf(headers)};
    }
    return body;
}

}  // namespace qoril::web
