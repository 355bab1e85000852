// Which files the window takes as HTML pages: the types its open-file
// dialog offers, and the pages a folder dropped on the window holds.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qoril::app {

// The open-file dialog's filter ("HTML文件"), in the order it shows them.
inline constexpr std::array<std::string_view, 9> kHtmlFilePatterns = {
    "*.html", "*.htm", "*.shtml", "*.shtm", "*.xhtml", "*.xht", "*.php", "*.asp", "*.aspx"};

// True when `name` (a file name, no folder) ends in one of the filter's
// extensions, letters in any case as the dialog matches them.
bool IsHtmlFileName(std::string_view name);

// The native paths of the HTML files directly inside `folder` (a native
// path): files, or links to files, whose names IsHtmlFileName takes;
// neither hidden ones (a name that starts with ".") nor those of
// subfolders, as the dialog shows the folder. In no particular order;
// none when the folder cannot be read.
std::vector<std::string> HtmlFilesIn(const std::string& folder);

}  // namespace qoril::app
