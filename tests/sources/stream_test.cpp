// A source's text made as its bytes are read, in blocks, equals the text of
// the whole page decoded, converted and encoded at once: also where a tag,
// an entity, a CR LF pair, a head block or a double-byte character
// straddles the places where the reading, the decoding or the converter
// cuts the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "convert/readable/readable.h"
#include "convert/rules/convert.h"
#include "decode/decode.h"
#include "decode/prescan.h"
#include "sources/chain.h"
#include "support/files.h"
#include "support/raw_server.h"

namespace {

using qoril::sources::FetchSettings;
using qoril::sources::Source;
using qoril::sources::SourceFault;
using qoril::sources::SourceKind;
using qoril::sources::TextEncoding;

struct Collected : qoril::sources::TextOutput {
    bool Write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    void Restart() override { text.clear(); }
    std::string text;
};

// The whole page at once in the readable style: decoded to UTF-8, laid
// out, then written in the encoding ("?" in GBK for what it lacks).
std::string WholeReadableText(const std::string& page, TextEncoding encoding) {
    const std::string decoded = qoril::decode::DecodeHtmlBytes(
        page, qoril::decode::DecodeOptions{qoril::decode::TextForm::kUtf8, {}});
    const std::string text = qoril::convert::ConvertHtmlToReadableText(decoded);
    if (encoding == TextEncoding::kGbk) return qoril::decode::Utf8ToAnsi(text);
    return qoril::sources::EncodeText(text, encoding);
}

// The whole page at once, the way the chain is defined.
std::string WholeText(const std::string& page, TextEncoding encoding,
                      std::string_view contentType = {}) {
    const std::string decoded = qoril::decode::DecodeHtmlBytes(
        page, qoril::decode::DecodeOptions{qoril::sources::FormOf(encoding), contentType});
    return qoril::sources::EncodeText(qoril::convert::ConvertHtmlToText(decoded), encoding);
}

// The places a page is cut on its way: the end of the encoding prescan, the
// converter's slices, the blocks a file is read in.
const std::size_t kCuts[] = {qoril::decode::kPrescanMaxBytes, qoril::convert::kSliceBytes,
                             2 * qoril::convert::kSliceBytes, std::size_t{1} << 20,
                             (std::size_t{1} << 20) + qoril::convert::kSliceBytes};

// A page with `snippet` straddling every cut, `into` bytes of it before the
// cut, in a filler of markup and text in the page's encoding.
std::string Straddling(const std::string& head, const std::string& filler,
                       const std::string& snippet, std::size_t into) {
    std::string page = head;
    for (const std::size_t cut : kCuts) {
        page += qoril::testing::Repeat(filler, cut - into - page.size());
        page += snippet;
    }
    page += qoril::testing::Repeat(filler, 4096);
    return page;
}

// One kind of page in one style per instance, so that the four, each a
// few hundred pages of a megabyte, run side by side.
class EveryCutTest : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(EveryCutTest, EqualsTheWholePageAtEveryCut) {
    struct Kind {
        const char* name;
        std::string head;
        std::string filler;
        std::vector<std::string> snippets;
    };
    const std::string gbk = "\xD6\xD0\xCE\xC4";  // 中文
    const std::string utf8 = "\xE4\xB8\xAD\xF0\x9F\x98\x80";
    const std::vector<std::string> markup = {"<span class=\"x\">",
                                             "<br/>",
                                             "</P>",
                                             "&nbsp;",
                                             "&#160;",
                                             "&amp;lt;",
                                             "&laquo;",
                                             "\r\n \t",
                                             " \r\n ",
                                             "<head><title>t</title></head>",
                                             "<script>var a = 1 > 0;</script>"};
    std::vector<std::string> gbkSnippets = markup;
    gbkSnippets.push_back(gbk);
    gbkSnippets.push_back("\x81<p>");  // a lead byte before a tag
    std::vector<std::string> utf8Snippets = markup;
    utf8Snippets.push_back(utf8);
    utf8Snippets.push_back("\xE4\xB8");  // a cut character
    const Kind kinds[] = {
        {"undeclared GBK", "<html><body>", "<p>" + gbk + " text &amp; more</p>\r\n", gbkSnippets},
        {"declared UTF-8", "<meta charset=utf-8>", "<div>" + utf8 + " text</div>\n", utf8Snippets},
    };
    const Kind& kind = kinds[std::get<0>(GetParam())];
    const bool readable = std::get<1>(GetParam());
    qoril::testing::TempDir dir;
    {
        for (const std::string& snippet : kind.snippets) {
            // Cut after its first bytes, its middle, and before its last.
            std::set<std::size_t> intos;
            for (const std::size_t into : {std::size_t{1}, std::size_t{2}, snippet.size() / 2,
                                           snippet.size() - 2, snippet.size() - 1}) {
                if (into >= 1 && into < snippet.size()) intos.insert(into);
            }
            for (const std::size_t into : intos) {
                const std::string page = Straddling(kind.head, kind.filler, snippet, into);
                const std::string path = dir.File("page.html", page);
                for (const TextEncoding encoding :
                     {TextEncoding::kGbk, TextEncoding::kUtf8, TextEncoding::kGb18030}) {
                    {
                        Collected out;
                        const SourceFault fault = qoril::sources::StreamSourceText(
                            Source{SourceKind::kLocalFile, path}, FetchSettings{}, out,
                            qoril::sources::ChainOptions{
                                .encoding = encoding,
                                .style = readable ? qoril::sources::TextStyle::kReadable
                                                  : qoril::sources::TextStyle::kRules});
                        ASSERT_FALSE(fault);
                        const std::string whole = readable ? WholeReadableText(page, encoding)
                                                           : WholeText(page, encoding);
                        ASSERT_TRUE(out.text == whole)
                            << kind.name << ", snippet " << ::testing::PrintToString(snippet) << " "
                            << into << " bytes before each cut, encoding "
                            << static_cast<int>(encoding) << (readable ? ", readable" : "") << ": "
                            << out.text.size() << " bytes, not " << whole.size();
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(KindsAndStyles, EveryCutTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Bool()));

// A web page streams from the network in the pieces the connection gives,
// its charset from the header; the text equals the whole page's.
TEST(StreamSourceTextTest, AWebPageEqualsTheWholePage) {
    const std::string page =
        Straddling("<html>", "<p>caf\xE9 &amp; cr\xE8me</p>\r\n", "<b>\xE9</b>", 2);
    const std::string contentType = "text/html; charset=windows-1252";
    qoril::testing::RawServer server([&](const qoril::testing::RawRequest&) {
        return qoril::testing::RawReply{
            qoril::testing::HttpReply(200, {"Content-Type: " + contentType}, page)};
    });
    for (const TextEncoding encoding : {TextEncoding::kGbk, TextEncoding::kUtf8}) {
        Collected out;
        const SourceFault fault = qoril::sources::StreamSourceText(
            Source{SourceKind::kWebPage, server.Url("/page.html")}, FetchSettings{}, out, encoding);
        ASSERT_FALSE(fault);
        EXPECT_TRUE(out.text == WholeText(page, encoding, contentType))
            << static_cast<int>(encoding);
    }
}

// What one source may give: a stream's bytes (a regular file is read to its
// end whatever its size), and any source's text.
TEST(StreamSourceTextTest, LimitsEndTheSourceWithAFailure) {
    qoril::testing::TempDir dir;
    const std::string lines =
        qoril::testing::Repeat("a\n", 2000);  // each line feed makes four bytes
    const std::string linesFile = dir.File("lines.html", lines);
    const std::size_t textBytes = WholeText(lines, TextEncoding::kGbk).size();
    qoril::testing::RawServer server([&](const qoril::testing::RawRequest&) {
        return qoril::testing::RawReply{qoril::testing::HttpReply(200, {}, lines)};
    });
    const Source web{SourceKind::kWebPage, server.Url("/lines.html")};
    const Source local{SourceKind::kLocalFile, linesFile};
    const Source zeros{SourceKind::kLocalFile, "/dev/zero"};
    struct Case {
        const char* name;
        Source source;
        std::uint64_t maxStreamBytes;
        std::uint64_t maxTextBytes;
        SourceFault::Kind want;
    };
    const Case cases[] = {
        {"a device past the stream limit", zeros, 1 << 20, 1 << 20, SourceFault::kTooLarge},
        {"a regular file past it, its text at the limit", local, 100, textBytes,
         SourceFault::kNone},
        {"a file's text past it", local, 100, textBytes - 1, SourceFault::kTextTooLarge},
        {"a web page's text at the limit", web, 100, textBytes, SourceFault::kNone},
        {"a web page's text past it", web, 100, textBytes - 1, SourceFault::kTextTooLarge},
    };
    for (const Case& c : cases) {
        FetchSettings settings;
        settings.maxStreamBytes = c.maxStreamBytes;
        settings.maxTextBytes = c.maxTextBytes;
        Collected out;
        const SourceFault fault =
            qoril::sources::StreamSourceText(c.source, settings, out, TextEncoding::kGbk);
        EXPECT_EQ(fault.kind, c.want) << c.name;
        if (c.want == SourceFault::kNone) {
            EXPECT_EQ(out.text.size(), textBytes) << c.name;
        }
    }
}

}  // namespace
