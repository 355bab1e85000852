#include "convert/main/main_text.h"

#include <algorithm>
#include <new>

#include "convert/main/block_choice.h"
#include "convert/main/main_filter.h"
#include "convert/main/page_spool.h"
#include "convert/readable/html_tokenizer.h"
#include "convert/readable/readable.h"
#include "convert/readable/text_layout.h"
#include "convert/readable/visible_tree.h"

namespace qoril::convert {

using main_text::BlockChoice;
using main_text::MainChoice;

struct MainTextConverter::Parts {
    Parts(text::TextSink s, MainTextOptions o)
        : sink(std::move(s)), options(o), tokenizer(choice, true) {
        choice.SetTokenizer(&tokenizer);
    }

    // Text on its way to the sink, opened by the title line.
    text::TextSink Titled(bool& wrote) {
        return [this, &wrote](std::string_view piece) {
            if (piece.empty()) return;
            if (!wrote) OpenWithTitle(piece);
            wrote = true;
            sink(piece);
        };
    }

    // The second pass: the spooled page through the filter into the
    // readable tree and layout. Returns whether any text came out.
    bool Write(const MainChoice& chosen) {
        bool wrote = false;
        TextLayout layout(Titled(wrote));
        VisibleTree visible(layout);
        links.clear();
        main_text::MainFilter filter(chosen, visible, options.collectLinks ? &links : nullptr);
        HtmlTokenizer second(filter, true, options.collectLinks);
        // Only the main element's bytes are read again.
        std::uint64_t at = 0;
        spool.Read([&](std::string_view piece) {
            const std::uint64_t end = at + piece.size();
            if (end > chosen.from && at < chosen.to) {
                const std::uint64_t from = std::max(at, chosen.from);
                const std::uint64_t to = std::min(end, chosen.to);
                second.Feed(piece.substr(from - at, to - from));
            }
            at = end;
        });
        second.Finish();
        return wrote;
    }

    // The title line, unless the text already opens with it.
    void OpenWithTitle(std::string_view text) {
        if (title.empty()) return;
        if (text.substr(0, title.size()) == title && text.substr(title.size(), 2) == "\r\n") return;
        sink(title);
        sink("\r\n\r\n");
    }

    text::TextSink sink;
    MainTextOptions options;
    main_text::PageSpool spool;
    BlockChoice choice;
    HtmlTokenizer tokenizer;
    std::string title;
    std::vector<std::string> links;
};

MainTextConverter::MainTextConverter(text::TextSink sink, MainTextOptions options)
    : parts_(std::make_unique<Parts>(std::move(sink), options)) {}

MainTextConverter::~MainTextConverter() = default;

void MainTextConverter::Feed(std::string_view utf8Piece) {
    // A page that cannot be kept for its second reading would lose text
    // without a word: it fails as a page too large for memory does.
    if (!parts_->spool.Append(utf8Piece)) throw std::bad_alloc();
    parts_->tokenizer.Feed(utf8Piece);
}

void MainTextConverter::Finish() {
    Parts& p = *parts_;
    p.tokenizer.Finish();
    MainChoice chosen = p.choice.Choose();
    p.title = chosen.title;
    if (p.spool.Failed()) throw std::bad_alloc();
    if (!p.Write(chosen)) {
        // The main block wrote nothing: the page's whole readable text.
        bool wrote = false;
        ReadableConverter readable(p.Titled(wrote));
        p.spool.Read([&readable](std::string_view piece) { readable.Feed(piece); });
        readable.Finish();
    }
    if (p.spool.Failed()) throw std::bad_alloc();
}

const std::string& MainTextConverter::Title() const {
    return parts_->title;
}

const std::vector<std::string>& MainTextConverter::MainLinks() const {
    return parts_->links;
}

std::string ConvertHtmlToMainText(std::string_view utf8Html) {
    std::string text;
    MainTextConverter converter([&text](std::string_view piece) { text.append(piece); });
    converter.Feed(utf8Html);
    converter.Finish();
    return text;
}

}  // namespace qoril::convert
