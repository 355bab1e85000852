/*
 * Joins the tokenizer, the tree of visible elements and the layout into one converter; pieces fed
 * in go to the tokenizer, and Finish ends the page.
 */
#include "convert/readable/readable.h"

#include "convert/readable/html_tokenizer.h"
#include "convert/readable/text_layout.h"
#include "convert/readable/visible_tree.h"

namespace qoril::convert {

// Text flows from the tokenizer through the tree to the layout, which
// hands it to the sink.
struct ReadableConverter::Parts {
    // Members are built in declaration order, and each part is built from the one declared before
    // it, so that order must stay.
    explicit Parts(text::TextSink sink) : layout(std::move(sink)), tree(layout), tokenizer(tree) {}
    TextLayout layout;
    VisibleTree tree;
    HtmlTokenizer tokenizer;
};

ReadableConverter::ReadableConverter(text::TextSink sink)
    : parts_(std::make_unique<Parts>(std::move(sink))) {}

// Defined here, where Parts is complete, as unique_ptr needs the full type to destroy it.
ReadableConverter::~ReadableConverter() = default;

void ReadableConverter::Feed(std::string_view utf8Piece) {
    parts_->tokenizer.Feed(utf8Piece);
}

void ReadableConverter::Finish() {
    parts_->tokenizer.Finish();
}

std::string ConvertHtmlToReadableText(std::string_view utf8Html) {
    std::string text;
    ReadableConverter converter([&text](std::string_view piece) { text.append(piece); });
    converter.Feed(utf8Html);
    converter.Finish();
    return text;
}

}  // namespace qoril::convert
