// The charset parameter of an HTTP Content-Type header value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qoril::decode {

// The value of the first "charset" parameter of a Content-Type header value
// such as `text/html; Charset="gbk"`. Parameter names match without regard
// to ASCII case; blanks (space, tab, CR, LF) around names, values and the
// ';' and '=' between them are skipped; a quoted value may hold ';' and
// backslash escapes. Nothing when the media type has no '/' or no charset
// parameter is given.
std::optional<std::string> CharsetParameter(std::string_view contentType);

}  // namespace qoril::decode
