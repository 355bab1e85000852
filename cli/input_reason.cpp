/*
 * Chooses the reason given for an input that gave no text: a missing file whose argument reads as
 * an address without its scheme gets a hint, and any other fault gets SourceReason's wording.
 */
#include "input_reason.h"

#include <cerrno>

#include "language.h"
#include "reasons.h"
#include "typed_address.h"

namespace qoril::cli {

std::string InputReason(const Input& input, const sources::SourceFault& fault) {
    // ENOTDIR counts as missing too: an argument such as "example.com/a" fails that way when a
    // file named example.com exists.
    const bool missing = fault.kind == sources::SourceFault::kCannotRead &&
                         (fault.error == ENOENT || fault.error == ENOTDIR);
    if (missing && !input.source.IsWeb() && LooksLikeAddress(input.source.location)) {
        return Tr("no such file; to fetch it as a web page, add http:// or use --web");
    }
    return SourceReason(fault);
}

}  // namespace qoril::cli
