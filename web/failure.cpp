/*
 * Maps each Failure to a fixed English text for messages. Every text goes through N_ so the
 * command line's catalogue can find it, and the returned pointer is a string literal that the
 * caller never frees.
 */
#include "failure.h"

// Marks a text for the command line's message catalogue, which translates
// these where the window's reasons have no words of their own; the
// function itself always answers in English.
#define N_(text) text

namespace qoril::web {

// Every enumerator except kOther has its own case, so only kOther and any value outside the
// enumeration reach the generic text at the end.
const char* DescribeFailure(Failure failure) {
    switch (failure) {
        // kNone has a text too, so a result can be described without testing it first.
        case Failure::kNone:
            return N_("no failure");
        case Failure::kBadAddress:
            return N_("the address holds a control character");
        case Failure::kCannotConnect:
            return N_("could not connect");
        case Failure::kTimedOut:
            return N_("timed out");
        case Failure::kTooManyRedirects:
            return N_("too many redirects");
        case Failure::kBadRedirect:
            return N_("redirected to an unsupported protocol or a malformed address");
        case Failure::kTls:
            return N_("TLS error");
        case Failure::kConnectionBroken:
            return N_("connection broken");
        case Failure::kBodyCut:
            return N_("body cut at the size limit");
        case Failure::kNoThread:
            return N_("could not start a worker thread");
        case Failure::kHttpError:
            return N_("the server answered with an error status");
        case Failure::kBadGzip:
            return N_("the compressed body could not be decoded");
        case Failure::kOutOfMemory:
            return N_("out of memory");
        case Failure::kUnsupportedCoding:
            return N_("unsupported content coding");
        case Failure::kNotWebAddress:
            return N_("not a web address");
        case Failure::kUnparsableAddress:
            return N_("the address cannot be parsed");
        case Failure::kNotHttp:
            return N_("the reply is not HTTP");
        case Failure::kHeadersTooLarge:
            return N_("the server's response headers are too large");
        // kOther has no reason of its own and shares the fallback text.
        case Failure::kOther:
            break;
    }
    return N_("request failed");
}

}  // namespace qoril::web
