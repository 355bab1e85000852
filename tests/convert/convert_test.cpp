/*
 * Tests for ConvertHtmlToText, the rules converter. They check it against a table of single-rule
 * cases and show that a text cut into kSliceBytes slices is converted one slice at a time. They
 * also show that its slice callback and StreamConverter give the same bytes as one whole call.
 * Most tests compare the converter with testing::ReferenceConvert, the regex chain, on random
 * documents and on pieces placed at every offset of a 64-byte block, with zero bytes, head blocks
 * and tags near the edges. The last tests check that each vector build of the kernels matches the
 * portable one, and cross-check against the chain run by node when node is installed.
 */
#include "convert/rules/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "convert/rules/kernels.h"
#include "support/files.h"
#include "support/reference_chain.h"

namespace qoril::convert {
namespace {

// Renders bytes for failure messages: CR becomes "\r", LF becomes "\n", any other byte below 0x20
// or at or above 0x7F becomes "\xHH" (0xD6 gives "\xD6"), and the rest pass as they are, so
// comparing Printable forms shows the exact differing bytes.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the four characters of "\xHH" plus the terminator snprintf writes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One table row: a name for the failure message, the input and the exact expected bytes.
struct Case {
    const char* name;
    std::string html;
    std::string want;
};

// The outputs pin the order of the entity rules: "&amp;lt;" stays "&lt;", but "&amp;laquo;" still
// becomes "?", so &laquo; is decoded after &amp; while &lt; is decoded before it.
TEST(ConvertHtmlToTextTest, RulesAndTheirOrder) {
    const Case cases[] = {
        {"empty", "", ""},
        {"br becomes an empty line", "A<br>B", "A\r\n\r\nB"},
        {"br with slash, any case", "A<BR/>B", "A\r\n\r\nB"},
        {"br with a blank is only a tag", "A<br />B", "AB"},
        {"paragraphs", "<p>a</p><p>b</p>", "a\r\n\r\nb\r\n\r\n"},
        {"head block removed", "<head><title>T</title></head>body", "body"},
        {"head with attributes is no block", "<head lang=\"en\"><title>T</title></head>x", "Tx"},
        {"head without end stays", "<head>x<head>y", "xy"},
        {"style content stays", "<style>p{}</style>x", "p{}x"},
        {"script removed", "a<script type=\"x\">if(a<b)f();</script>z", "az"},
        {"script any case", "<SCRIPT>x</Script>z", "z"},
        {"script without end", "<script>no end", "no end"},
        {"script without close bracket", "<script src=x", "<script src=x"},
        {"head removal joins a script tag", "<scr<head></head>ipt>x</script>y", "y"},
        {"encoded tag survives", "&lt;b&gt;", "<b>"},
        {"amp decoded last", "&amp;lt;", "&lt;"},
        {"amp only once", "&amp;amp;", "&amp;"},
        {"amp then laquo", "&amp;laquo;", "?"},
        {"numeric amp then raquo", "&#38;raquo;", "?"},
        {"amp then entity", "&amp;&laquo;", "&?"},
        {"guillemets", "&laquo;x&raquo;", "?x?"},
        {"quot", "&quot;&#34;&#60;&#62;", "\"\"<>"},
        {"unknown entities stay", "&NBSP;&copy;&#169;&", "&NBSP;&copy;&#169;&"},
        {"nbsp", "a&nbsp;b&#160;c", "a b c"},
        {"nbsp next to a break is absorbed", "x&nbsp;\n&nbsp;y", "x\r\n\r\ny"},
        {"amp nbsp is not a space", "&amp;nbsp;\nx", "&nbsp;\r\n\r\nx"},
        {"whitespace around a break", "a \t\n \t b", "a\r\n\r\nb"},
        {"crlf runs collapse", "a\r\n\r\n\r\nb", "a\r\n\r\nb"},
        {"lone cr stays", "a\rb  c", "a\rb  c"},
        {"leading and trailing runs", "\n a \n", "\r\n\r\na\r\n\r\n"},
        {"tag removal joins runs", "a \n<b>\n b", "a\r\n\r\nb"},
        {"entity split by a tag", "&l<b>t;", "<"},
        {"empty angle brackets stay", "a<>b", "a<>b"},
        {"lone bracket stays", "a<b", "a<b"},
        {"bracket runs into the next tag", "<<a>x", "x"},
        {"br inside a tag loses its bracket", "<a <br> b>x", "x"},
        {"br/ inside a tag loses its bracket", "<a <br/> b>x", "x"},
        {"end of paragraph ends an enclosing tag", "<x </p> y>", "\r\n\r\ny>"},
        {"unclosed tag keeps its breaks", "<a <br>b", "<a\r\n\r\nb"},
        {"tag across lines", "a<span\nclass=x>b", "ab"},
        {"double-byte text passes", "\xD6\xD0\xCE\xC4<br>\xB0\xA1",
         "\xD6\xD0\xCE\xC4\r\n\r\n\xB0\xA1"},
        {"no-break space byte is no white space", "a\xA0\n\xA0 b", "a\xA0\r\n\r\n\xA0 b"},
        {"ideographic space is no white space", "a\xA1\xA1\nb", "a\xA1\xA1\r\n\r\nb"},
        {"text ends at a zero byte", std::string("a<br>b\0c", 8), "a\r\n\r\nb"},
    };
    // Compared through Printable, so a mismatch in CR, LF or high bytes shows up as escapes.
    for (const Case& c : cases) {
        EXPECT_EQ(Printable(ConvertHtmlToText(c.html)), Printable(c.want)) << c.name;
    }
}

// a holds kSliceBytes - 2 bytes, so a piece after it reaches the cut after its second byte. For
// "x\n\ny", x sits at kSliceBytes - 2 and the two line feeds fall in different slices, so each
// becomes its own "\r\n\r\n" instead of one run.
TEST(ConvertHtmlToTextTest, SlicesAreConvertedOnTheirOwn) {
    const std::string a(kSliceBytes - 2, 'a');
    const Case cases[] = {
        {"one byte over", std::string(kSliceBytes, 'a') + "b", std::string(kSliceBytes, 'a') + "b"},
        {"tag straddles the cut", a + "<b>x", a + "<b>x"},
        {"tag ends right at the cut", a + "<>", a + "<>"},
        {"whitespace run straddles the cut", a + "x\n\ny", a + "x\r\n\r\n\r\n\r\ny"},
        {"head block straddles the cut", a + "<head>t</head>x", a + "<head>tx"},
        {"script block straddles the cut", a.substr(3) + "<script>s</script>x",
         a.substr(3) + "<script>sx"},
        {"double-byte character cut in two", a + "x\xD6\xD0y", a + "x\xD6\xD0y"},
        {"entity straddles the cut", a + "&lt;", a + "&lt;"},
        {"zero byte starts the next slice", std::string(kSliceBytes, 'a') + '\0' + "<b>c",
         std::string(kSliceBytes, 'a')},
        {"zero byte in the next slice", a + "x\n\ny" + '\0' + "c", a + "x\r\n\r\n\r\n\r\ny"},
        {"zero byte first", std::string(1, '\0') + a, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConvertHtmlToText(c.html), c.want) << c.name;
    }
}

// 30000 lines make the page span several slices; the callback must run once per slice, and the
// slices it gets must join to the one-shot result.
TEST(ConvertHtmlToTextTest, StreamedSlicesJoinToTheWholeResult) {
    std::string html;
    for (int i = 0; i < 30000; ++i)
        html += "<p>line &amp; " + std::to_string(i) + "</p>\n";
    std::string streamed;
    int calls = 0;
    ConvertHtmlToText(html, [&](std::string_view slice) {
        streamed.append(slice);
        ++calls;
    });
    // Ceiling division: a page of two and a half slices expects three calls.
    EXPECT_EQ(calls, static_cast<int>((html.size() + kSliceBytes - 1) / kSliceBytes));
    EXPECT_EQ(streamed, ConvertHtmlToText(html));
}

// The same page fed in pieces of 1, 777, kSliceBytes - 1, kSliceBytes, kSliceBytes + 1 bytes, and
// whole, must give the one-shot bytes, including the text cut at the trailing zero; Finish is
// called after the last Feed and before the result is compared.
TEST(StreamConverterTest, PiecesOfAnySizeGiveTheWholeResult) {
    std::string html;
    for (int i = 0; i < 20000; ++i)
        html += "<b>x</b>&amp;\n <br>" + std::to_string(i);
    // The length 8 keeps the zero byte, which a plain const char* constructor would stop at.
    html += std::string("\0ignored", 8);
    const std::string want = ConvertHtmlToText(html);
    for (std::size_t pieceSize : {std::size_t{1}, std::size_t{777}, kSliceBytes - 1, kSliceBytes,
                                  kSliceBytes + 1, html.size()}) {
        std::string got;
        StreamConverter converter([&](std::string_view slice) { got.append(slice); });
        // The last piece may be shorter; substr clamps it to what is left.
        for (std::size_t at = 0; at < html.size(); at += pieceSize) {
            converter.Feed(std::string_view(html).substr(at, pieceSize));
        }
        converter.Finish();
        EXPECT_TRUE(got == want) << "pieces of " << pieceSize;
    }
}

// Random documents made of the pieces the rules care about, so that the
// interactions between rules come up often.
std::string RandomDocument(std::mt19937& random, std::size_t pieces) {
    // The pieces include entity tails such as "amp;" and "lt;" so that entities form across
    // pieces, as well as every white-space byte and double-byte and high bytes; " " and "\n"
    // appear twice, so they are picked twice as often.
    static const char* const kPieces[] = {
        "<head>",    "</head>",   "<HEAD>",   "</Head>", "<script", "<SCRIPT type=x>",
        "</script>", "</ScRiPt>", "<br>",     "<BR/>",   "<br />",  "</p>",
        "</P>",      "<p>",       "<",        ">",       "<>",      "<b>",
        "&",         "&amp;",     "&#38;",    "amp;",    "&lt;",    "&#60;",
        "lt;",       "&gt;",      "&#62;",    "&quot;",  "&#34;",   "&nbsp;",
        "&#160;",    "nbsp;",     "&laquo;",  "laquo;",  "&raquo;", "raquo;",
        ";",         " ",         " ",        "\t",      "\n",      "\n",
        "\r",        "\r\n",      "\v",       "\f",      "a",       "xyz",
        "\xD6\xD0",  "\xB0\xA1",  "\xA1\xA1", "\xA0",    "\x80",    "h",
        "e",         "/",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string doc;
    for (std::size_t i = 0; i < pieces; ++i)
        doc += kPieces[pick(random)];
    return doc;
}

TEST(ConvertHtmlToTextTest, MatchesTheRegexChainOnRandomDocuments) {
    // A fixed seed makes every failing document come back on the next run.
    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        // Documents grow from 1 to 60 pieces and then start again at 1.
        const std::string doc = RandomDocument(random, 1 + round % 60);
        ASSERT_EQ(Printable(ConvertHtmlToText(doc)), Printable(testing::ReferenceConvert(doc)))
            << "document: " << Printable(doc);
    }
}

// Line-feed runs are measured 64 bytes at a time: runs that start, hold
// their line feed, or end on either side of a block edge, at every offset.
TEST(ConvertHtmlToTextTest, LineFeedRunsAtEveryOffsetOfABlock) {
    const std::string runs[] = {
        "\n",
        " \t\n\v\f\r ",
        "  \n&nbsp; \n&#160;\t",
        std::string(70, ' ') + "\n" + std::string(70, '\t'),
        "&nbsp;\n&nbsp;",
        " <b> \n </b> ",
    };
    // Blocks near the end of a text are read another way: the long tail
    // keeps the run away from it.
    const std::string tails[] = {"z", std::string("z") + std::string(140, 'y')};
    for (const std::string& run : runs) {
        // Leads up to 139 bytes put the run at every offset of the first two 64-byte blocks and
        // into the third.
        for (std::size_t lead = 0; lead < 140; ++lead) {
            // A lead of letters starts the run fresh; a lead of spaces makes the run begin before
            // it.
            for (const std::string& before : {std::string(lead, 'a'), std::string(lead, ' ')}) {
                for (const std::string& tail : tails) {
                    const std::string doc = before + run + tail;
                    ASSERT_EQ(Printable(ConvertHtmlToText(doc)),
                              Printable(testing::ReferenceConvert(doc)))
                        << "document: " << Printable(doc);
                }
            }
        }
    }
}

// Entities and white-space runs are also settled 64 bytes at a time, and
// what reaches over a block edge is carried to the next block: the rest of
// an entity (a space or not), a run whose line feed was seen, and a run
// written out before a line feed takes it back. Each piece at every offset,
// after text, after white space and after a line feed, with the text going
// on, a long run going on, or ending right there.
TEST(ConvertHtmlToTextTest, EntitiesAndRunsAtEveryOffsetOfABlock) {
    const std::string pieces[] = {
        "&amp;laquo;", "&#38;raquo;",
        "&nbsp;",      "&#160;x",
        "&lt;&gt;",    "&amp;&quot;",
        "&&",          " &nbsp;\n ",
        "\r\n",        "&nbsp;&nbsp;&nbsp;" + std::string(60, ' '),
    };
    // The empty tail ends the text right after the piece; the last tail carries a 70-byte run and
    // its line feed over the next block edge.
    const std::string tails[] = {"", std::string("z") + std::string(140, 'y'),
                                 std::string(70, ' ') + "\nz"};
    for (const std::string& piece : pieces) {
        for (std::size_t lead = 0; lead < 140; ++lead) {
            // The third lead puts a line feed before the spaces, so the run's line feed has
            // already been seen when the piece comes.
            for (const std::string& before :
                 {std::string(lead, 'a'), std::string(lead, ' '), "a\n" + std::string(lead, ' ')}) {
                for (const std::string& tail : tails) {
                    const std::string doc = before + piece + tail;
                    ASSERT_EQ(Printable(ConvertHtmlToText(doc)),
                              Printable(testing::ReferenceConvert(doc)))
                        << "document: " << Printable(doc);
                }
            }
        }
    }
}

// Rules 3 to 5 run on the text left between head blocks piece by piece
// when no tag is open at a cut; where one is, or a line-break tag or a tag
// is made across the cut, the pieces are joined first.
TEST(ConvertHtmlToTextTest, HeadBlocksCutOutNextToTags) {
    // Each case cuts a head block out next to a tag: a tag open across it, or a tag, "<br>",
    // "</p>" or "<script" made by joining the text on both sides.
    const Case cases[] = {
        {"text on both sides", "a<b>x</b><head>t</head>y<i>z", "axyz"},
        {"tag open at the cut", "<a <head>t</head>b>x", "x"},
        {"tag made across the cut", "x<b<head>t</head>>y", "xy"},
        {"line break made across the cut", "x<b<head>t</head>r>y", "x\r\n\r\ny"},
        {"end of paragraph made across the cut", "x</p<head>t</head>>y", "x\r\n\r\ny"},
        {"line break in an open tag before the cut", "<a <br><head>t</head>b>x", "x"},
        {"line break in an open tag, closed before the cut", "<a <br>b><head>t</head>x", "x"},
        {"line break at the end of a piece", "x<br><head>t</head>y", "x\r\n\r\ny"},
        {"piece without tags between two cuts", "<a <head>t</head>b<head>u</head>c>x", "x"},
        {"bracket pair at the cut", "x<<head>t</head>>y", "x<>y"},
        {"script tag made across the cut", "a<SCR<head>t</head>Ipt>s</script>b", "ab"},
        {"script tag made across two cuts", "a<scr<head></head>i<head></head>pt>s</script>b", "ab"},
    };
    for (const Case& c : cases) {
        // Each case is checked against its stated bytes and against the reference, so the table
        // and the chain must agree.
        EXPECT_EQ(Printable(ConvertHtmlToText(c.html)), Printable(c.want)) << c.name;
        EXPECT_EQ(Printable(ConvertHtmlToText(c.html)),
                  Printable(testing::ReferenceConvert(c.html)))
            << c.name;
    }
}

// The text ends at its first zero byte, which the search for head and
// script blocks finds as it goes: a zero at every offset of a few blocks,
// before, inside and after head and script blocks and their tags, and in
// the next slice.
std::string WithZeroAt(const std::string& text, std::size_t at) {
    // Inserts one zero byte before position at and shifts the rest on; out starts all zero, so
    // out[at] needs no write. For "ab" with at 1 it gives "a\0b", and at equal to the size appends
    // the zero.
    std::string out(text.size() + 1, '\0');
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), out.begin());
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(),
              out.begin() + static_cast<std::ptrdiff_t>(at) + 1);
    return out;
}

