#include "convert/main/main_text.h"

#include "convert/readable/readable.h"

namespace qoril::convert {

struct MainTextConverter::Parts {
    Parts(text::TextSink s, MainTextOptions o) : sink(std::move(s)), options(o) {}
    text::TextSink sink;
    MainTextOptions options;
    std::string page;
    std::string title;
    std::vector<std::string> links;
};

MainTextConverter::MainTextConverter(text::TextSink sink, MainTextOptions options)
    : parts_(std::make_unique<Parts>(std::move(sink), options)) {}

MainTextConverter::~MainTextConverter() = default;

void MainTextConverter::Feed(std::string_view utf8Piece) {
    parts_->page.append(utf8Piece);
}

void MainTextConverter::Finish() {
    ReadableConverter readable(parts_->sink);
    readable.Feed(parts_->page);
    readable.Finish();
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

std::string CutSiteName(std::string_view title) {
    return std::string(title);
}

}  // namespace qoril::convert
