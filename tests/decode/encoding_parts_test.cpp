// The pieces that settle a page's encoding: labels, the Content-Type
// charset parameter, the meta content attribute and the prescan's reach.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "decode/content_type.h"
#include "decode/encoding_label.h"
#include "decode/prescan.h"

namespace qoril::decode {
namespace {

// Maps an absent encoding to "none", so that a miss can sit in the same string column of a case
// table as a found encoding's name.
std::string NameOf(std::optional<Encoding> encoding) {
    return encoding ? std::string(EncodingName(*encoding)) : "none";
}

// Per the cases, surrounding spaces and tabs are stripped and letter case is ignored, but a
// vertical tab, an inner space or extra characters leave no match. Many labels fold into one
// encoding: GB2312, x-gbk and chinese all give GBK, latin1 and US-ASCII give windows-1252, and
// utf-16 gives UTF-16LE.
TEST(EncodingLabelTest, Labels) {
    const std::pair<const char*, const char*> cases[] = {
        {"utf-8", "UTF-8"},
        {" UTF8\t", "UTF-8"},
        {"GB2312", "GBK"},
        {"x-gbk", "GBK"},
        {"chinese", "GBK"},
        {"gb18030", "gb18030"},
        {"big5-hkscs", "Big5"},
        {"Shift_JIS", "Shift_JIS"},
        {"ms932", "Shift_JIS"},
        {"ks_c_5601-1987", "EUC-KR"},
        {"latin1", "windows-1252"},
        {"US-ASCII", "windows-1252"},
        {"iso-8859-9", "windows-1254"},
        {"tis-620", "windows-874"},
        {"utf-16", "UTF-16LE"},
        {"unicodefffe", "UTF-16BE"},
        {"hz-gb-2312", "replacement"},
        {"koi8-ru", "KOI8-U"},
        {"utf-8x", "none"},
        {"", "none"},
        {"utf 8", "none"},
        {"gbk\v", "none"},
    };
    // Names are compared as strings, so a miss and a wrong encoding both show up as a plain
    // mismatch, tagged with the label.
    for (const auto& [label, name] : cases)
        EXPECT_EQ(NameOf(EncodingForLabel(label)), name) << label;
}

// CharsetParameter gives the raw value, not an encoding. The parameter name matches in any case,
// quotes and backslash escapes are removed, the first charset wins, a charset inside another
// parameter's quoted value is skipped, and a header with no media type before the semicolon gives
// nothing.
TEST(ContentTypeTest, CharsetParameter) {
    const std::pair<const char*, const char*> cases[] = {
        {"text/html; charset=utf-8", "utf-8"},
        {"text/html;charset=\"gbk\"", "gbk"},
        {"TEXT/HTML; CharSet=Big5", "Big5"},
        {"text/html ; charset = gbk ;", "gbk"},
        {"text/html; a=\"x;charset=big5\"; charset=gbk", "gbk"},
        {"text/html; charset=\"a\\\"b\"", "a\"b"},
        {"text/html; charset=gbk; charset=big5", "gbk"},
        {"text/html; xcharset=gbk", "none"},
        {"text/html", "none"},
        {"charset=gbk", "none"},
        {"", "none"},
        {"text/html; charset", "none"},
        {"text/html; charset=", ""},
    };
    for (const auto& [header, want] : cases) {
        const auto charset = CharsetParameter(header);
        // value_or keeps two outcomes apart: "none" means there is no charset parameter at all,
        // while the empty string means a charset parameter with an empty value, as in the last
        // case.
        EXPECT_EQ(charset.value_or("none"), want) << header;
    }
}

// EncodingFromMetaContent finds charset even inside a longer word, as in charsetcharset. It skips
// a charset not followed by '=' and goes on to the next one. An unterminated quote, an empty value
// or an unknown label gives no encoding.
TEST(PrescanTest, MetaContentAttribute) {
    const std::pair<const char*, const char*> cases[] = {
        {"text/html; charset=utf-8", "UTF-8"},
        {"text/html;charset = 'big5' x", "Big5"},
        {"charset=\"gbk\"", "GBK"},
        {"CHARSET=gbk;x", "GBK"},
        {"charsetcharset=gbk", "GBK"},
        {"charset x; charset=big5", "Big5"},
        {"charset=\"gbk", "none"},
        {"charset=", "none"},
        {"text/html", "none"},
        {"charset=nonsense", "none"},
    };
    for (const auto& [content, want] : cases)
        EXPECT_EQ(NameOf(EncodingFromMetaContent(content)), want) << content;
}

// PrescanLength is how many leading bytes the prescan reads. "<head></head>" plus 3000 spaces
// gives 1024, the floor. "<head>" plus 3000 spaces stops at 3006, where </HEAD> or <BODY> starts,
// or where the page ends. 70000 spaces before </head> is capped at 65536.
TEST(PrescanTest, Reach) {
    const std::string pad(3000, ' ');
    const std::string longPad(70000, ' ');
    EXPECT_EQ(PrescanLength(""), 0u);
    EXPECT_EQ(PrescanLength("<head></head>" + pad), 1024u);
    EXPECT_EQ(PrescanLength("<head>" + pad + "</HEAD>"), 6u + pad.size());
    EXPECT_EQ(PrescanLength("<head>" + pad + "<BODY>"), 6u + pad.size());
    EXPECT_EQ(PrescanLength("<head>" + pad), 6u + pad.size());
    EXPECT_EQ(PrescanLength(longPad + "</head>"), 65536u);
}

// The first usable declaration in page order wins. A meta name needs a space or slash after it. An
// unknown charset label makes the whole tag give nothing, even with a valid content attribute. Of
// two content attributes, the first is kept. A comment ends only at a '>' that follows two dashes,
// so <!--> closes at once but --!> does not. Quoted values of other tags hide what they hold, and
// a tag cut off by the page's end declares nothing.
TEST(PrescanTest, Tags) {
    const std::pair<std::string, const char*> cases[] = {
        {"<meta charset=gbk>", "GBK"},
        {"<meta/charset=gbk>", "GBK"},
        {"<metacharset=gbk>", "none"},
        {"<meta charset=nonsense content='text/html;charset=gbk' http-equiv=content-type>", "none"},
        {"<meta charset=nonsense><meta charset=big5>", "Big5"},
        {"<meta http-equiv=content-type content='charset=gbk'>", "GBK"},
        {"<meta http-equiv=refresh content='charset=gbk'>", "none"},
        {"<meta content='charset=gbk' content='charset=big5' http-equiv=content-type>", "GBK"},
        {"<meta charset=x-user-defined>", "windows-1252"},
        {"<meta charset=utf-16be>", "UTF-8"},
        {"<!--><meta charset=gbk>", "GBK"},
        {"<!-- --!><meta charset=big5> --><meta charset=gbk>", "GBK"},
        {"<!-- <meta charset=big5>", "none"},
        {"<a href='>'<meta charset=big5>'><meta charset=gbk>", "GBK"},
        {"<meta charset=\"gbk", "none"},
        {"<meta charset=gbk", "none"},
        {"< meta charset=gbk>", "none"},
        {"<1 meta charset=gbk>", "none"},
    };
    for (const auto& [page, want] : cases)
        EXPECT_EQ(NameOf(PrescanForEncoding(page)), want) << page;
}

}  // namespace
}  // namespace qoril::decode
