// The second pass of the main-text style: the page's tokens again, handed
// to the readable style's tree and layout only inside the chosen main
// element and outside the elements left out, so that the main text is laid
// out exactly as the readable style lays out a page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/main/block_choice.h"
#include "convert/main/block_tree.h"
#include "convert/readable/html_tokenizer.h"
#include "convert/readable/visible_tree.h"

namespace qoril::convert::main_text {

inline constexpr std::size_t kMaxMainLinks = 100000;

class MainFilter final : public TokenHandler {
  public:
    // `links`: where the main block's link targets go, or null.
    MainFilter(const MainChoice& choice, VisibleTree& visible, std::vector<std::string>* links);

    void Text(std::string_view text) override;
    TokenizerState StartTag(const Tag& tag) override;
    void EndTag(const Tag& tag) override;
    bool InForeignContent() const override { return tree_.InForeignContent(); }
    void EndOfFile() override;

  private:
    bool Writing() const { return inMain_ && !leavingOut_; }
    // The text between two tags is held while it is short enough to be a
    // site's notice, and handed on or dropped whole at the next tag.
    void EndTextRun(Element next);
    void Closed();
    bool IsLeftOut(std::uint32_t number);

    const MainChoice& choice_;
    VisibleTree& visible_;
    std::vector<std::string>* links_;
    BlockTree tree_;
    std::size_t nextLeftOut_ = 0;
    bool inMain_;
    bool mainDone_ = false;
    std::size_t mainIndex_ = 0;  // its place on the stack
    bool leavingOut_ = false;
    std::size_t leftOutIndex_ = 0;
    std::string run_;
    bool runPassed_ = false;
    bool lineStart_ = true;  // the last tag ended a line (a block's edge or a br)  // the run grew
                             // past a notice's length: handed on as it comes
};

}  // namespace qoril::convert::main_text
