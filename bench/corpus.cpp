/*
 * Builds benchmark input from the HTML files under /usr/share/doc, or from one built-in page when
 * none are found. RealPages joins every such file in sorted path order, and Repeat tiles a unit to
 * an exact byte count. EnglishPage and ChinesePage both start from RealPages, so each call walks
 * the directory tree again. ChinesePage also rewrites UTF-8 charset declarations to gbk and swaps
 * letters outside markup for double-byte characters before tiling.
 */
#include "corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace qoril::bench {

namespace {

// Used when the machine ships no HTML documentation at all.
constexpr const char* kFallbackPage = R"(<!DOCTYPE html>
<html><head><meta charset="us-ascii"><title>Fallback page</title>
<style>body { font-family: serif; }</style></head>
<body><h1>Fallback page</h1>
<p>This page stands in for real documentation when none is installed.
It has <b>tags</b>, <a href="x.html">links</a>, entities &amp; &lt;code&gt;
and&nbsp;spaces.<br>
A second line with a <script type="text/javascript">var a = 1 < 2;</script> script.</p>
<ul><li>one</li><li>two</li></ul>
<pre>
    indented   text
</pre>
</body></html>
)";

std::string RealPages() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // Errors end the walk through ec instead of throwing, and directories that cannot be opened
    // are skipped.
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const auto& path = it->path();
        if ((path.extension() == ".html" || path.extension() == ".htm") && it->is_regular_file()) {
            files.push_back(path);
        }
    }
    // Directory order is not fixed, so sorting keeps the page bytes the same from run to run.
    std::sort(files.begin(), files.end());
    std::string pages;
    for (const auto& file : files)
        pages += ReadFileBytes(file.string());
    // The fallback means Repeat always gets a non-empty unit.
    return pages.empty() ? std::string(kFallbackPage) : pages;
}

// Appends whole units until there are at least size bytes, then cuts back: a 10-byte unit and size
// 25 give 30 bytes, trimmed to 25.
std::string Repeat(const std::string& unit, std::size_t size) {
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size)
        out += unit;
    out.resize(size);
    return out;
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Binary mode and a single rdbuf insertion copy the bytes unchanged, with no line-end
    // translation.
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

std::string EnglishPage(std::size_t size) {
    return Repeat(RealPages(), size);
}

std::string ChinesePage(std::size_t size) {
    // 26 frequent characters in GBK, one per letter.
    static const char* const kHanzi[26] = {
        "\xB5\xC4", "\xD2\xBB", "\xCA\xC7", "\xD4\xDA", "\xB2\xBB", "\xC1\xCB", "\xD3\xD0",
        "\xBA\xCD", "\xC8\xCB", "\xD5\xE2", "\xD6\xD0", "\xB4\xF3", "\xCE\xAA", "\xC9\xCF",
        "\xB8\xF6", "\xB9\xFA", "\xCE\xD2", "\xD2\xD4", "\xD2\xAA", "\xCB\xFB", "\xCA\xB1",
        "\xC0\xB4", "\xD3\xC3", "\xC3\xC7", "\xC9\xFA", "\xB5\xBD",
    };
    std::string english = RealPages();
    // The pages declare UTF-8; this one is GBK, and says so.
    for (std::size_t at = 0; (at = english.find("charset=", at)) != std::string::npos;) {
        at += 8;
        // A quoted value moves the compare by one byte, so charset=utf-8 and charset="utf-8" both
        // match; any other spelling is left as it is.
        const std::size_t quote = english[at] == '"' ? 1 : 0;
        if (english.compare(at + quote, 5, "utf-8") == 0 ||
            english.compare(at + quote, 5, "UTF-8") == 0) {
            english.replace(at + quote, 5, "gbk");
        }
    }
    std::string chinese;
    chinese.reserve(english.size() * 2);
    bool inTag = false;
    bool inEntity = false;
    for (char c : english) {
        // '<' is checked before the letter test and '>' is cleared after it, so tag names and
        // attribute text stay ASCII.
        if (c == '<') inTag = true;
        if (c == '&') inEntity = true;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!inTag && !inEntity && letter) {
            // Setting bit 0x20 folds an upper-case ASCII letter to lower case, so 'H' and 'h' both
            // take index 7.
            chinese += kHanzi[(c | 0x20) - 'a'];
        } else {
            chinese += c;
        }
        if (c == '>') inTag = false;
        // An entity ends at ';', or at a space or '<' when it is never closed, so the letters
        // after "&amp;" or a bare "& " are converted again.
        if (c == ';' || c == ' ' || c == '<') inEntity = false;
    }
    return Repeat(chinese, size);
}

}  // namespace qoril::bench
