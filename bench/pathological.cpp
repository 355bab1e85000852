/*
 * Holds the fixed table of pathological shapes and assembles pages from them. PathologicalPages
 * builds the table on its first call and hands out the same vector after that. BuildPage turns one
 * entry into a page of about the requested size. Each entry has a name, a prefix written once, a
 * unit that is repeated, and a suffix written last.
 */
#include "pathological.h"

namespace qoril::bench {

const std::vector<PathologicalPage>& PathologicalPages() {
    // The UTF-16 unit is built with an explicit length of 4, because its NUL bytes would end a
    // plain literal at the first one.
    static const std::vector<PathologicalPage> pages = {
        // The charset search: head sections, meta tags, the declaration.
        {"head_repeated", "", "<head>", ""},
        {"head_repeated_upper", "", "<HEAD>", ""},
        {"head_repeated_mixed_case", "", "<HeAd>", ""},
        {"head_repeated_end_last", "", "<head>", "</head>"},
        {"head_end_behind_lead_byte", "<head>", "\x81</head>", ""},
        {"head_then_brackets", "<head>", "<", ""},
        {"head_end_repeated", "", "</head>", ""},
        {"head_sections", "", "<head>x</head>", ""},
        {"meta_gt_in_double_byte", "<head>", "<meta \x81>", ""},
        {"meta_without_gt", "<head>", "<meta ", ""},
        {"meta_without_gt_end_last", "<head>", "<meta ", "</head>"},
        {"meta_charset_almost", "<head>", "<meta charset=utf-", ""},
        {"meta_one_long_tag", "<head><meta ", "charset=utf\",", ">"},
        {"lead_byte_runs", "<head>", "\x81\x81\x81<meta \x81\x81>", ""},
        {"utf8_declared_malformed", "<head><meta charset=utf-8>", "\xE4\xB8\xFF", ""},
        {"utf8_mark_truncated", "\xEF\xBB\xBF", "\xE4\xB8", ""},
        {"utf16_mark", "\xFF\xFE", std::string("<\0h\0", 4), ""},
        // The converter: every rule's start without its end, and dense runs
        // of what each rule looks at.
        {"head_repeated_end_last_mixed_case", "", "<HeAd>", "</head>"},
        {"script_open", "", "<script", ""},
        {"script_tag", "", "<script>", ""},
        {"script_tag_end_last", "", "<SCRIPT x>", "</script>"},
        {"head_inside_script", "", "<scr<head></head>ipt>", ""},
        {"lt", "", "<", ""},
        {"gt", "", ">", ""},
        {"empty_tags", "", "<>", ""},
        {"open_tags", "", "<a", ""},
        {"short_tags", "", "<b>", ""},
        {"br_open", "", "<br", ""},
        {"br", "", "<br>", ""},
        {"br_in_open_tag", "<a ", "<br/>", ""},
        {"paragraph_ends", "", "</p>", ""},
        {"paragraph_ends_in_tag", "<x ", "</P>", ""},
        {"amp", "", "&", ""},
        {"entities", "", "&amp;laquo;&lt;&#160;", ""},
        {"spaces", "", " ", ""},
        {"line_feeds", "", "\n", ""},
        {"space_runs_with_breaks", "", " \t\r\n&nbsp;", ""},
        {"breaks_between_words", "", "x \n", ""},
        {"lead_bytes", "", "\xD6\xD0", ""},
    };
    return pages;
}

std::string BuildPage(const PathologicalPage& shape, std::size_t size) {
    std::string page;
    // The loop stops once page plus suffix reaches size, so the final length stays below size plus
    // one unit when the prefix is shorter than size, and this reserve covers it.
    page.reserve(size + shape.unit.size() + shape.suffix.size());
    page = shape.prefix;
    // Whole units can overshoot size: prefix "", unit "<head>" and suffix "</head>" at size 20
    // give 18 bytes of units and 25 bytes in all. A prefix already as long as size gets no units.
    while (page.size() + shape.suffix.size() < size)
        page += shape.unit;
    page += shape.suffix;
    return page;
}

}  // namespace qoril::bench
