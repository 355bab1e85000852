#include "convert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "convert/rules/kernels.h"
#include "text/ansi_text.h"

namespace qoril::convert {

namespace {

// The passes for this processor, chosen once.
const detail::Kernels& Chosen() {
    static const detail::Kernels kernels = detail::CanRunAvx512Kernels() ? detail::Avx512Kernels()
                                           : detail::CanRunAvx2Kernels()
                                               ? detail::Avx2Kernels()
                                               : detail::PortableKernels();
    return kernels;
}

const char* FindByte(const char* p, const char* end, char c) {
    if (p >= end) return end;
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

const char* FindTagIgnoreCase(const char* p, const char* end, std::string_view lowerNeedle) {
    return Chosen().findTag(p, end, lowerNeedle.data(), lowerNeedle.size());
}

// Whether "<script" (any case) starts in `before` and ends in `after` once
// they are joined.
bool ScriptTagAcrossCut(std::string_view before, std::string_view after) {
    char joined[12];
    std::memcpy(joined, before.data(), before.size());
    std::memcpy(joined + before.size(), after.data(), after.size());
    const std::size_t size = before.size() + after.size();
    constexpr std::string_view kTag = "<script";
    for (std::size_t i = 0; i < before.size() && i + kTag.size() <= size; ++i) {
        std::size_t k = 0;
        while (k < kTag.size() &&
               (static_cast<unsigned char>(joined[i + k]) | (k > 0 ? 0x20 : 0)) == kTag[k])
            ++k;
        if (k == kTag.size()) return true;
    }
    return false;
}

// Rules 1 and 2 remove whole blocks. For both, a failed match at one start
// means every later start fails too (the later start's end marker would lie
// after this one's), so the scan ends at the first failure: no rescanning of
// the rest of the slice for each further start marker.
//
// RemoveHeadBlocks gives the text after rule 1 as the pieces of `in` that
// it keeps, in order (one piece, the whole text, when nothing matched). The
// text is `in` up to its first zero byte: the searches stop at one, and
// the size of the text is returned.
//
// Its searches for "<head>" also look for "<script" in the text that rule 1
// keeps, so that rule 2 need not scan that text again. It sets `scriptFrom`
// to a position in its result before which no "<script" starts (npos when
// none can start at all): a "<script" there either lies in kept text that
// was searched, or reaches across a place where a block was cut out, or
// lies in kept text that was not searched.
std::size_t RemoveHeadBlocks(std::string_view in, std::vector<std::string_view>& pieces,
                             std::size_t& scriptFrom) {
    const detail::Kernels& kernels = Chosen();
    const char* const data = in.data();
    const char* p = data;
    const char* end = p + in.size();
    std::size_t removedBefore = 0;  // bytes cut out before p
    std::size_t keptBefore = 0;     // bytes kept before p
    const char* firstScript = nullptr;
    scriptFrom = text::npos;
    pieces.clear();
    auto mayStartScriptAt = [&](const char* at) {
        scriptFrom = std::min(scriptFrom, static_cast<std::size_t>(at - data) - removedBefore);
    };
    for (;;) {
        const bool scriptKnown = firstScript != nullptr;
        const char* start = kernels.findTagOrOther(p, end, "<head>", 6, "<script", 7, &firstScript);
        if (!scriptKnown && firstScript != nullptr) mayStartScriptAt(firstScript);
        if (start != end && *start == '\0') end = start;
        if (start == end) break;
        const char* close = FindTagIgnoreCase(start + 6, end, "</head>");
        if (close != end && *close == '\0') end = close;
        if (close == end) {
            mayStartScriptAt(start);  // kept, and not searched for "<script"
            break;
        }
        if (start > p) pieces.emplace_back(p, static_cast<std::size_t>(start - p));
        keptBefore += static_cast<std::size_t>(start - p);
        // A "<script" joined across the cut starts at most 6 bytes before
        // it. Those bytes and the 6 after the cut settle it, unless the
        // bytes before lie in more than one piece.
        const char* const after = close + 7;
        const std::size_t beforeSize =
            std::min<std::size_t>(6, static_cast<std::size_t>(start - p));
        const std::size_t afterSize =
            std::min<std::size_t>(6, static_cast<std::size_t>(end - after));
        if ((p != data && beforeSize < 6) ||
            ScriptTagAcrossCut(std::string_view(start - beforeSize, beforeSize),
                               std::string_view(after, afterSize))) {
            mayStartScriptAt(start - std::min<std::size_t>(6, keptBefore));
        }
        removedBefore += static_cast<std::size_t>(close + 7 - start);
        p = close + 7;
    }
    if (p < end || pieces.empty()) pieces.emplace_back(p, static_cast<std::size_t>(end - p));
    return static_cast<std::size_t>(end - data);
}

// Whether rules 3 to 5 can be run on each of the pieces on its own, their
// results joined: true when no tag is open at the end of any piece but the
// last, so that nothing those rules match reaches across a cut (all their
// matches start with '<', and a match that starts in a piece ends at the
// first '>' after that '<'). After the last '<' of a piece, the first '>'
// closes the tag that may be open, unless that '<' starts a "<br>" or
// "<br/>" (whose '>' rule 3 takes): then a second '>' is needed. A piece
// without '<' leaves things as they were at its start.
bool PiecesStripApart(const std::vector<std::string_view>& pieces) {
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        const std::string_view piece = pieces[k];
        const std::size_t lt = piece.rfind('<');
        if (lt == std::string_view::npos) continue;
        std::size_t gt = piece.find('>', lt);
        if (gt == std::string_view::npos) return false;
        const char* at = piece.data() + lt;
        if (detail::BreakTagLength(at, piece.data() + piece.size()) == gt - lt + 1) {
            gt = piece.find('>', gt + 1);
            if (gt == std::string_view::npos) return false;
        }
    }
    return true;
}

std::string_view RemoveScriptBlocks(std::string_view in, std::string& buffer,
                                    std::size_t searchFrom) {
    if (searchFrom >= in.size()) return in;
    const char* p = in.data();
    const char* const end = p + in.size();
    const char* searchAt = p + searchFrom;
    bool removed = false;
    for (;;) {
        const char* start = FindTagIgnoreCase(searchAt, end, "<script");
        if (start == end) break;
        // `[^>]*?>` can only stop at the first '>' after the name.
        const char* gt = FindByte(start + 7, end, '>');
        if (gt == end) break;
        const char* close = FindTagIgnoreCase(gt + 1, end, "</script>");
        if (close == end) break;
        if (!removed) buffer.clear();
        removed = true;
        buffer.append(p, start);
        p = close + 9;
        searchAt = p;
    }
    if (!removed) return in;
    buffer.append(p, end);
    return buffer;
}

// Working buffers reused from one slice to the next.
class SlicePasses {
  public:
    // Converts one slice, up to its first zero byte; the result stays valid
    // until the next call. `next` is what the caller reads next (the next
    // slice of a page, if any), brought into the cache while this slice is
    // converted. Sets `textSize` to the size of the text before the zero
    // byte (the slice's size when there is none).
    std::string_view Convert(std::string_view slice, std::size_t& textSize,
                             std::string_view next = {}) {
        std::size_t scriptFrom = 0;
        textSize = RemoveHeadBlocks(slice, pieces_, scriptFrom);
        const detail::Kernels& kernels = Chosen();
        Reserve(stripped_, stripSize_, slice.size());
        char* stripped = stripped_.get();
        if (scriptFrom == text::npos && PiecesStripApart(pieces_)) {
            // The pieces around the head blocks straight from the slice,
            // without joining them first. Each brings its share of the next
            // text into the cache.
            std::size_t done = 0;
            for (const std::string_view piece : pieces_) {
                const std::string_view share = next.substr(std::min(done, next.size()));
                stripped = kernels.stripTags(piece.data(), piece.size(), stripped, share.data(),
                                             share.size());
                done += piece.size();
            }
        } else {
            std::string_view text = pieces_[0];
            if (pieces_.size() > 1) {
                headless_.clear();
                for (const std::string_view piece : pieces_)
                    headless_.append(piece);
                text = headless_;
            }
            text = RemoveScriptBlocks(text, scriptless_, scriptFrom);
            stripped =
                kernels.stripTags(text.data(), text.size(), stripped, next.data(), next.size());
        }
        const std::size_t strippedSize = static_cast<std::size_t>(stripped - stripped_.get());
        // Rule 7 can turn one line feed into four bytes.
        Reserve(result_, resultSize_, strippedSize * 4);
        const char* resultEnd =
            kernels.decodeEntitiesAndBreaks(stripped_.get(), strippedSize, result_.get());
        return std::string_view(result_.get(), static_cast<std::size_t>(resultEnd - result_.get()));
    }

