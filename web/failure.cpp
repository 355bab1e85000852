#include "failure.h"

namespace qoril::web {

const char* DescribeFailure(Failure failure) {
    switch (failure) {
        case Failure::kNone:
            return "no failure";
        case Failure::kBadAddress:
            return "the address holds a control character";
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

}  // namespace qoril::web
