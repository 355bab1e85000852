// Character references in text and in attribute values.
#include <gtest/gtest.h>

#include <string>

#include "convert/readable/readable.h"
#include "readable_cases.h"

namespace {

using qoril::convert::ConvertHtmlToReadableText;
using qoril::testing::Visible;

TEST(ReadableReferencesTest, DecodedAsTheStandardSays) {
    const struct {
        std::string html;
        std::string wanted;  // the line of text, without its line break
    } cases[] = {
        {"&copy; &mdash; &hellip; &eacute; &rsquo; &#187; &#x4E2D; &#x3C;",
         "\xC2\xA9 \xE2\x80\x94 \xE2\x80\xA6 \xC3\xA9 \xE2\x80\x99 \xC2\xBB \xE4\xB8\xAD <"},
        {"&amp;&lt;&gt;&quot;&apos;", "&<>\"'"},
        {"&copy", "\xC2\xA9"},            // legacy name without ";"
        {"&copyright", "\xC2\xA9right"},  // longest legacy prefix
        {"&notit;", "\xC2\xACit;"},
        {"&notin;", "\xE2\x88\x89"},
        {"&AMP &AMP; &amp", "& & &"},
        {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},  // the longest name
        {"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8"},  // two characters
        {"&unknown; &zz &; & x", "&unknown; &zz &; & x"},
        {"&#65;&#x41;&#X41;&#0065", "AAAA"},
        {"&#128;&#150;&#153;&#159;", "\xE2\x82\xAC\xE2\x80\x93\xE2\x84\xA2\xC5\xB8"},
        {"&#129;", "\xC2\x81"},  // no replacement: kept
        {"&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999999;", std::string(5 * 3, 'F')},
        {"&#; &#x; &#xg; &#a", "&#; &#x; &#xg; &#a"},
        {"&#x00000000000000000000041;", "A"},
    };
    for (const auto& c : cases) {
        std::string wanted = c.wanted;
        if (wanted == std::string(15, 'F')) {
            wanted.clear();
            for (int i = 0; i < 5; ++i)
                wanted += "\xEF\xBF\xBD";
        }
        const std::string got = ConvertHtmlToReadableText(c.html);
        EXPECT_EQ(got, wanted + "\r\n") << "html: " << c.html << "\ngot: " << Visible(got);
    }
}

// In an attribute value a legacy name without ";" followed by "=" or a
// letter or digit stays as written (addresses carry such text).
TEST(ReadableReferencesTest, AttributeValueRule) {
    const struct {
        const char* html;
        const char* wanted;
    } cases[] = {
        {"<img alt='&copy'>", "\xC2\xA9"},
        {"<img alt='&copy;x'>", "\xC2\xA9x"},
        {"<img alt='&copyx'>", "&copyx"},
        {"<img alt='&copy=x'>", "&copy=x"},
        {"<img alt='&copy-x'>", "\xC2\xA9-x"},
        {"<img alt='a&amp;b&ampc&lt=d'>", "a&b&ampc&lt=d"},
        {"<img alt=\"&#65;&notit;\">", "A&notit;"},  // "not" then a letter
        {"<img alt=&quot;x&quot;>", "\"x\""},
    };
    for (const auto& c : cases) {
        const std::string got = ConvertHtmlToReadableText(c.html);
        EXPECT_EQ(got, std::string(c.wanted) + "\r\n") << "html: " << c.html;
    }
}

}  // namespace
