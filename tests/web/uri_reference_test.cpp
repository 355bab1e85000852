// URI references: the scheme of a reference, and resolution against a base
// checked with the examples of RFC 3986.
#include "web/uri_reference.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(SchemeOfTest, ALetterThenSchemeCharactersUpToAColon) {
    const struct {
        const char* reference;
        std::optional<std::string_view> wanted;
    } cases[] = {
        {"http://a/b", "http"},       {"HTTPS://a", "HTTPS"},
        {"mailto:me@h", "mailto"},    {"javascript:go()", "javascript"},
        {"a+b.c-d9:x", "a+b.c-d9"},   {"g:", "g"},
        {"9p:x", std::nullopt},        // must start with a letter
        {":x", std::nullopt},          // empty scheme
        {"a_b:x", std::nullopt},       // "_" is not a scheme character
        {"./g:h", std::nullopt},       // a path before the colon
        {"g/h:i", std::nullopt},       // likewise
        {"g?x:y", std::nullopt},       // a query before the colon
        {"\xD6\xD0:x", std::nullopt},  // a double-byte character
        {"page.html", std::nullopt},  {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::web::SchemeOf(c.reference), c.wanted) << c.reference;
    }
}

struct TextCase {
    const char* input;
    const char* wanted;
};

// RFC 3986, 5.4: the normal and abnormal examples.
TEST(ResolveReferenceTest, Rfc3986Examples) {
    const TextCase cases[] = {
        {"g:h", "g:h"},
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"http:g", "http:g"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(qoril::web::ResolveReference("http://a/b/c/d;p?q", c.input), c.wanted) << c.input;
    }
}

// The parts RFC 3986's examples leave out: bases without a path or with an
// empty authority, references with an empty query or fragment, and bytes
// of a double-byte character passed through.
TEST(ResolveReferenceTest, EmptyPartsAndOtherBases) {
    const struct {
        const char* base;
        const char* reference;
        const char* wanted;
    } cases[] = {
        {"http://h", "g", "http://h/g"},
        {"http://h", "", "http://h"},
        {"http://h", "../g", "http://h/g"},
        {"http://h?q", "#f", "http://h?q#f"},
        {"http://h/a?q#f", "", "http://h/a?q"},
        {"http://h/a?q", "?", "http://h/a?"},
        {"http://h/a", "#", "http://h/a#"},
        {"http:///a/b", "c", "http:///a/c"},
        {"http://h/a/b", "//", "http://"},
        {"http://h/a/b", "\xD6\xD0/./\xCE\xC4", "http://h/a/\xD6\xD0/\xCE\xC4"},
        {"HTTP://H/A/B", "C/../D", "HTTP://H/A/D"},
        {"file:/x/y", "z", "file:/x/z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qoril::web::ResolveReference(c.base, c.reference), c.wanted)
            << c.base << " + " << c.reference;
    }
}

}  // namespace
