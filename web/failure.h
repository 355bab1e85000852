// Why a web exchange or fetch gave no body, or a shortened one, and a short
// English text for each reason. Needs no network library: the fronts word
// the failures of fetches that ran elsewhere (in a loaded module, on a
// worker thread).
#pragma once

namespace qoril::web {

enum class Failure {
    kNone,
    kBadAddress,        // the address holds a control character
    kCannotConnect,     // host not found, connection refused, ...
    kTimedOut,          // the quiet spell passed
    kTooManyRedirects,  // more than kMaxRedirects redirects
    kBadRedirect,       // a redirect to a protocol other than http or https
    kTls,               // TLS handshake or certificate failure
    kConnectionBroken,  // the connection ended before the whole body came
    kBodyCut,           // the body reached its size limit and was cut
    kNoThread,          // the worker thread could not be started
    kOther,
    kHttpError,          // the final response's status was 400 or more
    kBadGzip,            // a gzip or deflate body that could not be decoded, or cut short
    kOutOfMemory,        // memory ran out while the body was received or decoded
    kUnsupportedCoding,  // a content coding other than gzip and deflate, or too many
    kNotWebAddress,      // a scheme other than http and https (mailto:, ftp:, ...)
    kUnparsableAddress,  // no host, a blank in the host, a port that is no port
    kNotHttp,            // the server's reply did not start with an HTTP status line
    kHeadersTooLarge,    // a header line or the header block passed libcurl's limit
};

// A short English text naming the failure, for messages.
const char* DescribeFailure(Failure failure);

}  // namespace qoril::web