  private:
    // Plain buffers: std::string::resize would zero-fill bytes that are
    // about to be overwritten.
    static void Reserve(std::unique_ptr<char[]>& buffer, std::size_t& size, std::size_t wanted) {
        if (wanted <= size && buffer) return;
        buffer.reset(new char[wanted + detail::kSlack]);
        size = wanted;
    }

    std::vector<std::string_view> pieces_;
    std::string headless_;
    std::string scriptless_;
    std::unique_ptr<char[]> stripped_;
    std::size_t stripSize_ = 0;
    std::unique_ptr<char[]> result_;
    std::size_t resultSize_ = 0;
};

// Slices of `html` up to its first zero byte. Each slice is searched for
// the zero as it is converted, by the search for head blocks that reads it
// first; one search over the whole page first would read a large page from
// memory twice. The passes over a slice bring the next one into the cache
// as they go, so that neither the search nor the passes wait for memory.
void ConvertSlices(std::string_view html, const text::TextSink& sink) {
    SlicePasses passes;
    for (std::size_t offset = 0; offset < html.size(); offset += kSliceBytes) {
        const std::string_view slice = html.substr(offset, kSliceBytes);
        const std::string_view next = html.substr(offset + slice.size(), kSliceBytes);
        std::size_t textSize = 0;
        const std::string_view converted = passes.Convert(slice, textSize, next);
        if (textSize != 0) sink(converted);
        if (textSize < slice.size()) return;
    }
}

}  // namespace

bool detail::CanRunAvx2Kernels() {
#if defined(QORIL_CONVERT_AVX2)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("pclmul");
#else
    return false;
#endif
}

bool detail::CanRunAvx512Kernels() {
#if defined(QORIL_CONVERT_AVX512)
    return CanRunAvx2Kernels() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
           __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

detail::Kernels detail::PortableKernels() {
    return KernelsFor<PortableIsa>();
}

#if !defined(QORIL_CONVERT_AVX2)
// Never chosen (CanRunAvx2Kernels is false); defined so that callers link.
detail::Kernels detail::Avx2Kernels() {
    return PortableKernels();
}
#endif

#if !defined(QORIL_CONVERT_AVX512)
// Never chosen (CanRunAvx512Kernels is false); defined so that callers link.
detail::Kernels detail::Avx512Kernels() {
    return Avx2Kernels();
}
#endif

class StreamConverter::SliceConverter : public SlicePasses {};

StreamConverter::StreamConverter(text::TextSink sink)
    : sink_(std::move(sink)), converter_(std::make_unique<SliceConverter>()) {}

StreamConverter::~StreamConverter() = default;

void StreamConverter::ConvertOne(std::string_view slice) {
    // Feed has cut the text at its zero byte already.
    std::size_t textSize = 0;
    sink_(converter_->Convert(slice, textSize));
}

void StreamConverter::Feed(std::string_view piece) {
    if (ended_) return;
    const std::string_view text = text::UpToFirstZero(piece);
    ended_ = text.size() < piece.size();
    piece = text;
    if (!pending_.empty()) {
        const std::size_t take = std::min(piece.size(), kSliceBytes - pending_.size());
        pending_.append(piece.substr(0, take));
        piece.remove_prefix(take);
        if (pending_.size() < kSliceBytes) return;
        ConvertOne(pending_);
        pending_.clear();
    }
    // Whole slices straight from the piece, without copying them.
    while (piece.size() >= kSliceBytes) {
        ConvertOne(piece.substr(0, kSliceBytes));
        piece.remove_prefix(kSliceBytes);
    }
    if (!piece.empty()) {
        pending_.reserve(kSliceBytes);
        pending_.assign(piece);
    }
}

void StreamConverter::Finish() {
    if (!pending_.empty()) ConvertOne(pending_);
    pending_.clear();
    ended_ = true;
}

void ConvertHtmlToText(std::string_view html, const text::TextSink& sink) {
    ConvertSlices(html, sink);
}

std::string ConvertHtmlToText(std::string_view html) {
    std::string result;
    // Real pages shrink, though not always to half (text in double-byte
    // characters keeps more). The input size saves every regrowth and its
    // copy; pages of the reserve that are never written cost nothing.
    result.reserve(html.size());
    ConvertSlices(html, [&](std::string_view slice) { result.append(slice); });
    return result;
}

}  // namespace qoril::convert
