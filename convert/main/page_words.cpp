#include "convert/main/page_words.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qoril::convert::main_text {

namespace {

constexpr char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// `text` in ASCII lower case, its first bytes.
struct Lowered {
    explicit Lowered(std::string_view text) {
        size = text.size() < bytes.size() ? text.size() : bytes.size();
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = Lower(text[i]);
    }
    std::string_view View() const { return {bytes.data(), size}; }
    std::array<char, 256> bytes;
    std::size_t size;
};

bool ContainsAny(std::string_view text, std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts)
        if (text.find(part) != std::string_view::npos) return true;
    return false;
}

// Whether one of the words of `names` (split at anything but a letter or a
// digit) is one of `words`.
bool HasWord(std::string_view names, std::initializer_list<std::string_view> words) {
    std::size_t i = 0;
    while (i < names.size()) {
        while (i < names.size() &&
               !((names[i] >= 'a' && names[i] <= 'z') || (names[i] >= '0' && names[i] <= '9')))
            ++i;
        std::size_t end = i;
        while (end < names.size() && ((names[end] >= 'a' && names[end] <= 'z') ||
                                      (names[end] >= '0' && names[end] <= '9')))
            ++end;
        const std::string_view word = names.substr(i, end - i);
        for (std::string_view w : words)
            if (word == w) return true;
        i = end;
    }
    return false;
}

std::string_view TrimSpace(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    // U+3000 and U+00A0, which sites indent with.
    for (bool again = true; again;) {
        again = false;
        for (std::string_view s :
             {std::string_view("\xE3\x80\x80"), std::string_view("\xC2\xA0")}) {
            if (text.substr(0, s.size()) == s) {
                text.remove_prefix(s.size());
                again = true;
            }
        }
        while (!text.empty() && space(text.front())) {
            text.remove_prefix(1);
            again = true;
        }
    }
    return text;
}

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> starts) {
    for (std::string_view s : starts)
        if (text.substr(0, s.size()) == s) return true;
    return false;
}

}  // namespace

namespace {

// The groups of names an element's class and id words are looked up in.
enum NameGroup : unsigned {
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

struct NamePattern {
    std::string_view text;
    unsigned group;
    bool word;  // matches a whole word (between characters not letters or digits) only
};

// Whether `names` holds `pattern` at `at` (room checked): short patterns
// compared byte by byte cost less than a call.
inline bool SameBytes(std::string_view names, std::size_t at, std::string_view pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k)
        if (names[at + k] != pattern[k]) return false;
    return true;
}

constexpr bool IsWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Every name pattern, found in one pass over the names: at each place only
// the patterns that begin with its letter are compared.
class NamePatterns {
  public:
    // Every pattern has two bytes at least; they pick its bucket.
    void Add(const NamePattern& p) { byStart_[Bucket(p.text[0], p.text[1])].push_back(p); }
    unsigned Match(std::string_view names) const {
        unsigned found = 0;
        const std::size_t n = names.size();
        for (std::size_t i = 0; i + 1 < n; ++i) {
            for (const NamePattern& p : byStart_[Bucket(names[i], names[i + 1])]) {
                if ((found & p.group) || p.text.size() > n - i || !SameBytes(names, i, p.text))
                    continue;
                if (p.word && ((i > 0 && IsWordByte(names[i - 1])) ||
                               (i + p.text.size() < n && IsWordByte(names[i + p.text.size()]))))
                    continue;
                found |= p.group;
            }
        }
        return found;
    }

  private:
    static std::size_t Bucket(char a, char b) {
        return (static_cast<unsigned char>(a) * 31u + static_cast<unsigned char>(b)) % 1021u;
    }
    std::vector<NamePattern> byStart_[1021];
};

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
    auto put = [&](std::string_view word) {
        for (char c : word) {
            if (used == sizeof buffer) return;
            buffer[used++] = Lower(c);
        }
        if (used < sizeof buffer) buffer[used++] = ' ';
    };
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
    put(id);
    const unsigned found = Patterns().Match({buffer, used});
    if (marks != nullptr)
        *marks =
            ((found & kPostNames) ? kPostMark : 0u) | ((found & kPosterNames) ? kPosterMark : 0u);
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

bool HidesByStyle(std::string_view style) {
    const Lowered s(style);
    std::string compact;
    for (char c : s.View())
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') compact += c;
    return ContainsAny(compact, {"display:none", "visibility:hidden"});
}

void Weigh(std::string_view utf8, TextWeight& weight) {
    // The last three bytes, across calls, so that a character cut between
    // two pieces weighs as a whole one.
    std::uint32_t recent = weight.recent;
    std::uint32_t chars = 0;
    std::uint32_t stops = 0;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        recent = ((recent << 8) | c) & 0xFFFFFF;
        if (c < 0x80) {
            chars += c > ' ';
            stops += c == ',' || c == '.' || c == ';' || c == '!' || c == '?';
            continue;
        }
        if (c >= 0xC0) {
            chars += 2;
            continue;
        }
        // The last byte of "，" "。" "；" "！" "？" "、", and of U+00A0 and
        // U+3000, which are white space here.
        switch (recent) {
            case 0xEFBC8C:
            case 0xE38082:
            case 0xEFBC9B:
            case 0xEFBC81:
            case 0xEFBC9F:
            case 0xE38081:
                ++stops;
                break;
            case 0xE38080:
                chars -= 2;
                break;
            default:
                if ((recent & 0xFFFF) == 0xC2A0) chars -= 2;
                break;
        }
    }
    weight.recent = recent;
    weight.chars += chars;
    weight.stops += stops;
}

