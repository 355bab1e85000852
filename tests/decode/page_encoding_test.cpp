// Which encoding a page is decoded from, and the text it gives in both text
// forms: declarations in the header, in meta tags of every spelling and
// place, and pages that declare nothing.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>

#include "decode/decode.h"

namespace qoril::decode {
namespace {

// Code page 936 form of UTF-8 text as ICU gives it: one "?" for each
// character the code page lacks.
std::string GbkForm(const std::string& utf8) {
    // One status runs through every call. After a failure, each later ICU call returns at once,
    // and the single check at the end reports the failure.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* from = ucnv_open("UTF-8", &status);
    // This ICU table for code page 936 is the standard that the decoder's GBK form is compared
    // against.
    UConverter* to = ucnv_open("windows-936-2000", &status);
    ucnv_setSubstChars(to, "?", 1, &status);
    // With fallbacks off, a character that has no exact mapping becomes the "?" set above, instead
    // of a look-alike byte.
    ucnv_setFallback(to, false);
    // Code page 936 uses at most two bytes for a character, and every UTF-8 character takes at
    // least one, so twice the input plus slack holds the whole result in one call.
    std::string out(utf8.size() * 2 + 16, '\0');
    char* target = out.data();
    const char* source = utf8.data();
    // The pivot carries UTF-16 between the two converters. ucnv_convertEx moves pivotSource and
    // pivotTarget through it, and both must start at its head.
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    // reset=true clears both converters before starting. flush=true marks the input as ended, so a
    // trailing partial UTF-8 sequence is substituted rather than held back.
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, source + utf8.size(), pivot,
                   &pivotSource, &pivotTarget, pivot + 1024, true, true, &status);
    // target points one past the last byte written, so the unused zero-filled tail is cut off.
    out.resize(static_cast<std::size_t>(target - out.data()));
    ucnv_close(from);
    ucnv_close(to);
    EXPECT_TRUE(U_SUCCESS(status));
    return out;
}

std::string Spaces(std::size_t count) {
    return std::string(count, ' ');
}

// The same words in the encodings under test.
const std::string kWordsUtf8 = "中文内容：你好世界。";
// Well-formed UTF-8 but for one stray byte, so that only a declaration
// makes the page UTF-8.
const std::string kStrayUtf8 = kWordsUtf8 + "\xFF";
// How the stray byte reads once the page is decoded as UTF-8: one U+FFFD after the words.
const std::string kStrayUtf8Text = kWordsUtf8 + "\xEF\xBF\xBD";
const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";
const std::string kZhongWenBig5 = "\xA4\xA4\xA4\xE5";
const std::string kZhongWenUtf8 = "中文";
const std::string kNihonSjis = "\x93\xFA\x96\x7B";
const std::string kNihonUtf8 = "日本";
const std::string kHangukEucKr = "\xC7\xD1\xB1\xB9";
const std::string kHangukUtf8 = "한국";
const std::string kCafe1252 = "caf\xE9 \x80";
const std::string kCafeUtf8 = "café €";

// One test page is built as head plus body. encoding is the name DetectPageEncoding must return.
// An empty bodyUtf8 means the UTF-8 form goes unchecked; this is used where a GBK reading of the
// body means nothing.
struct PageCase {
    const char* name;
    std::string head;  // ASCII markup before the body
    std::string body;  // the body in the page's own encoding
    std::string contentType;
    const char* encoding;
    std::string bodyUtf8;  // what the body should read as
};

// Most bodies use kStrayUtf8, which fails the UTF-8 check by itself. Only a working declaration
// makes such a page UTF-8; the cases whose declaration must be ignored come out as GBK.
TEST(PageEncodingTest, DeclarationFormsAndEncodingsInBothForms) {
    const PageCase cases[] = {
        // The HTTP header.
        {"header", "<p>", kStrayUtf8, "text/html; charset=utf-8", "UTF-8", kStrayUtf8Text},
        {"header quoted, capitals", "<p>", kStrayUtf8, "text/html;CHARSET=\"UTF-8\"", "UTF-8",
         kStrayUtf8Text},
        {"header blanks", "<p>", kStrayUtf8, "text/html ;  charset = utf-8 ", "UTF-8",
         kStrayUtf8Text},
        {"header after other parameters", "", kZhongWenBig5,
         "text/html; q=\"a;charset=gbk\"; charset=big5", "Big5", kZhongWenUtf8},
        {"header beats meta", "<meta charset=utf-8>", kZhongWenBig5, "text/html; charset=big5",
         "Big5", kZhongWenUtf8},
        {"unknown header label falls to meta", "<meta charset=big5>", kZhongWenBig5,
         "text/html; charset=nonsense", "Big5", kZhongWenUtf8},
        {"header without a media type is ignored", "", kZhongWenGbk, "charset=big5", "GBK",
         kZhongWenUtf8},
        // Meta tags.
        {"meta charset", "<meta charset=utf-8>", kStrayUtf8, "", "UTF-8", kStrayUtf8Text},
        {"meta charset single quotes", "<meta charset='utf-8'>", kStrayUtf8, "", "UTF-8",
         kStrayUtf8Text},
        {"meta capitals", "<META CHARSET=\"UTF-8\">", kStrayUtf8, "", "UTF-8", kStrayUtf8Text},
        {"meta blanks and slash", "<meta\n charset = \"utf-8\" />", kStrayUtf8, "", "UTF-8",
         kStrayUtf8Text},
        {"http-equiv content",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", kStrayUtf8, "",
         "UTF-8", kStrayUtf8Text},
        {"content before http-equiv",
         "<meta content='text/html;charset=UTF-8' http-equiv=content-type>", kStrayUtf8, "",
         "UTF-8", kStrayUtf8Text},
        {"content without http-equiv is no declaration",
         "<meta content=\"text/html; charset=utf-8\">", kStrayUtf8, "", "GBK", ""},
        {"meta in head with attributes",
         "<html><head lang=\"zh\"><meta charset=\"utf-8\"><title>t</title></head><body>",
         kStrayUtf8, "", "UTF-8", kStrayUtf8Text},
        {"HTML5 page without head", "<!DOCTYPE html><meta charset=utf-8><title>t</title>",
         kStrayUtf8, "", "UTF-8", kStrayUtf8Text},
        {"fake meta in a comment", "<!-- <meta charset=big5> --><meta charset=utf-8>", kStrayUtf8,
         "", "UTF-8", kStrayUtf8Text},
        {"fake meta in another tag's attribute",
         "<div title=\"<meta charset=big5>\"><meta charset=utf-8>", kStrayUtf8, "", "UTF-8",
         kStrayUtf8Text},
        {"fake meta in <!...>, </...> and <?...>",
         "<!x <meta charset=big5>></x <meta charset=big5>><? <meta charset=big5>>"
         "<meta charset=utf-8>",
         kStrayUtf8, "", "UTF-8", kStrayUtf8Text},
        {"first of two charsets", "<meta charset=utf-8 charset=big5>", kStrayUtf8, "", "UTF-8",
         kStrayUtf8Text},
        {"meta past 1024 bytes before </head>",
         "<head><title>" + Spaces(2000) + "</title><meta charset=utf-8></head>", kStrayUtf8, "",
         "UTF-8", kStrayUtf8Text},
        {"meta after </head> within 1024 bytes", "<head></head><meta charset=utf-8>", kStrayUtf8,
         "", "UTF-8", kStrayUtf8Text},
        {"meta after </head> past 1024 bytes is ignored",
         "<head></head>" + Spaces(2000) + "<meta charset=utf-8>", kStrayUtf8, "", "GBK", ""},
        {"meta after <body> past 1024 bytes is ignored",
         "<body>" + Spaces(2000) + "<meta charset=utf-8>", kStrayUtf8, "", "GBK", ""},
        {"meta past 65536 bytes is ignored", "<head>" + Spaces(70000) + "<meta charset=utf-8>",
         kStrayUtf8, "", "GBK", ""},
        {"meta cut off at 65536 bytes is ignored",
         "<head>" + Spaces(65536 - 20) + "<meta charset=utf-8>", kStrayUtf8, "", "GBK", ""},
        // Labels.
        {"gb2312", "<meta charset=gb2312>", kZhongWenGbk, "", "GBK", kZhongWenUtf8},
        {"x-gbk", "<meta charset=x-gbk>", kZhongWenGbk, "", "GBK", kZhongWenUtf8},
        {"gb18030 four-byte sequence", "<meta charset=gb18030>", "\x81\x30\x89\x38" + kZhongWenGbk,
         "", "gb18030", "ß" + kZhongWenUtf8},
        {"big5", "<meta charset=big5>", kZhongWenBig5, "", "Big5", kZhongWenUtf8},
        {"shift_jis", "<meta charset=shift_jis>", kNihonSjis, "", "Shift_JIS", kNihonUtf8},
        {"euc-kr", "<meta charset=euc-kr>", kHangukEucKr, "", "EUC-KR", kHangukUtf8},
        {"iso-8859-1 is windows-1252", "<meta charset=iso-8859-1>", kCafe1252, "", "windows-1252",
         kCafeUtf8},
        {"latin1", "<meta charset=latin1>", kCafe1252, "", "windows-1252", kCafeUtf8},
        {"ascii", "<meta charset=ascii>", kCafe1252, "", "windows-1252", kCafeUtf8},
        {"utf-16 in a meta means UTF-8", "<meta charset=utf-16>", kStrayUtf8, "", "UTF-8",
         kStrayUtf8Text},
        {"x-user-defined in a meta means windows-1252", "<meta charset=x-user-defined>", kCafe1252,
         "", "windows-1252", kCafeUtf8},
        {"x-user-defined in the header", "", "a\x80\xFF", "text/html; charset=x-user-defined",
         "x-user-defined", "a\xEF\x9E\x80\xEF\x9F\xBF"},
        {"iso-8859-16, which ICU lacks", "<meta charset=iso-8859-16>", "\xA4\xAA\xFF", "",
         "ISO-8859-16", "€Șÿ"},
        {"koi8-r", "<meta charset=koi8-r>", "\xF0\xD2\xC9", "", "KOI8-R", "При"},
        {"unknown label is ignored", "<meta charset=nonsense>", kZhongWenUtf8, "", "UTF-8",
         kZhongWenUtf8},
        {"replacement", "<meta charset=iso-2022-kr>", "abc", "", "replacement", ""},
        // No declaration.
        {"undeclared well-formed UTF-8", "<p>", kWordsUtf8, "", "UTF-8", kWordsUtf8},
        {"undeclared ASCII", "<p>", "abc", "", "GBK", "abc"},
        {"undeclared GBK", "<p>", kZhongWenGbk, "", "GBK", kZhongWenUtf8},
        {"undeclared Big5 goes the GBK way", "<p>", kZhongWenBig5, "", "GBK", ""},
        {"undeclared Shift_JIS goes the GBK way", "<p>", kNihonSjis, "", "GBK", ""},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string page = c.head + c.body;
        // The encoding is checked apart from the text, so a wrong choice that happens to decode
        // the same bytes alike is still caught.
        EXPECT_EQ(DetectPageEncoding(page, c.contentType), c.encoding);
        const std::string utf8 = DecodeHtmlBytes(page, {TextForm::kUtf8, c.contentType});
        const std::string gbk = DecodeHtmlBytes(page, {TextForm::kGbk, c.contentType});
        // The replacement encoding turns the whole page, head included, into one replacement
        // character. That is U+FFFD in the UTF-8 form and "?" in the GBK form.
        if (std::string_view(c.encoding) == "replacement") {
            EXPECT_EQ(utf8, "\xEF\xBF\xBD");
            EXPECT_EQ(gbk, "?");
        } else if (std::string_view(c.encoding) == "GBK") {
            // A GBK page passes into the GBK form unchanged.
            EXPECT_EQ(gbk, page);
            // An empty bodyUtf8 marks a page that is not truly GBK. Only the byte-for-byte
            // pass-through above applies to it.
            if (!c.bodyUtf8.empty()) {
                EXPECT_EQ(utf8, c.head + c.bodyUtf8);
            }
        } else {
            EXPECT_EQ(utf8, c.head + c.bodyUtf8);
            // Every other encoding must give, in the GBK form, ICU's code page 936 conversion of
            // the expected UTF-8 text, with a "?" for each character the code page lacks.
            EXPECT_EQ(gbk, GbkForm(c.head + c.bodyUtf8));
        }
    }
}

// A byte-order mark outranks the header and meta tags, as in the second and fourth cases. The
// UTF-8 mark is dropped, but the meta tag after it stays in the text. With no mark, a header's
// utf-16 gives UTF-16LE. Only the full three-byte UTF-8 mark counts; the last two pages fall back
// to the GBK guess.
TEST(PageEncodingTest, ByteOrderMarks) {
    struct MarkCase {
        const char* name;
        std::string page;
        std::string contentType;
        const char* encoding;
        std::string utf8;
    };
    const MarkCase cases[] = {
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" + kStrayUtf8, "", "UTF-8", kStrayUtf8Text},
        {"UTF-8 mark beats header and meta", "\xEF\xBB\xBF<meta charset=big5>" + kZhongWenUtf8,
         "text/html; charset=gbk", "UTF-8", "<meta charset=big5>" + kZhongWenUtf8},
        {"UTF-16LE", std::string("\xFF\xFE<\0p\0>\0\x2D\x4E\x87\x65", 12), "", "UTF-16LE",
         "<p>中文"},
        {"UTF-16BE", std::string("\xFE\xFF\0<\0p\0>\x4E\x2D\x65\x87", 12),
         "text/html; charset=utf-8", "UTF-16BE", "<p>中文"},
        {"UTF-16 from the header", std::string("\x2D\x4E\x87\x65", 4), "text/html; charset=utf-16",
         "UTF-16LE", "中文"},
        {"EF BB without BF is no mark", "\xEF\xBB" + kZhongWenGbk, "", "GBK", ""},
        {"E9 97 is no mark", "\xE9\x97" + kZhongWenGbk, "", "GBK", ""},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectPageEncoding(c.page, c.contentType), c.encoding);
        const std::string gbk = DecodeHtmlBytes(c.page, {TextForm::kGbk, c.contentType});
        // A page read as GBK passes unchanged into the GBK form, and there is no expected UTF-8
        // text to compare.
        if (std::string_view(c.encoding) == "GBK") {
            EXPECT_EQ(gbk, c.page);
            continue;
        }
        EXPECT_EQ(DecodeHtmlBytes(c.page, {TextForm::kUtf8, c.contentType}), c.utf8);
        // The GBK form is derived from the expected UTF-8 text, so the two forms must agree with
        // each other.
        EXPECT_EQ(gbk, GbkForm(c.utf8));
    }
}

