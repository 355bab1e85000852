// Character references in hrefs, decoded into both text forms.
#include "sources/character_references.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qoril::decode::TextForm;

constexpr TextForm kGbk = TextForm::kGbk;
constexpr TextForm kUtf8 = TextForm::kUtf8;

TEST(CharacterReferencesTest, DecodedIntoTheHrefsTextForm) {
    // A reference may run 32 bytes from "&" to ";", not one more.
    const std::string longest = "&#" + std::string(28, '0') + "65;";
    const std::string tooLong = "&#" + std::string(29, '0') + "65;";
    const struct {
        TextForm form;
        std::string input;
        std::string wanted;
    } cases[] = {
        // What both forms decode alike.
        {kGbk, "a.php?x=1&amp;y=2", "a.php?x=1&y=2"},
        {kUtf8, "a.php?x=1&amp;y=2", "a.php?x=1&y=2"},
        {kGbk, "&#47;p&#x2F;q&#X2f;", "/p/q/"},
        {kUtf8, "&#47;p&#x2F;q&#X2f;", "/p/q/"},
        {kGbk, "&lt;&gt;&quot;&apos;", "<>\"'"},
        {kUtf8, "&lt;&gt;&quot;&apos;", "<>\"'"},
        {kGbk, "&amp;amp;", "&amp;"},  // decoded once
        {kUtf8, "&amp;amp;", "&amp;"},
        {kGbk, "&unknown;&amp", "&unknown;&amp"},
        {kUtf8, "&unknown;&amp", "&unknown;&amp"},
        {kGbk, "&#;&#x;&#12a;&#xg;&AMP;", "&#;&#x;&#12a;&#xg;&AMP;"},
        {kUtf8, "&#;&#x;&#12a;&#xg;&AMP;", "&#;&#x;&#12a;&#xg;&AMP;"},
        {kGbk, longest + tooLong, "A" + tooLong},
        {kUtf8, longest + tooLong, "A" + tooLong},
        // Code page 936: its own characters, "?" for the others and for
        // what is no character at all.
        {kGbk, "&#20013;", "\xD6\xD0"},  // 中
        {kGbk, "&#xE9;&#xB7;&#x20AC;", "\xA8\xA6\xA1\xA4\x80"},
        {kGbk, "\xD6\xD0&amp;\xCE\xC4", "\xD6\xD0&\xCE\xC4"},
        {kGbk, "&#x1F600;", "?"},
        {kGbk, "&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999;", "?????"},
        // UTF-8: every character, U+FFFD for what is none.
        {kUtf8, "&#20013;", "\xE4\xB8\xAD"},
        {kUtf8, "&#xE9;&#x7FF;&#x800;&#xFFFF;", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {kUtf8, "&#x1F600;&#x10FFFF;", "\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
        {kUtf8, "\xE4\xB8\xAD&amp;\xE6\x96\x87", "\xE4\xB8\xAD&\xE6\x96\x87"},
        {kUtf8, "&#0;&#xD800;&#xDFFF;&#x110000;&#99999999999;",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::sources::DecodeCharacterReferences(c.input, c.form), c.wanted)
            << (c.form == kGbk ? "GBK " : "UTF-8 ") << c.input;
    }
}

TEST(CharacterReferencesTest, TheTextFormIsGbkUnlessSaid) {
    EXPECT_EQ(qoril::sources::DecodeCharacterReferences("&#20013;&#x1F600;"), "\xD6\xD0?");
}

}  // namespace
