#include "convert/main/block_choice.h"

#include <algorithm>
#include <array>
#include <functional>

#include "convert/main/main_text.h"

namespace qoril::convert::main_text {

namespace {

constexpr std::size_t kMaxHeadings = 256;
constexpr std::size_t kMaxHeadingText = 512;
constexpr std::size_t kMaxPageTitle = 1024;

void AppendCollapsed(std::string& to, std::string_view text, std::size_t limit) {
    for (char c : text) {
        if (to.size() >= limit) return;
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (space) {
            if (!to.empty() && to.back() != ' ') to += ' ';
        } else {
            to += c;
        }
    }
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    return text.substr(start);
}

// Whether the elements of this kind can be a page's main block.
bool CanBeMain(Element e) {
    return IsBlock(e) && !IsHeading(e) && e != kDt && e != kCaption && e != kFigcaption &&
           e != kHr && e != kTitle && e != kShownRaw;
}

}  // namespace

BlockChoice::BlockChoice(const HtmlTokenizer* tokenizer) : tokenizer_(tokenizer) {
    figures_.reserve(kMaxDepth);
}

NameSignal BlockChoice::SignalOf(const Tag& tag, unsigned* marks) {
    constexpr std::uint32_t kNames =
        (1u << static_cast<int>(Attribute::kClass)) | (1u << static_cast<int>(Attribute::kId)) |
        (1u << static_cast<int>(Attribute::kRole)) | (1u << static_cast<int>(Attribute::kItemprop));
    *marks = 0;
    if ((tag.attributesPresent & kNames) == 0) return NameSignal::kNone;
    std::uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (Attribute a : {Attribute::kClass, Attribute::kId, Attribute::kRole, Attribute::kItemprop})
        hash = (hash ^ std::hash<std::string_view>{}(tag.Value(a))) * 0xFF51AFD7ED558CCDull +
               static_cast<std::uint64_t>(a);
    hash |= 1;  // never the empty slot's 0
    // Direct-mapped by a 64-bit hash, one table per thread for all the
    // pages it converts.
    struct CachedSignal {
        std::uint64_t hash = 0;
        NameSignal signal = NameSignal::kNone;
        unsigned marks = 0;
    };
    thread_local std::array<CachedSignal, 16384> signals;
    CachedSignal& slot = signals[(hash >> 40) % signals.size()];
    if (slot.hash != hash) {
        slot.hash = hash;
        slot.signal = SignalOfNames(tag.Value(Attribute::kClass), tag.Value(Attribute::kId),
                                    tag.Value(Attribute::kRole), tag.Value(Attribute::kItemprop),
                                    &slot.marks);
    }
    *marks = slot.marks;
    return slot.signal;
}

void BlockChoice::Text(std::string_view text) {
    if (inTitle_) {
        AppendCollapsed(pageTitle_, text, kMaxPageTitle);
        return;
    }
    if (hiddenDepth_ > 0 || tree_.InForeignContent()) return;
    const std::uint32_t before = block_.chars;
    Weigh(text, block_);
    const std::uint32_t added = block_.chars - before;
    Figures& innermost = Innermost();
    innermost.chars += added;
    if (linkDepth_ > 0) {
        blockLinkChars_ += added;
        innermost.linkChars += added;
    }
    // A heading's anchor ("#", "¶") is not a part of its text.
    if (headingDepth_ > 0 &&
        !(innermost.signal == NameSignal::kGutter || innermost.signal == NameSignal::kSiteChrome))
        AppendCollapsed(headingText_, text, kMaxHeadingText);
    // The open elements whose samples are not full yet are the innermost
    // ones: an element holds at least the text of any element inside it.
    while (firstNotFull_ < figures_.size() && figures_[firstNotFull_].sampleLength == kSample)
        ++firstNotFull_;
    for (std::size_t i = firstNotFull_; i < figures_.size(); ++i) {
        Figures& f = figures_[i];
        const std::size_t take = std::min<std::size_t>(kSample - f.sampleLength, text.size());
        std::copy_n(text.data(), take, f.sample + f.sampleLength);
        f.sampleLength = static_cast<std::uint16_t>(f.sampleLength + take);
    }
}

void BlockChoice::FlushBlock() {
    const std::uint32_t chars = block_.chars;
    if (chars > 0) {
        const double link = blockLinkChars_ - blockChapterChars_;
        const double text = chars - link;
        // Every block costs a little, so that many short ones (a menu's
        // items) weigh against; a table's cells hold short data and cost
        // less.
        const Element innermost = tree_.Depth() > 0 ? tree_.Top().element : kOther;
        const bool chapters = blockChapterChars_ * 2 >= chars;
        const double cost = innermost == kTd || innermost == kTh || chapters ? 2 : 10;
        // A chapter's name in a link is what a table of contents is for.
        double weight = text - 2 * link + blockChapterChars_ / 2.0 - cost;
        const double prose = static_cast<double>(chars) - blockLinkChars_;
        if (block_.stops > 0 && prose >= 50) {
            weight += prose / 2;
            if (chromeDepth_ == 0) good_ += static_cast<std::uint64_t>(prose);
        }
        Innermost().score += weight;
    }
    block_ = {};
    blockLinkChars_ = blockChapterChars_ = 0;
}

TokenizerState BlockChoice::StartTag(const Tag& tag) {
    const NameInfo name = ElementOf(tag);
    if (tokenizer_ != nullptr) tokenStart_ = tokenizer_->TagStart();
    if (IsBlock(name.element) || name.element == kBr) {
        if (name.element != kBr) FlushBlock();
    }
    const TokenizerState state =
        tree_.Start(tag, name, [this](const BlockTree::Open& open) { Closed(open); });
    // Every element closed on the way took its figures with it: one more
    // open element is the new one.
    if (tree_.Depth() > figures_.size()) {
        const Element element = tree_.Top().element;
        Figures f;
        f.goodBefore = good_;
        f.from = tokenStart_;
        if (!tree_.Top().foreign && element != kForeignHtml) {
            unsigned marks = 0;
            f.signal = SignalOf(tag, &marks);
            f.post = marks & kPostMark;
            f.poster = marks & kPosterMark;
        }
        f.hides = element == kHidden || tag.Has(Attribute::kHidden) ||
                  (tag.Has(Attribute::kStyle) && HidesByStyle(tag.Value(Attribute::kStyle)));
        f.chrome = f.signal == NameSignal::kSiteChrome || element == kNav || element == kAside;
        if (f.hides) ++hiddenDepth_;
        if (f.chrome) ++chromeDepth_;
        if (element == kA) ++linkDepth_;
        if (element == kFigcaption) ++figcaptionDepth_;
        if (element == kTitle) inTitle_ = true;
        if (IsHeading(element)) {
            if (headingDepth_++ == 0) headingText_.clear();
        }
        figures_.push_back(f);
    }
    return state;
}

void BlockChoice::EndTag(const Tag& tag) {
    const NameInfo name = ElementOf(tag);
    if (tokenizer_ != nullptr) tokenStart_ = tokenizer_->TagStart();
    if (IsBlock(name.element)) FlushBlock();
    tree_.End(tag, name.element, [this](const BlockTree::Open& open) { Closed(open); });
}

void BlockChoice::EndOfFile() {
    tokenStart_ = UINT64_MAX;
    FlushBlock();
    tree_.EndOfFile([this](const BlockTree::Open& open) { Closed(open); });
    FlushBlock();
    // The page itself, for text set straight in the body.
    if (root_.score > 0)
        Consider({0, tree_.Numbered(), root_.score, 0, 0, UINT64_MAX, 0,
                  root_.chapterChars * 2 > root_.chars});
    finished_ = true;
}

void BlockChoice::Closed(const BlockTree::Open& open) {
    if (IsBlock(open.element)) FlushBlock();
    Figures f = figures_.back();
    figures_.pop_back();
    if (firstNotFull_ > figures_.size()) firstNotFull_ = figures_.size();
    if (f.hides) --hiddenDepth_;
    if (f.chrome) --chromeDepth_;
    if (open.element == kTitle) inTitle_ = false;
    if (open.element == kFigcaption) --figcaptionDepth_;
    if (open.element == kA) {
        --linkDepth_;
        f.linkChars = f.chars;
        if (IsChapterName({f.sample, f.sampleLength})) {
            f.chapterChars = f.chars;
            blockChapterChars_ += f.chars;
        }
    }
    Figures& parent = Innermost();
    if (IsHeading(open.element)) {
        // A heading holding more than a heading's text is a page whose
        // heading was never closed: not a title, lest it take the text.
        if (--headingDepth_ == 0 && headings_.size() < kMaxHeadings && !f.hides &&
            hiddenDepth_ == 0 && f.chars <= 2 * kMaxHeadingText) {
            headings_.push_back(
                {open.number, tree_.Numbered(), open.element, f.goodBefore, Trimmed(headingText_)});
        }
    }
    // A "latest chapters" heading: the list after it repeats the book's
    // list, up to the next heading of the same parent.
    bool latestHeading = false;
    if (IsHeading(open.element) || open.element == kDt) {
        latestHeading = IsLatestChaptersHeading({f.sample, f.sampleLength});
        parent.latestBox = latestHeading;
    }
    // A forum thread's main text is its first post: the posts after it are
    // replies. A post is named as one and holds a poster's box.
    const bool post = f.post && f.poster && IsBlock(open.element);
    const bool reply = post && parent.posts > 0;
    if (post && parent.posts < UINT16_MAX) ++parent.posts;
    metaLine_ = false;
    const bool leftOut = reply || latestHeading ||
                         (parent.latestBox && !IsHeading(open.element) && open.element != kDt &&
                          f.chapterChars > 0) ||
                         LeaveOut(open, f, parent);
    if (leftOut && leftOut_.size() < kMaxLeftOut) leftOut_.push_back(open.number);
    // A meta line goes from an article, not from a table of contents
    // (where it is the book's author): kept apart until the choice.
    if (!leftOut && metaLine_ && metaLines_.size() < kMaxLeftOut) metaLines_.push_back(open.number);
    // A name such as "sidebar" or "widget" may wrap the article itself: such
    // an element is left out of a main block around it, but may be the
    // main block.
    const bool mayBeMain =
        !leftOut || (f.signal == NameSignal::kMostlySiteChrome && !f.hides && !latestHeading);
    if (mayBeMain && CanBeMain(open.element) && !open.foreign) {
        double score = f.score;
        // Inside what the site names as its own (comments, a sidebar) a
        // block is the main one only when nothing else comes near it: the
        // name may be a layout's ("theiaStickySidebar" around an article).
        if (chromeDepth_ > 0) score *= 0.3;
        if (score > 0) {
            if (f.signal == NameSignal::kArticleBody)
                score *= 1.5;
            else if (f.signal == NameSignal::kMain)
                score *= 1.2;
            if (open.element == kArticle || open.element == kMain) score *= 1.1;
        }
        if (score > 0)
            Consider({open.number, tree_.Numbered(), score, f.goodBefore, f.from,
                      tokenizer_ != nullptr ? tokenStart_ : UINT64_MAX,
                      tree_.Depth() > 0 ? tree_.Top().number : 0, f.chapterChars * 2 > f.chars});
    }
    Propagate(f, open.element, parent, leftOut);
}

bool BlockChoice::LeaveOut(const BlockTree::Open& open, const Figures& f,
                           const Figures& parent) const {
    (void)parent;
    if (f.hides) return true;
    const Element e = open.element;
    if (e == kNav || e == kAside || e == kButton || e == kSelect || e == kDialog || e == kMenu)
        return true;
    if (f.signal == NameSignal::kSiteChrome || f.signal == NameSignal::kGutter) return true;
    if (f.signal == NameSignal::kMostlySiteChrome) return true;
    // A figure's caption stays; captions and credits set apart from one
    // are the picture's, which the main text leaves out.
    if (f.signal == NameSignal::kCaption && figcaptionDepth_ == 0 && open.element != kFigcaption)
        return true;
    if (!IsBlock(e) && e != kInline) return false;
    const double chars = f.chars;
    const double links = f.linkChars - f.chapterChars;
    const double text = chars - f.linkChars;
    if (f.signal == NameSignal::kArticleBody) return false;
    const bool maybeChrome = (f.signal == NameSignal::kMaybeSiteChrome && e != kInline) ||
                             e == kHeader || e == kFooter || e == kForm || e == kFieldset;
    if (maybeChrome && (text < 150 || (links > 0.4 * chars && text < 400))) return true;
    if (e == kInline) {
        // Inline elements only for notices and meta lines set in a span.
        if (chars > 0 && chars < 120 && f.linkChars == 0) {
            const std::string_view sample(f.sample, f.sampleLength);
            if (IsNotice(sample)) return true;
            if (IsMetaLine(sample)) metaLine_ = true;
            return false;
        }
        return false;
    }
    if (chars > 0 && links > 0.5 * chars && text < 200) return true;
    // A notice or a meta line is a line of its own: a box of several lines
    // is weighed by each of them.
    if (chars > 0 && chars < 120 && !f.blockInside) {
        const std::string_view sample(f.sample, f.sampleLength);
        if (IsNotice(sample)) return true;
        if (IsMetaLine(sample) && f.chapterChars == 0) metaLine_ = true;
    }
    return false;
}

// The kept candidates form a heap with the lowest score on top, so that a
// better one replaces it in a few steps.
void BlockChoice::Consider(const Best& candidate) {
    const auto higher = [](const Best& a, const Best& b) { return a.score > b.score; };
    if (best_.size() == kCandidates) {
        if (best_.front().score >= candidate.score) return;
        std::pop_heap(best_.begin(), best_.end(), higher);
        best_.back() = candidate;
    } else {
        best_.push_back(candidate);
    }
    std::push_heap(best_.begin(), best_.end(), higher);
}

void BlockChoice::Propagate(const Figures& f, Element element, Figures& parent, bool leftOut) {
    // What is left out does not count for the score of the block around
    // it, but for a part of its penalty: a block holding the site's parts
    // is less likely the main one. Its text and links still count for the
    // share of links around it: a heading over a dropped list of links is
    // a part of the same box.
    if (leftOut) {
        if (f.score < 0) parent.score += f.score / 4;
    } else {
        parent.score += f.score;
    }
    parent.poster = parent.poster || f.poster;
    parent.blockInside = parent.blockInside || IsBlock(element);
    parent.chars += f.chars;
    parent.linkChars += f.linkChars;
    parent.chapterChars += f.chapterChars;
    parent.stops += f.stops;
}

MainChoice BlockChoice::Choose() {
    MainChoice choice;
    // The main block holds the title heading or starts right after it:
    // of the high scorers, those so placed count more.
    Best main;
    double mainScore = 0;
    const Heading* titled = TitleHeading();
    // Best first; of equals, the innermost (opened last).
    std::sort(best_.begin(), best_.end(), [](const Best& a, const Best& b) {
        return a.score != b.score ? a.score > b.score : a.number > b.number;
    });
    for (const Best& b : best_) {
        double score = b.score;
        // The page as a whole is the main block only when no element of it
        // comes near: when its text stands straight in the body.
        if (b.number == 0) score /= 2;
        if (titled != nullptr && b.number != 0) {
            if (titled->number > b.number && titled->number <= b.end) {
                score *= 1.5;
            } else if (b.number > titled->end && b.goodBefore < titled->goodBefore + 100) {
                score *= 1.3;
            }
        }
        if (score > mainScore) {
            main = b;
            mainScore = score;
        }
    }
    // A table of contents takes in what stands around it as long as that
    // weighs for it: the book's name, author and introduction.
    while (main.chapters && main.number != 0) {
        const auto parent = std::find_if(best_.begin(), best_.end(),
                                         [&](const Best& b) { return b.number == main.parent; });
        if (parent == best_.end() || parent->score < 0.8 * main.score) break;
        main = *parent;
        main.chapters = true;
    }
    if (main.score < 40) {
        choice.whole = true;
        main = {};
    }
    std::uint32_t heading = 0;
    choice.title = WholeUtf8(TitleFor(main, &heading));
    if (!choice.whole) {
        choice.main = main.number;
        choice.from = main.from;
        choice.to = main.to;
        if (!main.chapters) leftOut_.insert(leftOut_.end(), metaLines_.begin(), metaLines_.end());
        std::sort(leftOut_.begin(), leftOut_.end());
        choice.leftOut = std::move(leftOut_);
    }
    // The title opens the text: its heading is not written again.
    if (heading != 0) {
        choice.leftOut.insert(
            std::lower_bound(choice.leftOut.begin(), choice.leftOut.end(), heading), heading);
    }
    return choice;
}

}  // namespace qoril::convert::main_text
