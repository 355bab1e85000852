// A page decoded in pieces gives the text of the whole page, wherever the
// pieces are cut: inside a character, a byte-order mark, a declaration, the
// window the UTF-8 check reads, or just before a zero byte.
#include "decode/page_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/decode.h"
#include "decode/page_encoding.h"
#include "decode/prescan.h"
#include "support/bytes.h"
#include "support/files.h"

namespace qoril::decode {
namespace {

using qoril::testing::Repeat;

const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // 中
const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80";
const std::string kZhongGbk = "\xD6\xD0";

// Joins texts (chains of operator+ on literals trip a false warning of
// GCC 12).
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (const std::string_view part : parts)
        out.append(part);
    return out;
}

struct Page {
    const char* name;
    std::string bytes;
    std::string contentType;
};

std::vector<Page> Pages() {
    const std::string ascii = Repeat("<p>plain text &amp; tags</p>\r\n", 70000);
    // UTF-8 with malformed bytes of every kind between good characters.
    const std::string messyUtf8 = Join({kZhongUtf8, "a\xE4\xB8", "b\x80", kEmojiUtf8,
                                        "\xF0\x9F\x98", "c\xC0\xAF", "\xED\xA0\x80", kZhongUtf8});
    return {
        {"undeclared UTF-8 after a long ASCII run",
         Join({ascii, Repeat(Join({kZhongUtf8, kEmojiUtf8}), 90000)}), ""},
        {"undeclared UTF-8 with a fault past the check's window",
         Join({"<p>", Repeat(Join({kZhongUtf8, "x"}), kUtf8SniffBytes + 5000), "\xFF", messyUtf8}),
         ""},
        {"undeclared GBK: a fault inside the window",
         Join({ascii, Repeat(kZhongUtf8, 30000), kZhongGbk, Repeat(kZhongGbk, 50000)}), ""},
        {"undeclared GBK page", Repeat(Join({"<b>", kZhongGbk, "\x80</b>"}), 150000), ""},
        {"declared UTF-8 in a meta tag, read as UTF-8",
         Join({"<meta charset=utf-8>", Repeat(messyUtf8, 200000)}), ""},
        {"declared at the end of the prescan's reach",
         Join({Repeat("<i>x</i>", kPrescanMaxBytes - 40), "<meta charset=gb18030>",
               Repeat(Join({"\x81\x30\x81\x30", kZhongGbk}), 100000)}),
         ""},
        {"UTF-8 mark", Join({"\xEF\xBB\xBF", Repeat(messyUtf8, 100000)}), ""},
        {"UTF-16LE mark, odd length, then a zero character",
         Join(
             {"\xFF\xFE", Repeat(std::string("\x2D\x4E<\0", 4), 90001), std::string("\0\0z\0", 4)}),
         ""},
        {"charset of the header", Repeat("caf\xE9 \xA4 ", 100000), "text/html; charset=latin1"},
        {"ISO-8859-16 from the header", Repeat("\xA4\xAA x", 100000),
         "text/html; charset=iso-8859-16"},
        {"replacement encoding", Repeat("abc", 1000), "text/html; charset=iso-2022-kr"},
        {"undeclared GBK, UTF-8 until a zero inside the check's window",
         Join({ascii, "\xC7\xB0 a", std::string(1, '\0'), Repeat(kZhongUtf8, 30000), kZhongGbk,
               Repeat(kZhongGbk, 50000)}),
         ""},
        {"zero byte inside the UTF-8 check's window",
         Join({ascii, kZhongUtf8, "\xE4\xB8", std::string(1, '\0'), "after"}), ""},
        {"short undeclared UTF-8", Join({"<p>", messyUtf8, kZhongUtf8}), ""},
        {"short page cut inside a character", Join({"<p>", kZhongUtf8, "\xE4\xB8"}), ""},
        {"empty page", "", ""},
    };
}

std::string DecodeInPieces(const Page& page, TextForm form, const std::vector<std::size_t>& cuts) {
    std::string out;
    PageDecoder decoder(DecodeOptions{form, page.contentType},
                        [&](std::string_view piece) { out.append(piece); });
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        if (cut <= at || cut >= page.bytes.size()) continue;
        decoder.Feed(std::string_view(page.bytes).substr(at, cut - at));
        at = cut;
    }
    decoder.Feed(std::string_view(page.bytes).substr(at));
    decoder.Finish();
    return out;
}

// The places where a cut changes what the decoder holds or decides.
std::vector<std::vector<std::size_t>> CutPlans(std::size_t size) {
    std::vector<std::vector<std::size_t>> plans;
    for (const std::size_t cut :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4}, std::size_t{1023},
          kPrescanMaxBytes - 1, kPrescanMaxBytes, kPrescanMaxBytes + 1, std::size_t{70000},
          std::size_t{70001}, std::size_t{70002}, 70000 + kUtf8SniffBytes + 2,
          70000 + kUtf8SniffBytes + 3}) {
        plans.push_back({cut});
    }
    for (const std::size_t block : {std::size_t{3}, std::size_t{4096}, std::size_t{65537},
                                    std::size_t{100000}, std::size_t{1} << 20}) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = block; at < size; at += block)
            cuts.push_back(at);
        plans.push_back(cuts);
    }
    return plans;
}

