#include "fetch.h"

#include <zlib.h>

#include <algorithm>

namespace qoril::web {

text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut, bool* bad, std::size_t maxBytes) {
    if (cut != nullptr) *cut = false;
    if (bad != nullptr) *bad = !gzipData.empty();
    text::ByteBlock result;
    z_stream stream{};
    // 16 + MAX_WBITS: the gzip wrapper, with its header and CRC checked.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return result;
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
            if (rest >= 2 && static_cast<unsigned char>(gzipData[gzipData.size() - rest]) == 0x1F &&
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

text::ByteBlock FetchUrl(std::string_view url, Failure* failure, int timeoutSeconds,
                         int* httpStatus) {
    FetchOptions options;
    options.timeoutSeconds = timeoutSeconds;
    return FetchUrl(url, options, failure, httpStatus);
}

text::ByteBlock FetchUrl(std::string_view url, const FetchOptions& fetchOptions, Failure* failure,
                         int* httpStatus) {
    HttpRequestOptions options;
    options.timeoutSeconds = fetchOptions.timeoutSeconds;
    options.wait = fetchOptions.wait;
    options.maxBodyBytes = fetchOptions.maxBodyBytes;
    std::string headers;
    Failure why = Failure::kNone;
    text::ByteBlock body = HttpRequest(url, options, &headers, &why);
    const int status = StatusOf(headers);
    // The first fault found names the failure: the transfer's own, then the
    // status, then the decoding. The bytes stay whatever came.
    if (why == Failure::kNone && status >= 400) why = Failure::kHttpError;
    if (text::FindIgnoreCase(text::RemoveBlanks(headers), "Content-Encoding:gzip") != text::npos) {
        bool cut = false;
        bool bad = false;
        body = GunzipBytes(body, &cut, &bad, fetchOptions.maxBodyBytes);
        if (cut && why == Failure::kNone) why = Failure::kBodyCut;
        if (bad && why == Failure::kNone) why = Failure::kBadGzip;
    }
    if (failure != nullptr) *failure = why;
    if (httpStatus != nullptr) *httpStatus = status;
    return body;
}

}  // namespace qoril::web
