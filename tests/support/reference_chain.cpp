/*
 * Applies the thirteen Boost.Regex rules in a fixed order, each to the whole output of the one
 * before. ReferenceConvert cuts its input at the first zero byte, runs the chain on separate
 * 100000-byte pieces and joins the results.
 */
#include "reference_chain.h"

#include <boost/regex.hpp>
#include <cstring>

namespace qoril::testing {

namespace {

// `\s` is the six ASCII white-space characters; `[\s\S]` any byte.
#define WS "[ \\t\\n\\v\\f\\r]"
#define ANY "[\\s\\S]"

struct Rule {
    boost::regex pattern;
    const char* replacement;
};

// Compiled once, on the first call. Order matters: the br and closing-p rules add line breaks
// before the tag rule removes every tag, and entities such as &lt; are decoded only after that, so
// they cannot form new tags.
const Rule* Rules() {
    using boost::regex;
    const auto ci = regex::perl | regex::icase;
    const auto cs = regex::perl;
    static const Rule rules[] = {
        {regex("<head>" ANY "*?</head>", ci), ""},
        {regex("<script[^>]*?>" ANY "*?</script>", ci), ""},
        {regex("<br/?>", ci), "\r\n"},
        {regex("(</p>)", ci), "$1\r\n"},
        {regex("<[^>]+>", cs), ""},
        {regex("&(nbsp|#160);", cs), " "},
        {regex(WS "*\\r?\\n" WS "*", cs), "\r\n\r\n"},
        {regex("&(lt|#60);", cs), "<"},
        {regex("&(gt|#62);", cs), ">"},
        {regex("&(quot|#34);", cs), "\""},
        {regex("&(amp|#38);", cs), "&"},
        {regex("&laquo;", cs), "?"},
        {regex("&raquo;", cs), "?"},
    };
    return rules;
}

}  // namespace

std::string ReferenceChain(std::string_view slice) {
    std::string text(slice);
    const Rule* rules = Rules();
    for (int i = 0; i < 13; ++i) {
        // Literal '$' and '\' in a replacement would need escaping; none of
        // the chain's replacements has one besides "$1".
        text = boost::regex_replace(text, rules[i].pattern, rules[i].replacement,
                                    boost::match_default | boost::format_perl);
    }
    return text;
}

std::string ReferenceConvert(std::string_view html) {
    const void* zero = std::memchr(html.data(), 0, html.size());
    if (zero)
        html =
            html.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - html.data()));
    std::string out;
    // Pieces are cut at fixed offsets, so a tag that crosses a boundary is treated as two separate
    // pieces of text.
    for (std::size_t offset = 0; offset < html.size(); offset += 100000) {
        out += ReferenceChain(html.substr(offset, 100000));
    }
    return out;
}

}  // namespace qoril::testing