TEST(ConvertHtmlToTextTest, ZeroByteAtEveryOffset) {
    // The first document spreads head and script blocks over more than two blocks; the second has
    // a script tag made by cutting out a head block, and an unclosed head at the end.
    const std::string docs[] = {
        std::string(70, 'a') + "<head><title>t</title></head>b<script>s</script>c" +
            std::string(70, 'd') + "<HEAD>x</HEAD>e<br>f",
        "<scr<head></head>ipt>x</script>y" + std::string(100, 'z') + "<head>w",
    };
    for (const std::string& doc : docs) {
        for (std::size_t at = 0; at <= doc.size(); ++at) {
            // The head block and tail added after the zero come after the end of the text, so they
            // must leave no trace.
            const std::string html =
                doc.substr(0, at) + '\0' + doc.substr(at) + "<head></head>tail";
            ASSERT_EQ(Printable(ConvertHtmlToText(html)),
                      Printable(testing::ReferenceConvert(html)))
                << "zero at " << at << " of " << Printable(doc);
        }
    }
    // The head block starts at kSliceBytes - 10 and crosses the cut. The zeros land before the
    // last 'a', before "</head>" in the first slice, and between "</hea" and "d>" in the next
    // slice.
    const std::string big = std::string(kSliceBytes - 10, 'a') + "<head>x</head>b";
    for (std::size_t at : {kSliceBytes - 11, kSliceBytes - 3, kSliceBytes + 2}) {
        const std::string html = WithZeroAt(big, at);
        EXPECT_TRUE(ConvertHtmlToText(html) == testing::ReferenceConvert(html)) << "zero at " << at;
    }
}

