// Arguments typed as web addresses without their scheme, which the
// command line reads as files and, when no such file exists, answers with
// a hint to add http://.
#pragma once

#include <string_view>

namespace qoril::cli {

// Whether an argument reads as a web address typed without "http://": a
// host (a name with a top-level domain of letters, an IPv4 address, or
// localhost), then a port, a path, a query or nothing more; a bare name
// only when it starts with "www.". "example.com/a", "127.0.0.1:8765/x",
// "localhost:8080" and "www.example.com" do; "page.html",
// "notes/page.html", "C:/x" and "http://a/b" do not.
bool LooksLikeAddress(std::string_view argument);

}  // namespace qoril::cli
