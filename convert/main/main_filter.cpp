#include "convert/main/main_filter.h"

#include "convert/main/page_words.h"

namespace qoril::convert::main_text {

MainFilter::MainFilter(const MainChoice& choice, VisibleTree& visible,
                       std::vector<std::string>* links)
    : choice_(choice), visible_(visible), links_(links), inMain_(choice.main == 0) {
    // The page is read from the main element's start tag on.
    if (choice.main != 0) tree_.NumberFrom(choice.main - 1);
}

bool MainFilter::IsLeftOut(std::uint32_t number) {
    // Numbers come in ascending order, as the list is.
    const std::vector<std::uint32_t>& leftOut = choice_.leftOut;
    while (nextLeftOut_ < leftOut.size() && leftOut[nextLeftOut_] < number)
        ++nextLeftOut_;
    return nextLeftOut_ < leftOut.size() && leftOut[nextLeftOut_] == number;
}

void MainFilter::Closed() {
    if (leavingOut_ && tree_.Depth() <= leftOutIndex_) leavingOut_ = false;
    if (inMain_ && choice_.main != 0 && tree_.Depth() <= mainIndex_) {
        inMain_ = false;
        mainDone_ = true;
    }
}

namespace {
constexpr std::size_t kNoticeLength = 200;
}

void MainFilter::Text(std::string_view text) {
    if (!Writing()) return;
    // Only a line of its own can be a notice: text after an inline tag
    // goes straight on.
    if (runPassed_ || !lineStart_) return visible_.Text(text);
    run_.append(text);
    if (run_.size() > kNoticeLength) {
        visible_.Text(run_);
        run_.clear();
        runPassed_ = true;
    }
}

void MainFilter::EndTextRun(Element next) {
    // A site's notice set as a line of its own between the lines of a
    // chapter goes.
    const bool lineEnd = next == kBr || IsBlock(next);
    if (!run_.empty() && !(lineEnd && IsNotice(run_))) visible_.Text(run_);
    run_.clear();
    runPassed_ = false;
    lineStart_ = lineEnd;
}

TokenizerState MainFilter::StartTag(const Tag& tag) {
    const NameInfo name = ElementOf(tag);
    EndTextRun(name.element);
    const std::size_t before = tree_.Depth();
    const TokenizerState state =
        tree_.Start(tag, name, [this](const BlockTree::Open&) { Closed(); });
    (void)before;
    const bool opened = tree_.Depth() > 0 && tree_.Top().number == tree_.Numbered();
    if (opened) {
        const std::uint32_t number = tree_.Top().number;
        if (!inMain_ && !mainDone_ && number == choice_.main) {
            inMain_ = true;
            mainIndex_ = tree_.Depth() - 1;
        } else if (Writing() && IsLeftOut(number)) {
            leavingOut_ = true;
            leftOutIndex_ = tree_.Depth() - 1;
        }
    }
    // Images are left out: the main text keeps what the author wrote, and
    // an image's alt text is as often its file's name.
    if (Writing() && name.element == kVoid && (tag.Name() == "img" || tag.Name() == "image"))
        return state;
    if (Writing()) {
        visible_.StartTag(tag);
        if (links_ != nullptr && name.element == kA && tag.Has(Attribute::kHref) &&
            links_->size() < kMaxMainLinks)
            links_->push_back(tag.Value(Attribute::kHref));
    }
    return state;
}

void MainFilter::EndTag(const Tag& tag) {
    const Element element = ElementOf(tag).element;
    EndTextRun(element);
    if (Writing()) visible_.EndTag(tag);
    tree_.End(tag, element, [this](const BlockTree::Open&) { Closed(); });
}

void MainFilter::EndOfFile() {
    EndTextRun(kBody);
    visible_.EndOfFile();
}

}  // namespace qoril::convert::main_text