// Tags are settled 64 bytes at a time, by masks: line-break tags, "<>", text
// '>' and '<' inside tags, whole or cut by a block edge, at every offset,
// in text and inside an open tag.
TEST(ConvertHtmlToTextTest, TagsAtEveryOffsetOfABlock) {
    // Pieces with line-break tags, end-of-paragraph tags, "<>" and stray '<' or '>', alone or
    // nested in other tags.
    const std::string pieces[] = {
        "<br>",  "<BR/>",      "<br />",     "</p>",     "</P>x",    "<>",   "a>b",
        "<a<b>", "<a <br> b>", "<a </p> b>", "</p><br>", "<br></p>", "<a>>", "<i><b>x</b></i>",
    };
    for (const std::string& piece : pieces) {
        for (std::size_t lead = 0; lead < 140; ++lead) {
            // The second lead starts with "<x", so each piece lands inside a tag that is still
            // open.
            for (const std::string& before :
                 {std::string(lead, 'a'), "<x" + std::string(lead, 'a')}) {
                // The long tail keeps every piece away from the end of the text, and "<q>" ends
                // the document with a tag.
                const std::string doc = before + piece + "z" + std::string(140, 'y') + "<q>";
                ASSERT_EQ(Printable(ConvertHtmlToText(doc)),
                          Printable(testing::ReferenceConvert(doc)))
                    << "document: " << Printable(doc);
            }
        }
    }
}

