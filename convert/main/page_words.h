// What the words of a page say about its parts: the class, id, role and
// itemprop names sites give their menus, sidebars, comments and article
// bodies, and the short texts that are a site's rather than the author's
// (notices, a news page's source and editor lines, a chapter list's
// "latest chapters" heading). All tests are on UTF-8 and ignore ASCII case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qoril::convert::main_text {

enum class NameSignal : std::uint8_t {
    kNone,
    kMain,              // article, content, entry, chapter text ...
    kArticleBody,       // itemprop="articleBody" and the like: the body itself
    kMaybeSiteChrome,   // header, meta, byline, toolbar ...: the site's if short or link-heavy
    kMostlySiteChrome,  // sidebar, share, menu, widget ...: the site's unless it holds much prose
    kSiteChrome,        // comments, sidebars, footers, share bars, ads ...: never the text
    kGutter,
    kCaption,  // an image's caption or credit set outside a figure's caption           // code line
               // numbers and copy buttons
};

// Marks of a forum's posts, beside the signal: a post ("post", "message",
// "floor" ...) and a poster's box inside one ("profile", "avatar" ...).
enum PostMark : unsigned {
    kPostMark = 1u << 0,
    kPosterMark = 1u << 1,
};

// What an element's class, id, role and itemprop values say of it; `marks`,
// when given, gets its PostMark bits.
NameSignal SignalOfNames(std::string_view classes, std::string_view id, std::string_view role,
                         std::string_view itemprop, unsigned* marks = nullptr);

// A style attribute that hides its element (display: none, visibility: hidden).
bool HidesByStyle(std::string_view style);

// How much text a piece holds, as the block choice weighs it: one for an
// ASCII letter, digit or sign, two for any other character (a Chinese
// character says about as much as two or three Latin letters), nothing for
// white space.
struct TextWeight {
    std::uint32_t chars = 0;
    std::uint32_t stops = 0;   // commas and full stops, in any script: prose has them
    std::uint32_t recent = 0;  // the last bytes weighed
};
void Weigh(std::string_view utf8, TextWeight& weight);

// A site's notice set in the text: "本章未完，请点击下一页继续阅读",
// "请记住本站域名", "Advertisement" ... (`text` is short; longer texts are
// the author's).
bool IsNotice(std::string_view text);
// A news page's time, source, author or editor line, or a date alone.
bool IsMetaLine(std::string_view text);
// A chapter's name as a table of contents lists it: "第十二章 夜雨",
// "Chapter 3", "12. The Storm", "序章".
bool IsChapterName(std::string_view text);
// The heading of a book's "latest chapters" box ("最新章节").
bool IsLatestChaptersHeading(std::string_view text);

// `text` as valid UTF-8: each broken or cut sequence one U+FFFD.
std::string WholeUtf8(std::string_view text);

}  // namespace qoril::convert::main_text
