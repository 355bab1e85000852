// The weight of text and the short texts that are a site's.
#include <string>

#include "convert/main/page_words.h"
#include "convert/main/word_patterns.h"

namespace qoril::convert::main_text {

using namespace words;

// Visible characters and sentence stops are added to the weight: an ASCII byte above space is one
// character, each lead byte of 0xC0 or more adds two, so "ab中" weighs 4. Continuation bytes count
// only through the switch, which matches the three bytes ending at each.
void Weigh(std::string_view utf8, TextWeight& weight) {
    // The last three bytes, across calls, so that a character cut between
    // two pieces weighs as a whole one.
    std::uint32_t recent = weight.recent;
    std::uint32_t chars = 0;
    std::uint32_t stops = 0;
    for (const char byte : utf8) {
        const auto c = static_cast<unsigned char>(byte);
        // Masked to 24 bits, so the window always holds the last three bytes.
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
            // A full-width stop keeps its weight of two and also counts as a stop.
            case 0xEFBC8C:
            case 0xE38082:
            case 0xEFBC9B:
            case 0xEFBC81:
            case 0xEFBC9F:
            case 0xE38081:
                ++stops;
                break;
            // These cases take back the two added at the lead byte: U+00A0 arrives as 0xC2 then
            // 0xA0, gaining 2 and then losing 2, so this white space weighs nothing.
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

// The phrases are all in one group, built once; true when Match finds any of them in the text
// trimmed and lowered, which is why the English phrases are listed in lower case.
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

// Three tests in turn: the lowered, trimmed line opens with one of the labels, holds one of a
// shorter list anywhere, or is a date or time alone.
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
    // Only digits, spaces, separators and the date characters may appear, with at least one
    // separator or date character, under 40 bytes in all: "12:30" passes, "2024" has no separator,
    // and "12 apples" fails at its first letter.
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

// Four shapes count as a chapter name: one of the fixed opening words; 第 with a number and a unit
// character; an English word followed by a number; or a short leading number with a mark after it.
bool IsChapterName(std::string_view text) {
    const Lowered lowered(TrimSpace(text));
    std::string_view t = lowered.View();
    if (StartsWithAny(t, {"序章", "楔子", "引子", "尾声", "番外", "后记", "序言", "前言",
                          "prologue", "epilogue"}))
        return true;
    // The number may mix ASCII digits and the Chinese numerals, each counted in digits: "第12章" and
    // "第十二回" pass, while "第章" fails because no numeral comes before the unit.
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
    // The first word that matches ends the test, with the spaces after it skipped; what follows
    // must start with a digit or one of the listed letters or words, so "part iv" passes and "part
    // of it" does not.
    for (std::string_view word : {"chapter", "ch.", "part", "episode", "vol."}) {
        if (t.substr(0, word.size()) == word) {
            t.remove_prefix(word.size());
            while (!t.empty() && t[0] == ' ')
                t.remove_prefix(1);
            return !t.empty() && ((t[0] >= '0' && t[0] <= '9') ||
                                  StartsWithAny(t, {"i", "v", "x", "one", "two", "three"}));
        }
    }
    // A bare leading number of one to four digits needs '.', a space, 、 or ： after it and at least
    // one byte more: "12. Title" passes, "2024" and "12345 x" do not.
    std::size_t digits = 0;
    while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9')
        ++digits;
    return digits > 0 && digits < 5 && t.size() > digits + 1 &&
           (t[digits] == '.' || t[digits] == ' ' || StartsWithAny(t.substr(digits), {"、", "："}));
}

// A plain substring test, without trimming or lowering.
bool IsLatestChaptersHeading(std::string_view text) {
    return ContainsAny(text, {"最新章节", "最近更新", "最新更新"});
}

// Copies well-formed UTF-8 and puts U+FFFD in place of each bad sequence. The first byte gives the
// length; C0, C1, F5 to FF and stray continuation bytes get length 0, so each is replaced alone.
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
            // The second byte's range is narrowed here to refuse overlong forms (E0, F0),
            // surrogates (ED) and code points above U+10FFFF (F4); later bytes take the plain 80
            // to BF range.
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
