#include "language.h"

#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "decode/decode.h"
#include "text/ansi_text.h"

// Where the installed catalogues lie, relative to the folder of the
// program.
#ifndef QORIL_LOCALE_DIR
#define QORIL_LOCALE_DIR "../share/locale"
#endif

namespace qoril::cli {

namespace {

// The header names a Chinese language: a line "Language: zh", "zh_CN",
// "zh-Hans"...
bool HeaderIsChinese(std::string_view header) {
    constexpr std::string_view kField = "Language:";
    for (std::size_t line = 0; line < header.size();) {
        std::size_t end = header.find('\n', line);
        if (end == std::string_view::npos) end = header.size();
        std::string_view field = header.substr(line, end - line);
        if (field.substr(0, kField.size()) == kField) {
            field.remove_prefix(kField.size());
            while (!field.empty() && field.front() == ' ')
                field.remove_prefix(1);
            return field.substr(0, 2) == "zh" &&
                   (field.size() == 2 || field[2] == '_' || field[2] == '-' || field[2] == '@');
        }
        line = end + 1;
    }
    return false;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// `utf8` through iconv into `codeset`, "?" for what it cannot hold.
std::string ThroughIconv(std::string_view utf8, const char* codeset) {
    const iconv_t converter = ::iconv_open((std::string(codeset) + "//TRANSLIT").c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    std::string out;
    std::vector<char> buffer(256);
    std::string in(utf8);
    char* from = in.data();
    std::size_t left = in.size();
    while (left > 0) {
        char* to = buffer.data();
        std::size_t room = buffer.size();
        const std::size_t done = ::iconv(converter, &from, &left, &to, &room);
        out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // A character the set lacks, or a broken one: "?" in its place.
        out += '?';
        if (errno == EINVAL) break;
        do {
            ++from;
            --left;
        } while (left > 0 && (static_cast<unsigned char>(*from) & 0xC0) == 0x80);
    }
    char* to = buffer.data();
    std::size_t room = buffer.size();
    ::iconv(converter, nullptr, nullptr, &to, &room);
    out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    ::iconv_close(converter);
    return out;
}

// Whether `codeset` is GBK or one of its kin (GB2312, GB18030).
bool IsGbCharset(std::string_view codeset) {
    for (const char* name : {"GBK", "CP936", "GB2312", "EUC-CN", "GB18030"}) {
        if (text::EqualsIgnoreAsciiCase(codeset, name)) return true;
    }
    return false;
}

// Whether the messages' simplified Chinese can be written in `codeset`:
// UTF-8 and the GB sets can; Big5 and the other sets of traditional
// characters lack most of them ("转换" would come out as "??"), and there
// English reads better than a message with holes.
bool CharsetHoldsChinese(std::string_view codeset) {
    return text::EqualsIgnoreAsciiCase(codeset, "UTF-8") ||
           text::EqualsIgnoreAsciiCase(codeset, "utf8") || IsGbCharset(codeset);
}

}  // namespace

std::string ProgramFolder() {
    std::vector<char> path(4096);
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    std::string folder(path.data(), static_cast<std::size_t>(length));
    return folder.substr(0, folder.rfind('/') + 1);
}

void SetUpLanguage() {
    // A build tree keeps the catalogues in "locale" beside the program; an
    // installed program finds them in share/locale.
    const std::string folder = ProgramFolder();
    if (!folder.empty()) {
        const std::string built = folder + "locale";
        const std::string catalogues = IsDirectory(built) ? built : folder + QORIL_LOCALE_DIR;
        ::bindtextdomain(kTextDomain, catalogues.c_str());
    }
    // Only the two categories the messages depend on: numbers, times and
    // collation stay those of "C".
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    if (InChinese() && CharsetHoldsChinese(::nl_langinfo(CODESET))) {
        // The window's reasons are UTF-8 and hold the system's error texts:
        // these come in UTF-8 too, and every reason is converted as a whole.
        ::bind_textdomain_codeset("libc", "UTF-8");
        return;
    }
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_CTYPE, "C");
}

bool InChinese() {
    return HeaderIsChinese(::dgettext(kTextDomain, ""));
}

const char* Tr(const char* english) {
    return ::dgettext(kTextDomain, english);
}

std::string InLocaleCharset(std::string_view utf8) {
    const char* codeset = ::nl_langinfo(CODESET);
    auto is = [codeset](std::string_view name) {
        return text::EqualsIgnoreAsciiCase(codeset, name);
    };
    if (is("UTF-8") || is("utf8")) return std::string(utf8);
    // GB2312 is a part of GBK: what GBK gives, GB2312 holds for the
    // window's wording.
    if (is("GBK") || is("CP936") || is("GB2312") || is("EUC-CN")) return decode::Utf8ToAnsi(utf8);
    if (is("GB18030")) return decode::Utf8ToGb18030(utf8);
    return ThroughIconv(utf8, codeset);
}

namespace {

// The character set the environment's LC_CTYPE names, whatever this
// process's locale is now.
std::string EnvironmentCharset() {
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", nullptr);
    if (locale == nullptr) return "ANSI_X3.4-1968";
    std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return codeset;
}

}  // namespace

bool LocaleCharsetIsGbk() {
    return IsGbCharset(EnvironmentCharset());
}

std::string FromLocaleCharset(std::string_view text) {
    bool ascii = true;
    for (const char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    const std::string codeset = EnvironmentCharset();
    if (ascii || text::EqualsIgnoreAsciiCase(codeset, "UTF-8") ||
        text::EqualsIgnoreAsciiCase(codeset, "ANSI_X3.4-1968")) {
        return std::string(text);
    }
    const iconv_t converter = ::iconv_open("UTF-8", codeset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string in(text);
    std::string out(in.size() * 4 + 4, '\0');
    char* from = in.data();
    std::size_t left = in.size();
    char* to = out.data();
    std::size_t room = out.size();
    const std::size_t done = ::iconv(converter, &from, &left, &to, &room);
    ::iconv_close(converter);
    // Bytes that are no text of the set: taken as they are.
    if (done == static_cast<std::size_t>(-1)) return std::string(text);
    out.resize(out.size() - room);
    return out;
}

std::string ErrorText(int error) {
    const char* text = std::strerror(error);
    return InChinese() ? InLocaleCharset(text) : std::string(text);
}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string out;
    if (length > 0) {
        out.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), format, again);
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return out;
}

}  // namespace qoril::cli
