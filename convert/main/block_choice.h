// The first pass of the main-text style: figures of every block as the
// page streams past, and at its end the choice of the main block, what
// inside it is the site's, and the title.
//
// A block of text (what lies between two block boundaries) weighs its
// characters not in links, less twice those in links, less a little for
// being a block at all; prose (with commas and full stops) weighs more,
// and text inside an element the site names as its own (comments,
// sidebars, footers ...) weighs against. An element's score is what its
// blocks weigh; the element with the highest score, raised a little where
// its names say "article" or "content", is the main block. A chapter's
// name in a link ("第十二章 夜雨") weighs as text, so that a table of
// contents is its own main block.
//
// Inside it, these are left out: elements that hide, navigation, asides,
// buttons and forms, elements named as the site's, lists and bars made of
// links, notices and news meta lines, code line numbers, and a "latest
// chapters" box. Memory: figures for the open elements only, a number for
// each element left out, and the texts of the first headings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/main/block_tree.h"
#include "convert/main/page_words.h"
#include "convert/readable/html_tokenizer.h"

namespace qoril::convert::main_text {

struct MainChoice {
    // The main element's number (BlockTree::Open::number); 0: the page.
    std::uint32_t main = 0;
    // No block stands out: the page's whole readable text, nothing left out.
    bool whole = false;
    // Where the main element lies in the page: from the "<" of its start
    // tag to the "<" of the tag that closed it (or the page's end).
    std::uint64_t from = 0;
    std::uint64_t to = UINT64_MAX;
    // The numbers of the elements left out, ascending (the title's heading
    // among them when it lies inside the main element).
    std::vector<std::uint32_t> leftOut;
    // The line the text opens with; empty for none.
    std::string title;
};

// Left-out elements are counted up to this many; past it, the rest of a
// page stays in. A page of 400 MB has fewer blocks worth leaving out.
inline constexpr std::size_t kMaxLeftOut = std::size_t{4} << 20;

class BlockChoice final : public TokenHandler {
  public:
    // `tokenizer`: the one handing this its tokens, asked where tags start.
    explicit BlockChoice(const HtmlTokenizer* tokenizer = nullptr);
    void SetTokenizer(const HtmlTokenizer* tokenizer) { tokenizer_ = tokenizer; }
    void Text(std::string_view text) override;
    TokenizerState StartTag(const Tag& tag) override;
    void EndTag(const Tag& tag) override;
    bool InForeignContent() const override { return tree_.InForeignContent(); }
    void EndOfFile() override;

    // After EndOfFile.
    MainChoice Choose();

  private:
    static constexpr std::size_t kSample = 128;
    struct Figures {
        double score = 0;
        std::uint32_t chars = 0;
        std::uint32_t linkChars = 0;
        std::uint32_t chapterChars = 0;  // in links that name chapters
        std::uint32_t stops = 0;
        std::uint64_t goodBefore = 0;  // prose of the page before it opened
        std::uint64_t from = 0;        // where its start tag begins
        NameSignal signal = NameSignal::kNone;
        bool hides = false;
        bool chrome = false;       // inside an element the site names as its own
        bool latestBox = false;    // a "latest chapters" heading was its last heading child
        bool blockInside = false;  // holds a block element: more than one line
        bool post = false;         // named as a forum's post
        bool poster = false;       // named as a poster's box, or holds one
        std::uint16_t posts = 0;   // forum posts closed inside it
        std::uint16_t sampleLength = 0;
        char sample[kSample];
    };
    struct Heading {
        std::uint32_t number;
        std::uint32_t end;  // the last number inside it
        Element element;
        std::uint64_t goodBefore;
        std::string text;
    };
    struct Best {
        std::uint32_t number = 0;
        std::uint32_t end = 0;
        double score = 0;
        std::uint64_t goodBefore = 0;
        std::uint64_t from = 0;
        std::uint64_t to = UINT64_MAX;
        std::uint32_t parent = 0;  // the number of the element around it; 0 for the page
        bool chapters = false;     // mostly links that name chapters: a table of contents
    };
    static constexpr std::size_t kCandidates = 64;

    void Closed(const BlockTree::Open& open);
    void FlushBlock();
    Figures& Innermost() { return figures_.empty() ? root_ : figures_.back(); }
    bool LeaveOut(const BlockTree::Open& open, const Figures& f, const Figures& parent) const;
    void Propagate(const Figures& f, Element element, Figures& parent, bool leftOut);
    std::string TitleFor(const Best& main, std::uint32_t* heading) const;
    // The h1 that names the page: the one its <title> holds most of, else
    // the first.
    const Heading* TitleHeading() const;
    void Consider(const Best& candidate);

    // What an element's names say, worked out once per set of names: pages
    // of a site give the same names to many elements.
    static NameSignal SignalOf(const Tag& tag, unsigned* marks);

    const HtmlTokenizer* tokenizer_;
    // Where the token being read starts: what it closes ends there.
    std::uint64_t tokenStart_ = 0;
    BlockTree tree_;
    std::vector<Figures> figures_;  // one per open element of tree_
    Figures root_;
    std::size_t firstNotFull_ = 0;  // figures_ from here on want more sample text
    std::size_t hiddenDepth_ = 0;
    std::size_t chromeDepth_ = 0;
    std::size_t linkDepth_ = 0;
    std::size_t figcaptionDepth_ = 0;
    // The block being read.
    TextWeight block_;
    std::uint32_t blockLinkChars_ = 0;
    std::uint32_t blockChapterChars_ = 0;
    std::uint64_t good_ = 0;  // prose read so far
    bool inTitle_ = false;
    std::string pageTitle_;
    int headingDepth_ = 0;
    std::string headingText_;
    std::vector<Heading> headings_;
    std::vector<std::uint32_t> leftOut_;
    std::vector<std::uint32_t> metaLines_;
    mutable bool metaLine_ = false;  // LeaveOut found a news meta line
    // The highest-scoring elements, best first; the choice weighs them
    // again by where the page's title heading stands.
    std::vector<Best> best_;
    bool finished_ = false;
};

}  // namespace qoril::convert::main_text