TEST(PageDecoderTest, PiecesGiveTheTextOfTheWholePage) {
    for (const Page& page : Pages()) {
        for (const TextForm form : {TextForm::kGbk, TextForm::kUtf8}) {
            const std::string whole =
                DecodeHtmlBytes(page.bytes, DecodeOptions{form, page.contentType});
            for (const auto& cuts : CutPlans(page.bytes.size())) {
                const std::string pieces = DecodeInPieces(page, form, cuts);
                ASSERT_EQ(pieces.size(), whole.size())
                    << page.name << ", form " << static_cast<int>(form) << ", first cut "
                    << (cuts.empty() ? 0 : cuts[0]) << ", " << cuts.size() << " cuts";
                ASSERT_TRUE(pieces == whole) << page.name << ", first cut " << cuts[0];
            }
        }
    }
}

TEST(PageDecoderTest, HoldsNoMoreThanTheDecisionNeeds) {
    // Text comes out before the page ends: after the prescan's reach for an
    // ASCII page, and after the UTF-8 check's window for the first other
    // character.
    std::string out;
    PageDecoder decoder(DecodeOptions{TextForm::kUtf8, ""},
                        [&](std::string_view piece) { out.append(piece); });
    decoder.Feed(Repeat("a", kPrescanMaxBytes - 1));
    EXPECT_EQ(out.size(), 0u);
    decoder.Feed("a");
    EXPECT_EQ(out.size(), kPrescanMaxBytes);
    // Whole characters, one byte short of what the UTF-8 check reads.
    const std::size_t checked = (kUtf8SniffBytes + 2) / 3 * 3;
    decoder.Feed(Repeat(kZhongUtf8, checked));
    EXPECT_EQ(out.size(), kPrescanMaxBytes);
    decoder.Feed(Repeat(kZhongUtf8, 4098));
    EXPECT_GT(out.size(), kPrescanMaxBytes + kUtf8SniffBytes);
}

// A zero character ends nothing: it goes on as a 0x00 byte, the text after
// it follows, and the decoder tells where the first one began in the
// page's bytes, wherever the page is cut into pieces.
TEST(PageDecoderTest, ZeroCharactersAreKeptAndTheFirstIsPlaced) {
    const std::string zero(1, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        std::string contentType;
        std::size_t firstZero;
        std::string gbk;  // the text in each form
        std::string utf8;
    } cases[] = {
        {"UTF-8 declared", Join({"<meta charset=utf-8>a", zero, kZhongUtf8, zero}), "", 21,
         Join({"<meta charset=utf-8>a", zero, kZhongGbk, zero}),
         Join({"<meta charset=utf-8>a", zero, kZhongUtf8, zero})},
        {"UTF-8 undeclared, zero before the first other byte", Join({"ab", zero, kZhongUtf8}), "",
         2, Join({"ab", zero, kZhongGbk}), Join({"ab", zero, kZhongUtf8})},
        {"UTF-8 cut by a zero", Join({"\xEF\xBB\xBF", "\xE4\xB8", zero, "z"}), "", 5,
         Join({"?", zero, "z"}), Join({"\xEF\xBF\xBD", zero, "z"})},
        {"GBK", Join({kZhongGbk, zero, kZhongGbk}), "text/html; charset=gbk", 2,
         Join({kZhongGbk, zero, kZhongGbk}), Join({kZhongUtf8, zero, kZhongUtf8})},
        {"GBK lead byte before a zero", Join({"\x81", zero, "x"}), "text/html; charset=gbk", 1,
         Join({"\x81", zero, "x"}), Join({"\xEF\xBF\xBD", zero, "x"})},
        {"GB18030", Join({"\x81\x30\x81\x30", zero, kZhongGbk}), "text/html; charset=gb18030", 4,
         Join({"?", zero, kZhongGbk}), Join({"\xC2\x80", zero, kZhongUtf8})},
        {"windows-1252 through ICU", Join({"caf\xE9", zero, "\xE9"}),
         "text/html; charset=windows-1252", 4, Join({"caf\xA8\xA6", zero, "\xA8\xA6"}),
         Join({"caf\xC3\xA9", zero, "\xC3\xA9"})},
        {"ISO-8859-16", Join({"\xA4", zero, "\xA4"}), "text/html; charset=iso-8859-16", 1,
         Join({"\x80", zero, "\x80"}), Join({"\xE2\x82\xAC", zero, "\xE2\x82\xAC"})},
        {"UTF-16LE, zero bytes before the zero unit",
         Join({"\xFF\xFE", std::string("A\0\x2D\x4E\0\0B\0", 8)}), "", 6,
         Join({"A", kZhongGbk, zero, "B"}), Join({"A", kZhongUtf8, zero, "B"})},
        {"UTF-16BE", Join({"\xFE\xFF", std::string("\0A\0\0\x4E\x2D", 6)}), "", 4,
         Join({"A", zero, kZhongGbk}), Join({"A", zero, kZhongUtf8})},
        // 前 (C7 B0) reads as well-formed UTF-8 on its own; 后 after the
        // zero does not, and the page is GBK on both sides.
        {"GBK undeclared, well-formed UTF-8 before the zero",
         Join({"\xC7\xB0 a", zero, "\xBA\xF3"}), "", 4, Join({"\xC7\xB0 a", zero, "\xBA\xF3"}),
         Join({"\xE5\x89\x8D a", zero, "\xE5\x90\x8E"})},
        {"UTF-8 undeclared on both sides of a zero", Join({kZhongUtf8, zero, kZhongUtf8}), "", 3,
         Join({kZhongGbk, zero, kZhongGbk}), Join({kZhongUtf8, zero, kZhongUtf8})},
    };
    for (const Case& c : cases) {
        for (const TextForm form : {TextForm::kGbk, TextForm::kUtf8}) {
            const std::string& want = form == TextForm::kGbk ? c.gbk : c.utf8;
            // Whole, then cut at every byte.
            for (std::size_t cut = 0; cut < c.bytes.size(); ++cut) {
                std::string out;
                PageDecoder decoder(DecodeOptions{form, c.contentType},
                                    [&](std::string_view piece) { out.append(piece); });
                if (cut == 0) {
                    decoder.FeedAll(c.bytes);
                } else {
                    decoder.Feed(std::string_view(c.bytes).substr(0, cut));
                    decoder.Feed(std::string_view(c.bytes).substr(cut));
                    decoder.Finish();
                }
                EXPECT_EQ(qoril::testing::ByteDifference(out, want), "")
                    << c.name << ", form " << static_cast<int>(form) << ", cut " << cut;
                EXPECT_EQ(decoder.FirstZero(), std::optional<std::uint64_t>(c.firstZero))
                    << c.name << ", form " << static_cast<int>(form) << ", cut " << cut;
            }
        }
    }
}

