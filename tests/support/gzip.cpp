/*
 * Packs test data with zlib in one pass: Pack sizes its output with deflateBound, finishes in a
 * single deflate call and trims to total_out, while Gzip and Deflate choose only the wrapper
 * through the window bits.
 */
#include "gzip.h"

#include <zlib.h>

namespace qoril::testing {

namespace {

std::string Pack(const std::string& data, int level, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::string Gzip(const std::string& data, int level) {
    // 16 + MAX_WBITS: the gzip wrapper rather than zlib's own.
    return Pack(data, level, 16 + MAX_WBITS);
}

std::string Deflate(const std::string& data, bool zlibWrapper) {
    // MAX_WBITS gives zlib's header and checksum; the negative value gives bare deflate data with
    // no wrapper.
    return Pack(data, 6, zlibWrapper ? MAX_WBITS : -MAX_WBITS);
}

}  // namespace qoril::testing
