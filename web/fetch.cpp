#include "fetch.h"

#include <curl/curl.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace qoril::web {

namespace {

// Inflates `gzipData` with zlib's `windowBits` (which choose the wrapper:
// gzip, zlib or none). With `joinMembers`, gzip members that follow one
// another are joined. See GunzipBytes for the rest.
text::ByteBlock Inflate(std::string_view gzipData, int windowBits, bool joinMembers, bool* cut,
                        bool* bad, std::size_t maxBytes) {
    if (cut != nullptr) *cut = false;
    if (bad != nullptr) *bad = !gzipData.empty();
    text::ByteBlock result;
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return result;
    // Input goes in pieces (zlib counts in 32 bits); output is written
    // straight into the result, which grows geometrically.
    constexpr std::size_t kInputPiece = std::size_t{1} << 30;
    std::size_t used = 0;  // input bytes handed to zlib so far
    std::size_t produced = 0;
    bool complete = false;  // the last member ended with its CRC and length
    bool wasCut = false;
    result.resize(
        std::min<std::size_t>(maxBytes, std::max<std::size_t>(gzipData.size() * 4, 1 << 16)));
    for (;;) {
        if (stream.avail_in == 0 && used < gzipData.size()) {
            const std::size_t piece = std::min(kInputPiece, gzipData.size() - used);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipData.data() + used));
            stream.avail_in = static_cast<uInt>(piece);
            used += piece;
        }
        if (produced == result.size()) {
            if (result.size() >= maxBytes) {
                wasCut = true;
                break;
            }
            result.resize(std::min(maxBytes, result.size() * 2));
        }
        const std::size_t room = std::min<std::size_t>(result.size() - produced, kInputPiece);
        stream.next_out = reinterpret_cast<Bytef*>(result.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            // Another member may follow, as in a file of joined gzip data.
            // Bytes after the last member that do not start one are ignored,
            // as gunzip does.
            complete = true;
            const std::size_t rest = stream.avail_in + (gzipData.size() - used);
            if (joinMembers && rest >= 2 &&
                static_cast<unsigned char>(gzipData[gzipData.size() - rest]) == 0x1F &&
                static_cast<unsigned char>(gzipData[gzipData.size() - rest + 1]) == 0x8B &&
                inflateReset(&stream) == Z_OK) {
                complete = false;
                continue;
            }
            break;
        }
        // An error, or no progress possible: truncated data ends here, with
        // what it gave.
        if (status != Z_OK && !(status == Z_BUF_ERROR && stream.avail_out == 0)) break;
    }
    inflateEnd(&stream);
    result.resize(produced);
    if (cut != nullptr) *cut = wasCut;
    if (bad != nullptr) *bad = !gzipData.empty() && !complete && !wasCut;
    return result;
}

}  // namespace

text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut, bool* bad, std::size_t maxBytes) {
    // 16 + MAX_WBITS: the gzip wrapper, with its header and CRC checked.
    return Inflate(gzipData, 16 + MAX_WBITS, true, cut, bad, maxBytes);
}

text::ByteBlock InflateBytes(std::string_view deflateData, bool* cut, bool* bad,
                             std::size_t maxBytes) {
    // A zlib header is a method byte of 8 (deflate) and a check that makes
    // the first two bytes a multiple of 31. Without one, the data is taken
    // as bare deflate blocks, as some servers send them and browsers accept.
    const bool zlibWrapped = deflateData.size() >= 2 &&
                             (static_cast<unsigned char>(deflateData[0]) & 0x0F) == 8 &&
                             (static_cast<unsigned char>(deflateData[0]) * 256u +
                              static_cast<unsigned char>(deflateData[1])) %
                                     31u ==
                                 0;
    return Inflate(deflateData, zlibWrapped ? MAX_WBITS : -MAX_WBITS, false, cut, bad, maxBytes);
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

namespace {

bool IsGzipCoding(std::string_view coding) {
    return coding == "gzip" || coding == "x-gzip";
}

// Undoes the codings the response names, last applied first. Any coding
// other than gzip and deflate, or more than kMaxContentCodings of them,
// leaves nothing of the body: its bytes are no text.
Failure UndoContentCodings(std::string_view headers, text::ByteBlock& body, std::size_t maxBytes) {
    const std::vector<std::string> codings = ContentCodings(headers);
    if (codings.empty()) return Failure::kNone;
    const bool supported =
        codings.size() <= kMaxContentCodings &&
        std::all_of(codings.begin(), codings.end(), [](const std::string& coding) {
            return IsGzipCoding(coding) || coding == "deflate";
        });
    if (!supported) {
        text::ByteBlock().swap(body);
        return Failure::kUnsupportedCoding;
    }
    // A layer that fails still hands on what it decoded before the fault.
    Failure failure = Failure::kNone;
    for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
        bool cut = false;
        bool bad = false;
        body = IsGzipCoding(*coding) ? GunzipBytes(body, &cut, &bad, maxBytes)
                                     : InflateBytes(body, &cut, &bad, maxBytes);
        if (cut && failure == Failure::kNone) failure = Failure::kBodyCut;
        if (bad && failure == Failure::kNone) failure = Failure::kBadGzip;
    }
    return failure;
}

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

text::ByteBlock FetchUrl(std::string_view url, const FetchOptions& options, Failure* failure,
                         int* httpStatus, std::string* contentType, FetchInfo* info) {
    std::string headers;
    Failure why = Failure::kNone;
    text::ByteBlock body = HttpRequest(url, options, &headers, &why);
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
    if (info != nullptr) *info = {status, RetryAfterSeconds(headers, std::time(nullptr))};
    return body;
}

}  // namespace qoril::web
