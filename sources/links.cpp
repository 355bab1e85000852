#include "links.h"

#include <iterator>
#include <optional>

#include "commands.h"
#include "convert/convert.h"
#include "decode/decode.h"
#include "link_search.h"
#include "text/ansi_text.h"

namespace qoril::sources {

namespace {

std::string AsciiLowerString(std::string_view text) {
    return text::ToLowerAscii(text);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           text::EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The scheme of an RFC 3986 reference ("http" of "http://a"), if it has one.
std::optional<std::string_view> SchemeOf(std::string_view reference) {
    if (reference.empty() || !std::isalpha(static_cast<unsigned char>(reference[0]))) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < reference.size(); ++i) {
        const char c = reference[i];
        if (c == ':') return reference.substr(0, i);
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

struct Reference {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

Reference Parse(std::string_view text) {
    Reference parts;
    if (const auto scheme = SchemeOf(text)) {
        parts.scheme = std::string(*scheme);
        text.remove_prefix(scheme->size() + 1);
    }
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = std::string(text.substr(hash + 1));
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = std::string(text.substr(question + 1));
        text = text.substr(0, question);
    }
    if (text.substr(0, 2) == "//") {
        const std::size_t slash = text.find('/', 2);
        parts.authority = std::string(
            text.substr(2, slash == std::string_view::npos ? std::string_view::npos : slash - 2));
        text = slash == std::string_view::npos ? std::string_view() : text.substr(slash);
    }
    parts.path = std::string(text);
    return parts;
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(std::string_view input) {
    std::string output;
    while (!input.empty()) {
        if (input.substr(0, 3) == "../") {
            input.remove_prefix(3);
        } else if (input.substr(0, 2) == "./") {
            input.remove_prefix(2);
        } else if (input.substr(0, 3) == "/./") {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.substr(0, 4) == "/../" || input == "/..") {
            input = input.size() == 3 ? std::string_view("/") : input.substr(3);
            const std::size_t last = output.rfind('/');
            output.erase(last == std::string::npos ? 0 : last);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            const std::size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            const std::size_t length = next == std::string_view::npos ? input.size() : next;
            output.append(input.substr(0, length));
            input.remove_prefix(length);
        }
    }
    return output;
}

std::string Recompose(const Reference& parts) {
    std::string text;
    if (parts.scheme) text.append(*parts.scheme).append(":");
    if (parts.authority) text.append("//").append(*parts.authority);
    text.append(parts.path);
    if (parts.query) text.append("?").append(*parts.query);
    if (parts.fragment) text.append("#").append(*parts.fragment);
    return text;
}

// Appends the code page 936 form of a code point.
void AppendCodePoint(std::string& out, unsigned long codePoint) {
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        out.push_back('?');
        return;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    std::string utf8;
    if (codePoint < 0x800) {
        utf8 += static_cast<char>(0xC0 | (codePoint >> 6));
    } else if (codePoint < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (codePoint >> 12));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | (codePoint >> 18));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (codePoint & 0x3F));
    out.append(decode::Utf8ToAnsi(utf8));
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view href) {
    static constexpr struct {
        std::string_view name;
        char value;
    } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    out.reserve(href.size());
    for (std::size_t i = 0; i < href.size();) {
        const std::size_t semicolon =
            href[i] == '&' ? href.find(';', i + 1) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 32) {
            out.push_back(href[i++]);
            continue;
        }
        const std::string_view name = href.substr(i + 1, semicolon - i - 1);
        bool decoded = false;
        if (name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long codePoint = 0;
            bool valid = !digits.empty();
            for (char c : digits) {
                const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                  : hex && std::isxdigit(static_cast<unsigned char>(c))
                                      ? (std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                                      : -1;
                if (digit < 0) {
                    valid = false;
                    break;
                }
                codePoint = std::min(codePoint * (hex ? 16 : 10) + static_cast<unsigned>(digit),
                                     0x110000UL);
            }
            if (valid) {
                AppendCodePoint(out, codePoint);
                decoded = true;
            }
        } else {
            for (const auto& named : kNamed) {
                if (name == named.name) {
                    out.push_back(named.value);
                    decoded = true;
                    break;
                }
            }
        }
        if (decoded) {
            i = semicolon + 1;
        } else {
            out.push_back(href[i++]);
        }
    }
    return out;
}

std::string ResolveReference(std::string_view base, std::string_view reference) {
    const Reference r = Parse(reference);
    const Reference b = Parse(base);
    Reference t;
    if (r.scheme) {
        t = r;
        t.path = RemoveDotSegments(r.path);
    } else {
        if (r.authority) {
            t.authority = r.authority;
            t.path = RemoveDotSegments(r.path);
            t.query = r.query;
        } else {
            if (r.path.empty()) {
                t.path = b.path;
                t.query = r.query ? r.query : b.query;
            } else {
                if (r.path[0] == '/') {
                    t.path = RemoveDotSegments(r.path);
                } else if (b.authority && b.path.empty()) {
                    t.path = RemoveDotSegments("/" + r.path);
                } else {
                    const std::size_t slash = b.path.rfind('/');
                    const std::string merged =
                        (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) +
                        r.path;
                    t.path = RemoveDotSegments(merged);
                }
                t.query = r.query;
            }
            t.authority = b.authority;
        }
        t.scheme = b.scheme;
    }
    t.fragment = r.fragment;
    return Recompose(t);
}

std::string LinkLocation(std::string_view pageAddress, std::string_view href) {
    const std::string decoded = DecodeCharacterReferences(href);
    if (const auto scheme = SchemeOf(decoded)) {
        const std::string lower = AsciiLowerString(*scheme);
        if (lower != "http" && lower != "https") return std::string(href);
    }
    std::string base(text::TrimBlanks(pageAddress));
    if (!StartsWithIgnoreCase(base, "http://") && !StartsWithIgnoreCase(base, "https://")) {
        base.insert(0, "http://");
    }
    return ResolveReference(base, decoded);
}

std::vector<std::string> SplitAddresses(std::string_view typed, decode::TextForm form) {
    // "；" in code page 936, or in UTF-8.
    const char* fullWidth = form == decode::TextForm::kGbk ? "\xA3\xBB" : "\xEF\xBC\x9B";
    const std::string semicolons = text::ReplaceAll(typed, fullWidth, ";");
    std::vector<std::string> pieces = text::Split(semicolons, ";");
    if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
    return pieces;
}

std::vector<ImportedEntry> PageEntries(std::string_view address, std::string_view page) {
    std::vector<ImportedEntry> entries;
    entries.push_back({SourceKind::kWebPage, std::string(address), std::string(address), true});
    for (const LinkMatch& link : FindLinks(page)) {
        if (!link.href.empty() && (link.href[0] == '#' || link.href[0] == '?')) continue;
        entries.push_back({SourceKind::kWebLink, LinkLocation(address, link.href),
                           convert::ConvertHtmlToText(link.inner), false});
    }
    return entries;
}

WebLinks CollectWebLinks(const std::vector<std::string>& pieces, Progress& progress,
                         const LinkImportOptions& options) {
    WebLinks links;
    SourceList pages;
    for (const std::string& piece : pieces) {
        if (!text::IsBlankText(piece)) pages.push_back({SourceKind::kWebPage, piece});
    }
    PipelineOptions pipelineOptions = options.pipeline;
    pipelineOptions.convert = false;
    Pipeline pipeline(pages, pipelineOptions);
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        pipeline.Prefetch(i, [](int) { return true; });
        if (!WaitForWorker(progress, pipeline.Start(i))) {
            links.complete = false;
            return links;
        }
        const EntryResult page = pipeline.Take(i);
        const std::string& address = pages[static_cast<std::size_t>(i)].location;
        if (page.fault) links.failures.push_back({address, page.fault});
        std::vector<ImportedEntry> entries = PageEntries(address, page.text);
        progress.SetProgress(count, i + 1);
        std::move(entries.begin(), entries.end(), std::back_inserter(links.entries));
    }
    progress.SetProgress(count, 0);
    return links;
}

void ImportWebLinks(SourceListEditor& list, Dialogs& dialogs, PreviewBoxes& boxes,
                    Progress& progress, TextEncoding encoding) {
    if (progress.Busy()) return;
    BusyScope busy(progress);
    const std::string prompt = std::string("请输入完整的网页路径(URL)。\r\n例如：") + kHomePage +
                               "\r\n多个网址以分号分隔，如果页面链接太多建议分批转换。";
    const std::optional<std::string> typed = dialogs.AskText(prompt, "输入网页路径", "");
    if (!typed || progress.Closing()) return;
    // The import works in the text form of the chosen encoding; the front
    // takes and gives UTF-8.
    const decode::TextForm form = FormOf(encoding);
    const bool gbk = form == decode::TextForm::kGbk;
    auto toUtf8 = [gbk](const std::string& text) { return gbk ? decode::AnsiToUtf8(text) : text; };
    const std::string addresses = gbk ? decode::Utf8ToAnsi(*typed) : *typed;
    if (text::IsBlankText(addresses)) return;
    // The list is replaced: emptied now, filled when every page is in.
    list.ReplaceSources({}, {}, {});
    ClearPreview(boxes);
    LinkImportOptions options;
    options.pipeline.form = form;
    const WebLinks links = CollectWebLinks(SplitAddresses(addresses, form), progress, options);
    if (!links.complete || progress.Closing()) return;
    SourceList sources;
    std::vector<std::string> texts;
    std::vector<bool> ticks;
    sources.reserve(links.entries.size());
    texts.reserve(links.entries.size());
    ticks.reserve(links.entries.size());
    for (const ImportedEntry& entry : links.entries) {
        sources.push_back({entry.kind, entry.location});
        texts.push_back(toUtf8(entry.itemText));
        ticks.push_back(entry.ticked);
    }
    list.ReplaceSources(std::move(sources), texts, ticks);
    if (links.failures.empty()) return;
    std::string message = "以下网页无法下载：";
    for (const PageFailure& failure : links.failures) {
        message += "\r\n" + toUtf8(failure.address) + "：" + DescribeSourceFault(failure.fault);
    }
    dialogs.ShowMessage(message, "提示", MessageIcon::kNone);
}

}  // namespace qoril::sources
