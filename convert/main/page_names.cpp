// What the class, id, role and itemprop names of an element say of it.
#include <string>

#include "convert/main/page_words.h"
#include "convert/main/word_patterns.h"

namespace qoril::convert::main_text {

using namespace words;

namespace {

// The groups of names an element's class and id words are looked up in.
enum NameGroup : unsigned {
    // Each group is its own bit, so that one Match over all of an element's names gives back, as a
    // single mask, every group that any name hit, and SignalOfNames can then rank them.
    kGutterNames = 1u << 0,
    kChromeNames = 1u << 1,
    kMostlyChromeNames = 1u << 2,
    kMainNames = 1u << 3,
    kBodyNames = 1u << 4,
    kCaptionNames = 1u << 5,
    kMaybeChromeNames = 1u << 6,
    kPostNames = 1u << 7,
    kPosterNames = 1u << 8,
};

// Built once, on the first call, into a static. The bool given to add is stored with each name of
// that call and decides how NamePatterns matches it; some names are listed under both values, such
// as "advert" for kChromeNames and "header" for kMaybeChromeNames.
const NamePatterns& Patterns() {
    static const NamePatterns patterns = [] {
        std::vector<NamePattern> list;
        auto add = [&list](unsigned group, bool word,
                           std::initializer_list<std::string_view> names) {
            for (std::string_view name : names)
                list.push_back({name, group, word});
        };
        // Line numbers beside code, but not the code block that has them
        // ("line-numbers-mode", Prism's "line-numbers" on the pre).
        add(kGutterNames, false,
            {"gutter", "line-numbers-wrapper", "line-numbers-rows", "linenodiv", "header-anchor",
             "headerlink", "anchor-link", "heading-anchor", "anchorjs", "copy-button", "copybutton",
             "copy-code", "btn-copy", "code-toolbar"});
        add(kGutterNames, true, {"line-number", "linenumber", "lineno", "linenos", "line-no"});
        add(kChromeNames, false,
            {"comment",      "disqus",     "footer",    "breadcrumb", "related",      "recommend",
             "newsletter",   "subscri",    "advert",    "sponsor",    "outbrain",     "taboola",
             "pagination",   "popup",      "modal",     "cookie",     "signup",       "sign-up",
             "login",        "author-bio", "authorbio", "author-box", "about-author", "avatar",
             "skyscraper",   "shoutbox",   "gdpr",      "consent",    "more-stories", "read-more",
             "readmore",     "also-read",  "recirc",    "taglist",    "tag-list",     "post-tags",
             "article-tags", "copyright",  "jump-link", "skip-link",  "print-only"});
        add(kChromeNames, true,
            {"nav", "ad", "ads", "adv", "advert", "adsbygoogle", "pager", "tj", "gg", "bottem",
             "sign", "footnav", "rss", "reply", "replies", "respond", "signature", "sig",
             "userinfo"});
        // Names that are the site's parts on most pages but wrap the
        // article on some ("theiaStickySidebar", "elementor-widget").
        add(kMostlyChromeNames, false,
            {"sidebar",  "side-bar",   "social",   "share",     "sharing", "menu",
             "toolbar",  "widget",     "promo",    "trending",  "popular", "masthead",
             "navbar",   "navigation", "carousel", "slideshow", "gallery", "slider",
             "lightbox", "bottom-bar", "topbar",   "top-bar"});
        add(kMostlyChromeNames, true,
            {"cta", "latest", "banner", "hidden", "hide", "print", "skip", "foot", "bottom",
             "aside", "follow", "dise"});
        add(kMainNames, false,
            {"article", "content", "entry", "post-body", "postbody", "post-content", "story",
             "chapter", "main", "blog-post", "hentry", "prose", "rich-text", "markdown", "booktext",
             "book-text", "text", "body", "readcontent"});
        add(kMainNames, true, {"post", "nr", "nr1", "txt", "txtnav"});
        // Names that say "the article's body" outweigh any other.
        add(kBodyNames, false,
            {"article-body", "articlebody", "article__body", "article_body", "post-body",
             "entry-content", "story-body", "article-content", "articlecontent", "post-content",
             "chapter-content", "chaptercontent", "article-text", "articletext", "story-content"});
        add(kCaptionNames, false, {"caption", "credit"});
        // Post and poster names set the marks handed back through SignalOfNames; post names never
        // change the signal it returns.
        add(kPostNames, true,
            {"post", "message", "floor", "postbit", "postcontainer", "reply", "topic-post"});
        add(kPostNames, false, {"post_", "post-", "postbit", "pid"});
        add(kPosterNames, false,
            {"profile", "avatar", "poster", "userinfo", "user-info", "username", "user-name",
             "postauthor", "post-author", "user-details", "userdetails", "authorinfo"});
        add(kPosterNames, true, {"pls", "author", "user"});
        add(kMaybeChromeNames, true,
            {"header", "head",  "meta",  "byline",   "author",    "date",     "time",
             "source", "tools", "tool",  "bar",      "top",       "extra",    "more",
             "links",  "link",  "title", "dateline", "timestamp", "bookname", "profile"});
        add(kMaybeChromeNames, false,
            {"header", "byline", "metadata", "post-meta", "entry-meta", "article-meta", "timestamp",
             "dateline", "con_top"});
        NamePatterns built;
        for (const NamePattern& p : list)
            built.Add(p);
        return built;
    }();
    return patterns;
}

}  // namespace

// Itemprop is checked first, then role, and either can end the call before the class and id are
// read, leaving marks at zero. Only a role among the listed ones outranks every class name; any
// other role counts alone only when the element has no class and no id, and is ignored otherwise.
NameSignal SignalOfNames(std::string_view classes, std::string_view id, std::string_view role,
                         std::string_view itemprop, unsigned* marks) {
    if (marks != nullptr) *marks = 0;
    if (!itemprop.empty()) {
        const Lowered prop(itemprop);
        if (ContainsAny(prop.View(), {"articlebody", "articletext", "reviewbody"}))
            return NameSignal::kArticleBody;
    }
    if (!role.empty()) {
        const Lowered r(role);
        if (HasWord(r.View(), {"navigation", "banner", "contentinfo", "complementary", "search",
                               "menu", "menubar", "dialog", "alert"}))
            return NameSignal::kSiteChrome;
        if (classes.empty() && id.empty())
            return r.View() == "main" || r.View() == "article" ? NameSignal::kMain
                                                               : NameSignal::kNone;
    }
    // The class words, lower case, but for those that say how a page is
    // laid out ("has-sidebar", "no-comments", "l-col"): they say nothing of
    // the element that carries them. Then the id.
    char buffer[512];
    std::size_t used = 0;
    // Each word goes in lower case with a space after it, so the buffer holds the names as one
    // space-separated string; once its 512 bytes are filled the rest is cut off, and the last word
    // may lack its space.
    auto put = [&](std::string_view word) {
        for (char c : word) {
            if (used == sizeof buffer) return;
            buffer[used++] = Lower(c);
        }
        if (used < sizeof buffer) buffer[used++] = ' ';
    };
    // Class words are split on the HTML white-space characters. The prefix test runs on the
    // lowered word and drops it whole; "layout" has no dash, so "layouts" and "layout-main" go
    // too. For classes "Entry-Content has-sidebar" and id "Main" the buffer ends as "entry-content
    // main ".
    for (std::size_t i = 0; i < classes.size();) {
        auto space = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        };
        while (i < classes.size() && space(classes[i]))
            ++i;
        std::size_t end = i;
        while (end < classes.size() && !space(classes[end]))
            ++end;
        const Lowered word(classes.substr(i, end - i));
        if (!StartsWithAny(word.View(), {"has-", "has_", "with-", "no-", "is-", "show-", "layout",
                                         "l-", "u-", "js-"}))
            put(word.View());
        i = end;
    }
    // The id goes in whole, without splitting or the prefix test.
    put(id);
    const unsigned found = Patterns().Match({buffer, used});
    // The marks come from the whole mask before the signal is chosen, so a post name marks an
    // element even when a chrome name decides its signal.
    if (marks != nullptr)
        *marks =
            ((found & kPostNames) ? kPostMark : 0u) | ((found & kPosterNames) ? kPosterMark : 0u);
    // The order of these tests is the ranking: a gutter name beats all, a body name beats chrome
    // names, and a plain main name loses to chrome, mostly-chrome and caption names. A mask
    // holding kBodyNames and kChromeNames gives kMain; one holding kMainNames and kChromeNames
    // gives kSiteChrome.
    if (found & kGutterNames) return NameSignal::kGutter;
    if (found & kBodyNames) return NameSignal::kMain;
    if (found & kChromeNames) return NameSignal::kSiteChrome;
    if (found & kMostlyChromeNames) return NameSignal::kMostlySiteChrome;
    if (found & kCaptionNames) return NameSignal::kCaption;
    if (found & kMainNames) return NameSignal::kMain;
    // A poster's box (name, rank, posts, joined) is the site's when short.
    if (found & (kMaybeChromeNames | kPosterNames)) return NameSignal::kMaybeSiteChrome;
    return NameSignal::kNone;
}

// Lowered and stripped of spaces, tabs, CR and LF first, so "Visibility : Hidden" holds the text
// searched for; a form feed is not stripped.
bool HidesByStyle(std::string_view style) {
    const Lowered s(style);
    std::string compact;
    for (char c : s.View())
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
    return ContainsAny(compact, {"display:none", "visibility:hidden"});
}

}  // namespace qoril::convert::main_text
