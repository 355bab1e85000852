#include "fetch.h"

#include <zlib.h>

#include <algorithm>

namespace qoril::web {

text::ByteBlock GunzipBytes(std::string_view gzipData, bool* cut) {
    if (cut != nullptr) *cut = false;
    text::ByteBlock result;
    z_stream stream{};
    // 16 + MAX_WBITS: the gzip wrapper, with its header and CRC checked.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return result;
    // Input goes in pieces (zlib counts in 32 bits); output is written
    // straight into the result, which grows geometrically.
    constexpr std::size_t kInputPiece = std::size_t{1} << 30;
    std::size_t used = 0;  // input bytes handed to zlib so far
    std::size_t produced = 0;
    result.resize(
        std::min<std::size_t>(kMaxBodyBytes, std::max<std::size_t>(gzipData.size() * 4, 1 << 16)));
    for (;;) {
        if (stream.avail_in == 0 && used < gzipData.size()) {
            const std::size_t piece = std::min(kInputPiece, gzipData.size() - used);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipData.data() + used));
            stream.avail_in = static_cast<uInt>(piece);
            used += piece;
        }
        if (produced == result.size()) {
            if (result.size() >= kMaxBodyBytes) {
                if (cut != nullptr) *cut = true;
                break;
            }
            result.resize(std::min(kMaxBodyBytes, result.size() * 2));
        }
        const std::size_t room = std::min<std::size_t>(result.size() - produced, kInputPiece);
        stream.next_out = reinterpret_cast<Bytef*>(result.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        if (status == Z_STREAM_END) {
            // Another member may follow, as in a file of joined gzip data.
            const std::size_t rest = stream.avail_in + (gzipData.size() - used);
            if (rest >= 2 && static_cast<unsigned char>(gzipData[gzipData.size() - rest]) == 0x1F &&
                static_cast<unsigned char>(gzipData[gzipData.size() - rest + 1]) == 0x8B &&
                inflateReset(&stream) == Z_OK) {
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
    return result;
}

text::ByteBlock FetchUrl(std::string_view url, Failure* failure, int timeoutSeconds,
                         WorkerWait* wait) {
    HttpRequestOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.wait = wait;
    std::string headers;
    Failure why = Failure::kNone;
    text::ByteBlock body = HttpRequest(url, options, &headers, &why);
    if (text::FindIgnoreCase(text::RemoveBlanks(headers), "Content-Encoding:gzip") != text::npos) {
        bool cut = false;
        body = GunzipBytes(body, &cut);
        if (cut && why == Failure::kNone) why = Failure::kBodyCut;
    }
    if (failure != nullptr) *failure = why;
    return body;
}

}  // namespace qoril::web