TEST(ConvertHtmlToTextTest, MatchesTheRegexChainAcrossSliceBoundaries) {
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        std::string doc = RandomDocument(random, 120000);
        // Two whole slices plus 1234 bytes make three slices, the last one partial.
        doc.resize(kSliceBytes * 2 + 1234);
        ASSERT_TRUE(ConvertHtmlToText(doc) == testing::ReferenceConvert(doc)) << "round " << round;
    }
}

// The converter runs the fastest passes the processor can run, so the tests
// above check those; the portable passes and every other vector build this
// processor can run must give the same bytes.
TEST(ConvertKernelsTest, PortableAndVectorPassesAgree) {
    // Only the vector builds this processor can run are tested; with none the test is skipped.
    std::vector<std::pair<std::string, detail::Kernels>> builds;
    if (detail::CanRunAvx2Kernels()) builds.emplace_back("AVX2", detail::Avx2Kernels());
    if (detail::CanRunAvx512Kernels()) builds.emplace_back("AVX-512", detail::Avx512Kernels());
    if (builds.empty()) GTEST_SKIP() << "no vector passes here";
    const detail::Kernels portable = detail::PortableKernels();
    // Sizes the output to the input plus kSlack, then cuts it to the end pointer the kernel
    // returns.
    auto strip = [](const detail::Kernels& kernels, const std::string& in) {
        std::string out(in.size() + detail::kSlack, '\0');
        out.resize(static_cast<std::size_t>(
            kernels.stripTags(in.data(), in.size(), out.data(), nullptr, 0) - out.data()));
        return out;
    };
    auto entities = [](const detail::Kernels& kernels, const std::string& in) {
        // Four bytes of room per input byte: one "\n" alone becomes "\r\n\r\n".
        std::string out(4 * in.size() + detail::kSlack, '\0');
        out.resize(static_cast<std::size_t>(
            kernels.decodeEntitiesAndBreaks(in.data(), in.size(), out.data()) - out.data()));
        return out;
    };
    // The result is the match offset from the start of the input.
    auto find = [](const detail::Kernels& kernels, const std::string& in, const char* needle) {
        const char* end = in.data() + in.size();
        return kernels.findTag(in.data(), end, needle, std::strlen(needle)) - in.data();
    };
    for (const auto& [name, vector] : builds) {
        std::mt19937 random(99);
        for (int round = 0; round < 3000; ++round) {
            // Up to several blocks, so that tags and runs cross block edges.
            const std::string doc = RandomDocument(random, 1 + round % 200);
            ASSERT_EQ(Printable(strip(vector, doc)), Printable(strip(portable, doc)))
                << name << ": " << Printable(doc);
            ASSERT_EQ(Printable(entities(vector, doc)), Printable(entities(portable, doc)))
                << name << ": " << Printable(doc);
            for (const char* needle : {"<head>", "</head>", "<script", "</script>", "<br"}) {
                ASSERT_EQ(find(vector, doc, needle), find(portable, doc, needle))
                    << needle << " in " << name << ": " << Printable(doc);
            }
            // Both searches in one pass: the result is the "<head>" match, and script is set only
            // when a "<script" is found.
            auto findEither = [&](const detail::Kernels& kernels) {
                const char* script = nullptr;
                const char* head = kernels.findTagOrOther(doc.data(), doc.data() + doc.size(),
                                                          "<head>", 6, "<script", 7, &script);
                // An offset of -1 marks that the script pointer was left null.
                return std::pair(head - doc.data(), script ? script - doc.data() : -1);
            };
            ASSERT_EQ(findEither(vector), findEither(portable)) << name << ": " << Printable(doc);
            // The one-pass search must agree with two single searches. When no script pointer is
            // set, the first "<script" lies at or after the head match; otherwise it is that
            // pointer.
            const auto [head, script] = findEither(vector);
            EXPECT_EQ(head, find(vector, doc, "<head>"));
            EXPECT_TRUE(script < 0 ? find(vector, doc, "<script") >= head
                                   : find(vector, doc, "<script") == script)
                << name << ": " << Printable(doc);
            // The searches stop at a zero byte, where the text ends.
            const std::string cut = WithZeroAt(doc, static_cast<std::size_t>(round) % doc.size());
            for (const char* needle : {"<head>", "<script"}) {
                ASSERT_EQ(find(vector, cut, needle), find(portable, cut, needle))
                    << needle << " in " << name << ": " << Printable(cut);
            }
            // Both builds search the same buffer, so comparing the raw pointers is meaningful.
            const char* script1 = nullptr;
            const char* script2 = nullptr;
            const char* const cutEnd = cut.data() + cut.size();
            ASSERT_EQ(
                vector.findTagOrOther(cut.data(), cutEnd, "<head>", 6, "<script", 7, &script1),
                portable.findTagOrOther(cut.data(), cutEnd, "<head>", 6, "<script", 7, &script2))
                << name << ": " << Printable(cut);
            ASSERT_EQ(script1, script2) << name << ": " << Printable(cut);
        }
    }
}