TEST(PageEncodingTest, EveryEncodingDecodesEveryByte) {
    // All bytes but zero, after a declaration of each label's encoding:
    // every decoder opens, never stops early and gives well-formed UTF-8.
    std::string bytes;
    // Bytes 1 to 255 include malformed UTF-8, so an unrecognised label would fall to the GBK
    // guess.
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    for (const char* label :
         {"utf-8",        "ibm866",       "iso-8859-2",   "iso-8859-3",     "iso-8859-4",
          "iso-8859-5",   "iso-8859-6",   "iso-8859-7",   "iso-8859-8",     "iso-8859-8-i",
          "iso-8859-10",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",    "iso-8859-16",
          "koi8-r",       "koi8-u",       "macintosh",    "windows-874",    "windows-1250",
          "windows-1251", "windows-1252", "windows-1253", "windows-1254",   "windows-1255",
          "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "gbk",
          "gb18030",      "big5",         "euc-jp",       "iso-2022-jp",    "shift_jis",
          "euc-kr",       "utf-16be",     "utf-16le",     "x-user-defined"}) {
        SCOPED_TRACE(label);
        const std::string contentType = std::string("text/html; charset=") + label;
        // gbk is the one label expected to give GBK. For any other label, GBK means the label was
        // not recognised and the guess took over.
        if (std::string_view(label) != "gbk") {
            EXPECT_NE(DetectPageEncoding(bytes, contentType), "GBK") << "label not known";
        }
        const std::string utf8 = DecodeHtmlBytes(bytes, {TextForm::kUtf8, contentType});
        UErrorCode status = U_ZERO_ERROR;
        UConverter* check = ucnv_open("UTF-8", &status);
        // The STOP callback makes ucnv_toUChars fail at the first malformed sequence, so a success
        // status means the decoded text is well-formed UTF-8. An output longer than 4096 units
        // would also fail, with a buffer overflow.
        ucnv_setToUCallBack(check, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        UChar out[4096];
        ucnv_toUChars(check, out, 4096, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
        ucnv_close(check);
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // The printable ASCII bytes decode as themselves in all of them but
        // UTF-16 and ISO-2022-JP.
        if (std::string_view(label).starts_with("utf-16") ||
            std::string_view(label) == "iso-2022-jp")
            continue;
        // The run 0x30 to 0x43 must come through as plain ASCII. UTF-16 and ISO-2022-JP were
        // skipped above, so only the decoders that keep ASCII as it is are checked here.
        EXPECT_NE(utf8.find("0123456789:;<=>?@ABC"), std::string::npos);
    }
}

}  // namespace
}  // namespace qoril::decode