bool IsNotice(std::string_view text) {
    static const NamePatterns notices = [] {
        NamePatterns built;
        for (std::string_view notice : {"本章未完",
                                        "点击下一页",
                                        "请记住本",
                                        "本站域名",
                                        "最新网址",
                                        "记住网址",
                                        "加入书签",
                                        "章节错误",
                                        "点此举报",
                                        "一秒记住",
                                        "手机阅读",
                                        "手机用户请",
                                        "投推荐票",
                                        "请收藏",
                                        "推荐本书",
                                        "求收藏",
                                        "求推荐",
                                        "收藏本站",
                                        "本站地址",
                                        "免费阅读",
                                        "无弹窗",
                                        "广告",
                                        "版权所有",
                                        "当前位置",
                                        "您的位置",
                                        "您现在的位置",
                                        "所在位置",
                                        "最后更新",
                                        "最新章节：",
                                        "最新章节:",
                                        "更新时间：",
                                        "advertisement",
                                        "story continues below",
                                        "continue reading",
                                        "skip advertisement",
                                        "click here to",
                                        "sign up for",
                                        "share this",
                                        "read more:",
                                        "copyright",
                                        "©",
                                        "all rights reserved"})
            built.Add({notice, 1, false});
        return built;
    }();
    const Lowered t(TrimSpace(text));
    return notices.Match(t.View()) != 0;
}

bool IsMetaLine(std::string_view text) {
    const Lowered lowered(TrimSpace(text));
    const std::string_view t = lowered.View();
    if (t.empty()) return false;
    if (StartsWithAny(t, {"时间：",     "时间:",    "来源：",       "来源:",         "作者：",
                          "作者:",      "责任编辑", "编辑：",       "编辑:",         "发布时间",
                          "发表时间",   "更新时间", "发布日期",     "日期：",        "日期:",
                          "浏览",       "阅读：",   "阅读:",        "阅读次数",      "点击：",
                          "点击:",      "字数：",   "字数:",        "by ",           "posted ",
                          "published ", "updated ", "last updated", "last modified", "posted:",
                          "published:", "updated:", "posted on",    "published on"}))
        return true;
    if (ContainsAny(t, {"来源：", "来源:", "责任编辑", "编辑：", "发表于", "发表时间"}))
        return true;
    // A date or time alone: digits, separators and the characters of a
    // Chinese date, nothing else.
    bool separator = false;
    for (std::size_t i = 0; i < t.size();) {
        const char c = t[i];
        if ((c >= '0' && c <= '9') || c == ' ') {
            ++i;
            continue;
        }
        if (c == '-' || c == '/' || c == ':' || c == '.') {
            separator = true;
            ++i;
            continue;
        }
        bool dateCharacter = false;
        for (std::string_view part : {"年", "月", "日", "时", "分", "秒", "号", "："}) {
            if (t.substr(i, part.size()) == part) {
                i += part.size();
                separator = dateCharacter = true;
                break;
            }
        }
        if (!dateCharacter) return false;
    }
    return separator && t.size() < 40;
}

bool IsChapterName(std::string_view text) {
    const Lowered lowered(TrimSpace(text));
    std::string_view t = lowered.View();
    if (StartsWithAny(t, {"序章", "楔子", "引子", "尾声", "番外", "后记", "序言", "前言",
                          "prologue", "epilogue"}))
        return true;
    if (StartsWithAny(t, {"第"})) {
        t.remove_prefix(std::string_view("第").size());
        std::size_t digits = 0;
        for (;;) {
            if (!t.empty() && t[0] >= '0' && t[0] <= '9') {
                t.remove_prefix(1);
                ++digits;
                continue;
            }
            bool numeral = false;
            for (std::string_view n : {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九",
                                       "十", "百", "千", "万", "两", "〇"}) {
                if (t.substr(0, n.size()) == n) {
                    t.remove_prefix(n.size());
                    numeral = true;
                    ++digits;
                    break;
                }
            }
            if (!numeral) break;
        }
        return digits > 0 &&
               StartsWithAny(t, {"章", "节", "回", "卷", "集", "部", "篇", "话", "幕"});
    }
    for (std::string_view word : {"chapter", "ch.", "part", "episode", "vol."}) {
        if (t.substr(0, word.size()) == word) {
            t.remove_prefix(word.size());
            while (!t.empty() && t[0] == ' ')
                t.remove_prefix(1);
            return !t.empty() && ((t[0] >= '0' && t[0] <= '9') ||
                                  StartsWithAny(t, {"i", "v", "x", "one", "two", "three"}));
        }
    }
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9')
        ++digits;
    return digits > 0 && digits < 5 && t.size() > digits + 1 &&
           (t[digits] == '.' || t[digits] == ' ' || StartsWithAny(t.substr(digits), {"、", "："}));
}

bool IsLatestChaptersHeading(std::string_view text) {
    return ContainsAny(text, {"最新章节", "最近更新", "最新更新"});
}

}  // namespace qoril::convert::main_text

namespace qoril::convert::main_text {

std::string WholeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (b < 0x80) {
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        std::size_t good = length == 0 ? 0 : 1;
        while (good > 0 && good < length && p + good < end && p[good] >= low && p[good] <= high) {
            ++good;
            low = 0x80;
            high = 0xBF;
        }
        if (length > 0 && good == length) {
            out.append(reinterpret_cast<const char*>(p), length);
            p += length;
        } else {
            out += "\xEF\xBF\xBD";
            p += good == 0 ? 1 : good;
        }
    }
    return out;
}

}  // namespace qoril::convert::main_text