// The chain run by node's own regular-expression engine (V8), as an
// independent reference: generated documents, the slow cases, and real pages
// when the machine has any.
class NodeCrossCheck : public ::testing::Test {
  protected:
    // QORIL_NODE holds node's path; an empty path or a missing file skips every test in this
    // fixture.
    void SetUp() override {
        if (std::string(QORIL_NODE).empty() || !std::filesystem::exists(QORIL_NODE)) {
            GTEST_SKIP() << "node is not installed";
        }
    }

    // Writes the input to in.html as raw bytes and runs node on QORIL_CHAIN_JS with quoted input
    // and output paths. It expects exit status 0, then returns the whole of out.txt; both files
    // are reused by each call.
    std::string RunNode(const std::string& input) {
        const auto in = dir_ / "in.html";
        const auto out = dir_ / "out.txt";
        std::ofstream(in, std::ios::binary) << input;
        const std::string command = std::string("\"") + QORIL_NODE + "\" \"" + QORIL_CHAIN_JS +
                                    "\" \"" + in.string() + "\" \"" + out.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream result(out, std::ios::binary);
        std::stringstream buffer;
        buffer << result.rdbuf();
        return buffer.str();
    }

    // folder_ is declared before dir_ because members are built in order and dir_ reads
    // folder_.Path().
    qoril::testing::TempDir folder_{"qoril-node-"};
    const std::filesystem::path dir_ = folder_.Path();
};

