// What a SOURCE argument names (SourceFromArgument, options.h): a web page
// or a local file, told apart by its scheme, --web, and whether a file of
// that name exists.
#include <sys/stat.h>

#include <algorithm>

#include "language.h"
#include "options.h"
#include "text/ansi_text.h"
#include "typed_address.h"

namespace qoril::cli {

namespace {

// A URI scheme and its colon: a letter, then letters, digits, "+", "-" or
// ".". One letter alone is not taken for a scheme ("C:").
bool StartsWithScheme(const std::string& argument) {
    const std::size_t colon = argument.find(':');
    if (colon == std::string::npos || colon < 2) return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(argument[0])) return false;
    return std::all_of(
        argument.begin() + 1, argument.begin() + static_cast<long>(colon), [&](char c) {
            return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        });
}

}  // namespace

sources::Source SourceFromArgument(const std::string& argument, const Options& options) {
    struct stat info {};
    const bool web =
        argument != "-" && (options.allWeb || text::StartsWithIgnoreCase(argument, "http://") ||
                            text::StartsWithIgnoreCase(argument, "https://") ||
                            (StartsWithScheme(argument) && !LooksLikeAddress(argument) &&
                             ::stat(argument.c_str(), &info) != 0));
    // Addresses are kept in UTF-8; a path names its file by its bytes.
    if (web) return {sources::SourceKind::kWebPage, FromLocaleCharset(argument)};
    return {sources::SourceKind::kLocalFile, argument};
}

}  // namespace qoril::cli
