// The language of the command line's messages. Under a locale whose
// message catalogue for the program is Chinese (any zh_* locale) and whose
// character set holds simplified Chinese (UTF-8, GBK, GB2312, GB18030),
// the help, every message and every reason are Chinese, in the window's
// wording; under any other locale, C, POSIX and zh_TW.BIG5 included, they
// are English, exactly as scripts parse them. Messages are written in the locale's character
// set: the catalogue's texts are converted by gettext, the window's UTF-8
// reasons by InLocaleCharset.
#pragma once

#include <string>
#include <string_view>

namespace qoril::cli {

// The catalogue's domain: its compiled file is LANG/LC_MESSAGES/DOMAIN.mo.
inline constexpr char kTextDomain[] = "qoril-html2txt-cli";

// The folder of the running program, with a trailing "/"; empty if unknown.
std::string ProgramFolder();

// Binds the domain to the catalogues beside the program (a build tree) or
// in its installed share/locale, and takes the character set and the
// messages' language from the environment. When the catalogue found is not
// Chinese, or the character set cannot hold it, both go back to "C", so that every text, the
// system's error texts too, stays English. Called once, before any message.
void SetUpLanguage();

// Whether the messages are Chinese: the active catalogue's header (the
// translation of the empty text) says "Language: zh...".
bool InChinese();

// The catalogue's translation of `english` in the locale's character set,
// or `english` itself. xgettext collects the texts given to it.
const char* Tr(const char* english) __attribute__((format_arg(1)));

// UTF-8 text (a reason worded by the window, a system error text) in the
// locale's character set: unchanged under UTF-8, through the program's own
// GBK and GB18030 encoders, through iconv for any other set.
std::string InLocaleCharset(std::string_view utf8);

// Text typed in the environment's character set (a web address given as an
// argument) as UTF-8, the form addresses are kept in: unchanged under
// UTF-8, ASCII (the C locale) or a set iconv does not know, and where it
// is not text of the set.
std::string FromLocaleCharset(std::string_view text);

// Whether the environment's character set is GBK or one of its kin
// (GB2312, GB18030): arguments typed there are code page 936 text.
bool LocaleCharsetIsGbk();

// The system's text for an errno value, in the messages' language and the
// locale's character set.
std::string ErrorText(int error);

// printf into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qoril::cli
