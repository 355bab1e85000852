// The main-text style (正文): the readable text of a page's main block or
// blocks only, the article or chapter a reader came for, without the
// site's menus, bars, sidebars, footers, comments and ads around it.
//
// What goes in and what comes out are as for the readable style
// (convert/readable/readable.h): the page decoded to UTF-8 in pieces cut
// anywhere, UTF-8 text with CR LF line breaks, laid out as the readable
// style lays it out. The text opens with the page's title on a line of its
// own (its main heading, else its <title> without the site's name), once.
// When no block stands out, the whole readable text is written: a page
// with visible text never gives an empty main text.
//
// The choice needs the whole page: a first pass, as the pieces come, keeps
// only figures of each block (its text and link text, its names, its place
// in the tree); the page itself waits in a spool (memory first, then an
// unnamed temporary file), and a second pass over it lays out the chosen
// blocks. Memory stays bounded whatever the page.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/ansi_text.h"

namespace qoril::convert {

struct MainTextOptions {
    // Keep the targets of the links inside the main block (MainLinks).
    bool collectLinks = false;
};

class MainTextConverter {
  public:
    explicit MainTextConverter(text::TextSink sink, MainTextOptions options = {});
    ~MainTextConverter();
    MainTextConverter(const MainTextConverter&) = delete;
    MainTextConverter& operator=(const MainTextConverter&) = delete;

    void Feed(std::string_view utf8Piece);
    // Ends the page: chooses the main block and writes its text. Call once,
    // after the last Feed.
    void Finish();

    // After Finish: the title the text opens with (UTF-8, white space
    // collapsed), empty when the page has none.
    const std::string& Title() const;
    // After Finish, with collectLinks: the href values (references
    // decoded, as written, not resolved) of the links inside the main
    // block, in page order.
    const std::vector<std::string>& MainLinks() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The whole page at once, the text returned.
std::string ConvertHtmlToMainText(std::string_view utf8Html);

// A <title> without the site's part: cut at the separators sites put
// between a page's name and their own ("_", " - ", " | ", " – ", " — ",
// ...), keeping the part that names the page. White space collapsed.
std::string CutSiteName(std::string_view title);

}  // namespace qoril::convert