TEST_F(NodeCrossCheck, GeneratedDocuments) {
    std::mt19937 random(42);
    // Many small documents joined with a separator that no rule touches
    // would still interact across it, so each goes through node on its own,
    // batched as one large document padded to whole slices.
    std::string batch;
    std::string want;
    // Each document is clipped to one slice and padded with 'z' to exactly kSliceBytes. Because
    // slices convert on their own, every document fills its own slice, and one node run checks all
    // 400.
    for (int i = 0; i < 400; ++i) {
        std::string doc = RandomDocument(random, 1 + i % 80);
        doc.resize(std::min(doc.size(), kSliceBytes));
        doc.resize(kSliceBytes, 'z');
        batch += doc;
    }
    // A long random tail after the padded slices also checks runs that cross slice edges.
    batch += RandomDocument(random, 100000);
    EXPECT_TRUE(ConvertHtmlToText(batch) == RunNode(batch));
}

TEST_F(NodeCrossCheck, SlowCasesOfABacktrackingEngine) {
    // Long repeats of one opening tag, '<' or spaces: the inputs where a backtracking engine is
    // slow, which must still give the same bytes.
    const std::string cases[] = {
        [] {
            std::string s;
            while (s.size() < 20000)
                s += "<head>";
            return s;
        }(),
        std::string(20000, '<'),
        [] {
            std::string s;
            while (s.size() < 20000)
                s += "<script";
            return s;
        }(),
        [] {
            std::string s;
            while (s.size() < 20000)
                s += "<script>";
            return s;
        }(),
        std::string(20000, ' ') + "x",
    };
    for (const std::string& html : cases) {
        // Only the first 16 bytes are shown, which is enough to tell the cases apart.
        EXPECT_TRUE(ConvertHtmlToText(html) == RunNode(html)) << html.substr(0, 16);
    }
}

// Joins local HTML pages into one document; the test is skipped when the folder is missing or
// holds no .html file.
TEST_F(NodeCrossCheck, RealPages) {
    std::string pages;
    const std::filesystem::path doc("/usr/share/doc");
    if (std::filesystem::exists(doc)) {
        // Folders that cannot be read are passed over rather than ending the walk with an error.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 doc, std::filesystem::directory_options::skip_permission_denied)) {
            if (entry.path().extension() != ".html" || !entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            std::stringstream buffer;
            buffer << file.rdbuf();
            pages += buffer.str();
            // The size is checked after each file is added, so the last file can take the total
            // past 3,000,000 bytes.
            if (pages.size() > 3'000'000) break;
        }
    }
    if (pages.empty()) GTEST_SKIP() << "no HTML pages under /usr/share/doc";
    EXPECT_TRUE(ConvertHtmlToText(pages) == RunNode(pages));
}

}  // namespace
}  // namespace qoril::convert
