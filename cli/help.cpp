// The text of --help (UsageText, options.h), in the messages' language:
// what the program does, how it names the files it writes, every option,
// the order of sources, examples, the messages' language and the exit
// status. The manual page is made from it by help2man.
#include <string>

#include "language.h"
#include "options.h"

namespace qoril::cli {

// Builds the help one paragraph at a time. Each paragraph is its own key passed through Tr, so a
// catalogue translates it whole, and a paragraph with no translation comes back as the English
// unchanged. Only the options paragraph goes through Format, because only it holds a printf
// placeholder. The result is assembled freshly on each call and owns no shared state.
std::string UsageText() {
    // The merged file's offered name is the window's, Chinese in every
    // language: UTF-8 bytes, as it is written, in the locale's set under
    // the Chinese catalogue.
    const std::string merged = "__合并";
    // Under English, SetUpLanguage leaves LC_CTYPE at C. There, InLocaleCharset would send these
    // bytes through iconv into a set that cannot hold Chinese, so the UTF-8 bytes are kept as they
    // are instead.
    const std::string mergedShown = InChinese() ? InLocaleCharset(merged) : merged;
    // Each Tr key must match the catalogue's entry byte for byte, embedded line breaks and the
    // final newline included. Changing a single character of the English leaves that paragraph
    // untranslated until the catalogue holds the new text.
    std::string usage =
        Tr("Usage: qoril-html2txt-cli [OPTION]... [SOURCE]...\n"
           "Turn HTML pages into plain text.\n");
    // The blank lines between paragraphs are appended outside Tr, so no translation has to carry
    // them and a missing one cannot merge two paragraphs.
    usage += "\n";
    // Line breaks are part of each key itself; nothing here rewraps text, so the layout on screen
    // is exactly that of the English or of its translation.
    usage +=
        Tr("SOURCE is an HTML file, - for standard input, or a web address starting\n"
           "with http:// or https:// (any letter case). Each page is decoded as a browser\n"
           "decides its encoding (a byte-order mark, the server's charset, a <meta>\n"
           "declaration, well-formed UTF-8, and failing these GBK) and converted to text\n"
           "with CR LF line breaks. Without SOURCE, the page is read from standard input,\n"
           "unless that is a terminal.\n");
    usage += "\n";
    usage +=
        Tr("Without -o or --merge, the texts go to standard output, one after another,\n"
           "each followed by CR LF when there are several.\n");
    usage += "\n";
    usage +=
        Tr("With -o DIR, each text goes into DIR as the window writes it: a file's text\n"
           "to NAME.txt (its name up to the last dot), a web page's to TITLE.txt, after\n"
           "the page's <title> without the site's name (\"Chapter 1 - Some Site\" gives\n"
           "Chapter 1; decoded, white space collapsed, cut at 200 bytes; with --main the\n"
           "title the text opens with) or, without a title, after the link's text\n"
           "(--follow), the address's last path segment without its extension, or else\n"
           "its host. In every name \\ / : * ? \" < > | become a blank, never two blanks\n"
           "side by side, and leading dots and blanks go, as do trailing blanks.\n"
           "A later source whose name an earlier one of the call took is written as\n"
           "NAME (2).txt, NAME (3).txt ..., with a warning; files from earlier calls are\n"
           "replaced. Each file is written whole or not at all: it is written beside its\n"
           "name and then renamed, so a failed write or an interrupted call never leaves\n"
           "a text cut short, and a name that is a symbolic link, a FIFO, a folder or a\n"
           "device is not written through. A source that cannot be read or fetched (an\n"
           "error status, a broken body, an address that is not http or https) is named\n"
           "with the reason on standard error and writes no file; nor is its text written\n"
           "to standard output.\n");
    usage += "\n";
    // Format runs vsnprintf on the translated text, so a translation must keep exactly one %s, and
    // any literal percent sign added here must be written %%. Tr's format_arg attribute lets the
    // compiler check this format against the one string argument. The empty NAME case is described
    // as the first source's name followed by mergedShown; for a first source ch1.html, that is ch1
    // followed by the merged name.
    usage += Format(
        Tr("Options:\n"
           "  -o, --output-dir=DIR  write the texts into DIR, created when missing\n"
           "      --merge=NAME      write all texts into one file NAME.txt, in DIR or,\n"
           "                        without -o, in the current folder; each text is\n"
           "                        followed by CR LF (in the readable and main styles\n"
           "                        each opens with its title on a line of its own, and\n"
           "                        two empty lines set texts apart). NAME is cleaned as\n"
           "                        every name is;\n"
           "                        an empty NAME takes the first source's name followed\n"
           "                        by %s (for a web page, its address's last segment\n"
           "                        or host). When no source gives a text, no file is\n"
           "                        written and an earlier one stays\n"
           "  -j, --jobs=N          convert N sources at once (default: one per core);\n"
           "                        the files are the same as with -j 1\n"
           "      --encoding=ENC    encoding of what is written: gbk (also cp936, gb2312),\n"
           "                        utf-8 (also utf8) or gb18030, any letter case. GBK\n"
           "                        has \"?\" for what it lacks; UTF-8 and GB18030 keep\n"
           "                        every character of the page. Default: files in GBK,\n"
           "                        as the window writes them; standard output in the\n"
           "                        locale's character set (UTF-8 under a UTF-8 locale,\n"
           "                        GBK otherwise, the C locale too)\n"
           "      --input-encoding=LABEL\n"
           "                        read every page as LABEL (a label of the WHATWG\n"
           "                        Encoding Standard, any letter case: utf-8, gbk,\n"
           "                        gb18030, big5, shift_jis, euc-kr, windows-1252...)\n"
           "                        whatever it declares; a byte-order mark still wins\n"
           "      --style=STYLE     how a page becomes text: rules (the default: the\n"
           "                        thirteen rules of the window, byte for byte),\n"
           "                        readable (the page read as a browser reads it: blocks,\n"
           "                        list items and table rows on lines of their own,\n"
           "                        paragraphs set apart by one empty line, every\n"
           "                        character reference decoded, hidden parts left out)\n"
           "                        or main (only the page's main text, laid out as\n"
           "                        readable and opened by its title: no menus, bars,\n"
           "                        sidebars, footers, comments or ads)\n"
           "      --readable        the same as --style=readable\n"
           "      --main            the same as --style=main\n"
           "      --stdout          write the texts to standard output (the default\n"
           "                        without -o and --merge)\n"
           "      --decoded         write the decoded page instead of its text, to\n"
           "                        standard output\n"
           "      --web             take every SOURCE as a web address (\"example.com/a\")\n"
           "      --timeout=SECS    give up a web page after SECS quiet seconds (default 90)\n"
           "      --retries=N       try a web page up to N more times (0 to 10, default 3)\n"
           "                        when it could not be reached, broke off, timed out\n"
           "                        or answered 429, 500, 502, 503 or 504, after 1, 2,\n"
           "                        4... seconds, or the wait its Retry-After asks for\n"
           "                        when that is 60 seconds or less; 0: no retries\n"
           "      --links           list each page ADDRESS and every link on it, as the\n"
           "                        window's link import lists them, one per line: kind\n"
           "                        (page or link), TAB, tick (1 or 0), TAB, address, TAB,\n"
           "                        link text; \\ TAB CR LF in the last two written as\n"
           "                        \\\\ \\t \\r \\n. Links are resolved against their page\n"
           "  -q, --quiet           no warnings and no progress line; errors are still shown\n"
           "  -h, --help            show this help and exit\n"
           "      --version         show the version and exit\n"),
        mergedShown.c_str());
    usage += "\n";
    // The --follow, --links=main, --per-host and --delay options have their own heading and key,
    // separate from the main options list; a change to either list leaves the other's translation
    // intact.
    usage +=
        Tr("Following a table of contents:\n"
           "      --follow          convert, instead of each SOURCE (a web address or an\n"
           "                        HTML file), the links inside its main block, in page\n"
           "                        order, each once: the chapters of a table of\n"
           "                        contents. Every other option works as for the\n"
           "                        sources themselves. A file's links are resolved\n"
           "                        against the file. A page whose main block holds no\n"
           "                        link is named on standard error and fails the call\n"
           "      --links=main      as --links, with only the links inside each page's\n"
           "                        main block: what --follow would convert\n"
           "      --per-host=N      at most N requests to one host at once, 1 to 16\n"
           "                        (default 2), however large -j is\n"
           "      --delay=SECS      wait at least SECS seconds (0 to 3600, such as 1.5)\n"
           "                        between the starts of two requests to one host\n");
    usage += "\n";
    // --sort likewise sits under its own Order heading as a separate key.
    usage +=
        Tr("Order:\n"
           "      --sort=ORDER      the order the sources are converted and merged in:\n"
           "                        given (the default: as typed) or natural (as the\n"
           "                        window lists files: by name, in the locale's order,\n"
           "                        letters in any case, numbers by value, chapter\n"
           "                        numbers in Chinese numerals too, so that chapter 2\n"
           "                        comes before chapter 10 however the shell lists them)\n");
    usage += "\n";
    usage +=
        Tr("While it works, a progress line (count, total, current name) is shown on\n"
           "standard error when that is a terminal.\n");
    usage += "\n";
    // N and M are literal letters inside the text, not placeholders: this paragraph goes through
    // Tr alone, never Format, so no argument fills them and percent signs would print as written.
    usage +=
        Tr("Unless -q is given, a call ends with one line on standard error, \"N written,\n"
           "M failed\": the sources whose text was written and those that failed.\n");
    usage += "\n";
    // The examples spell the program's name literally, as the Usage line does; renaming the
    // program means editing both keys, and both then need new translations.
    usage +=
        Tr("Examples:\n"
           "  qoril-html2txt-cli page.html | less\n"
           "      read the text of one page\n"
           "  qoril-html2txt-cli -o texts *.html\n"
           "      convert every page of this folder into texts/, in GBK\n"
           "  qoril-html2txt-cli -j 4 -o news --merge all https://example.com/a.htm b.html\n"
           "      fetch and convert both, four at a time, into the one file news/all.txt\n"
           "  curl -s https://example.com/ | qoril-html2txt-cli --encoding=utf-8 | less\n"
           "      convert a page from standard input and read it as UTF-8\n");
    usage += "\n";
    // Describes the rule SetUpLanguage applies: Chinese only when the catalogue is Chinese and the
    // locale's set holds it, English under any other locale, C included.
    usage +=
        Tr("Messages are in Chinese under a zh_* locale in UTF-8 or a GB character set\n"
           "(GBK, GB2312, GB18030) and in English under any other; scripts that read them\n"
           "set LC_ALL=C.\n");
    usage += "\n";
    // The last paragraph has no blank line after it, so the whole text ends in a single newline.
    usage +=
        Tr("Exit status: 0 when every source was read and every file written, 1 when\n"
           "anything failed, 2 on a usage error.\n");
    // The result is a byte string in the locale's character set, catalogue texts and mergedShown
    // alike, ready to be written as it is.
    return usage;
}

}  // namespace qoril::cli
