// URI references as RFC 3986 reads them: the scheme of a reference, and a
// reference resolved against a base address into the address it stands for
// (section 5.2, "Transform References", with its removal of dot segments).
//
// The text is taken as it stands: nothing is percent-decoded or normalised,
// letter case is kept, and any byte that is not a delimiter belongs to the
// component it stands in, so ANSI and UTF-8 text pass through unchanged.
// It calls no libcurl function: the command line's program links the web
// library by file and must not load libcurl for a local run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qoril::web {

// The scheme of a reference ("http" of "http://a", "mailto" of "mailto:x"),
// in its own letter case: a letter, then letters, digits, "+", "-" or ".",
// up to the first ":". None when the reference does not start so.
std::optional<std::string_view> SchemeOf(std::string_view reference);

// `reference` resolved against the absolute address `base`; dot segments
// ("." and "..") are removed from the path. The base should have a scheme.
std::string ResolveReference(std::string_view base, std::string_view reference);

}  // namespace qoril::web