TEST(PageDecoderTest, ZeroFarIntoAUtf16PageIsPlaced) {
    // Past ICU's buffer of UTF-16 units, in pieces of an odd size.
    const std::string page =
        Join({"\xFF\xFE", Repeat(std::string("\x2D\x4E", 2), 40000), std::string("\0\0z\0", 4)});
    for (const std::size_t block : {std::size_t{7}, std::size_t{4096}, page.size()}) {
        PageDecoder decoder(DecodeOptions{TextForm::kUtf8, ""}, [](std::string_view) {});
        for (std::size_t at = 0; at < page.size(); at += block)
            decoder.Feed(std::string_view(page).substr(at, block));
        decoder.Finish();
        EXPECT_EQ(decoder.FirstZero(), std::optional<std::uint64_t>(2 + 40000)) << block;
    }
}

// Undeclared pages are decided from their first bytes: a fault far into a
// UTF-8 page is one replacement character, not a reason to read the whole
// page as GBK.
TEST(PageDecoderTest, UndeclaredPagesAreDecidedFromTheirStart) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* want;
    } cases[] = {
        {"well-formed throughout", Join({"a", Repeat(kZhongUtf8, 90000)}), "UTF-8"},
        {"fault past the window", Join({"a", Repeat(kZhongUtf8, 90000), "\xFF"}), "UTF-8"},
        {"fault inside the window", Join({"a", Repeat(kZhongUtf8, 20000), "\xFF"}), "GBK"},
        {"window counted from the first non-ASCII byte",
         Join({Repeat("a", 200000), Repeat(kZhongUtf8, 20000), "\xFF"}), "GBK"},
        {"character cut by the page's end", Join({"a", kZhongUtf8, "\xE4\xB8"}), "GBK"},
        {"character cut by the window's end, complete after it",
         Join({"a", kZhongUtf8, Repeat("b", kUtf8SniffBytes - 4), kZhongUtf8, "\xFF"}), "UTF-8"},
        {"only ASCII", Repeat("a", 100000), "GBK"},
        // A zero byte is ASCII to the check: it neither ends nor cuts the
        // window.
        {"fault just past a zero", Join({"<p>\xC7\xB0</p>", std::string(1, '\0'), "\xBA\xF3"}),
         "GBK"},
        {"zero before the first non-ASCII byte", Join({"a", std::string(1, '\0'), "\xBA\xF3"}),
         "GBK"},
        {"fault past the window, zero inside it",
         Join({"a", kZhongUtf8, std::string(1, '\0'), Repeat(kZhongUtf8, 90000), "\xFF"}), "UTF-8"},
        {"character cut by a zero",
         Join({"a", kZhongUtf8, "\xE4\xB8", std::string(1, '\0'), kZhongUtf8}), "GBK"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectPageEncoding(c.bytes), c.want) << c.name;
}

}  // namespace
}  // namespace qoril::decode
