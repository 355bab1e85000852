/*
 * Decides which names count as HTML pages by their extension, and lists the matching regular files
 * directly inside a folder, skipping names that start with ".".
 */
#include "html_files.h"

#include <filesystem>
#include <system_error>

namespace qoril::app {

bool IsHtmlFileName(std::string_view name) {
    for (std::string_view pattern : kHtmlFilePatterns) {
        // Every pattern starts with "*"; dropping it leaves the extension with its dot.
        const std::string_view extension = pattern.substr(1);  // ".html"
        // A name no longer than the extension, such as ".html" itself, never matches.
        if (name.size() <= extension.size()) continue;
        const std::string_view tail = name.substr(name.size() - extension.size());
        bool same = true;
        for (std::size_t i = 0; i < tail.size() && same; ++i) {
            const char c = tail[i];
            // Only ASCII letters are lowered; the patterns are lower case, so "Page.HTM" matches
            // "*.htm".
            same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == extension[i];
        }
        if (same) return true;
    }
    return false;
}

std::vector<std::string> HtmlFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    // A folder that cannot be opened sets `error`, the loop never runs and the list is empty.
    std::filesystem::directory_iterator entries(folder, error);
    // A file that goes away or cannot be looked at while the folder is
    // read is left out; the rest are still listed.
    for (const std::filesystem::directory_iterator end; !error && entries != end;
         entries.increment(error)) {
        const std::filesystem::path& path = entries->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.' || !IsHtmlFileName(name)) continue;
        std::error_code statError;
        if (entries->is_regular_file(statError)) files.push_back(path.string());
    }
    return files;
}

}  // namespace qoril::app
