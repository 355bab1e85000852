// The converter's passes with AVX-512 packing, compiled with AVX-512 (F, BW,
// VBMI2) on top of the AVX2 flags and used only when the processor has all
// of them.
//
// The packing of kept bytes is one byte compress per 64-byte block instead
// of eight table shuffles, each of which waits on the length of the one
// before. The compress goes into a register and is stored from there;
// compressing straight to memory is far slower on some processors.
//
// The masks of a block come from 512-bit compares straight into mask
// registers: one load and one compare per byte looked for, where the AVX2
// forms need two of each and a move of each half's mask into a general
// register. On a Sapphire Rapids core this makes the tag pass about a
// quarter faster and the search for tags a fifth.
#include <algorithm>

#include "convert/rules/avx2_isa.h"

namespace qoril::convert::detail {

namespace {

struct Avx512Isa : Avx2Isa {
    static __m512i Load(const char* p) { return _mm512_loadu_si512(p); }
    static std::uint64_t Equal(__m512i v, char c) {
        return _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(c));
    }

    static TagMasks TagMasksOf(const char* p) {
        const __m512i fold = _mm512_set1_epi8(0x20);
        const __m512i v0 = Load(p);
        const __m512i v1 = Load(p + 1);
        const __m512i f1 = _mm512_or_si512(v1, fold);
        const __m512i f2 = _mm512_or_si512(Load(p + 2), fold);
        const std::uint64_t lt = Equal(v0, '<');
        const std::uint64_t br = Equal(f1, 'b') & Equal(f2, 'r');
        const std::uint64_t endP = Equal(v1, '/') & Equal(f2, 'p');
        return {lt, Equal(v0, '>'), lt & (br | endP | Equal(v1, '>'))};
    }

    // ClassifySpecials (kernels.h) by compares of the whole block: no loop
    // over the special '<', whose count is hard to predict.
    static bool ClassifySpecials(const char* p, std::uint64_t special, LineBreakTags& tags) {
        const __m512i fold = _mm512_set1_epi8(0x20);
        const __m512i v1 = Load(p + 1);
        const __m512i f1 = _mm512_or_si512(v1, fold);
        const __m512i f2 = _mm512_or_si512(Load(p + 2), fold);
        const __m512i v3 = Load(p + 3);
        const std::uint64_t gt3 = Equal(v3, '>');
        const std::uint64_t br = special & Equal(f1, 'b') & Equal(f2, 'r');
        const std::uint64_t br4 = br & gt3;
        const std::uint64_t br5 = br & Equal(v3, '/') & Equal(Load(p + 4), '>');
        const std::uint64_t paragraphEnd = special & Equal(v1, '/') & Equal(f2, 'p') & gt3;
        const std::uint64_t empty = special & Equal(v1, '>');
        tags.br = br4 | br5;
        // Every byte of each "<br>" (4) and "<br/>" (5).
        tags.brBytes = br4 * 0xF | br5 * 0x1F;
        tags.paragraphEnd = paragraphEnd;
        // A tag must end in the block; after "</p>" the CR LF goes at byte
        // i + 4, which must lie in it too.
        constexpr std::uint64_t kAll = ~std::uint64_t{0};
        return empty == 0 && (br4 & (kAll << 61)) == 0 &&
               ((br5 | paragraphEnd) & (kAll << 60)) == 0;
    }

    static BlockMasks TwoMasks(const char* p, char a, char b) {
        const __m512i v = Load(p);
        return {Equal(v, a), Equal(v, b)};
    }

    static std::uint64_t SpaceMask(const char* p) { return SpaceMaskOf(Load(p)); }
    static std::uint64_t SpaceMaskOf(__m512i v) {
        // '\t' to '\r' are the bytes whose distance above '\t' is at most 4.
        return Equal(v, ' ') | _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('\t')),
                                                      _mm512_set1_epi8(4));
    }

    static std::uint64_t TagStartMask(const char* p, char lower1, char lower2) {
        const __m512i fold = _mm512_set1_epi8(0x20);
        return Equal(Load(p), '<') & Equal(_mm512_or_si512(Load(p + 1), fold), lower1) &
               Equal(_mm512_or_si512(Load(p + 2), fold), lower2);
    }

    static char* Pack(char* out, const char* p, std::uint64_t kept) {
        const __m512i bytes = _mm512_loadu_si512(p);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(kept, bytes));
        return out + __builtin_popcountll(kept);
    }
};

// The bytes 0 to 63, the indexes of a byte permute that moves nothing.
struct ByteIndexes {
    alignas(64) char bytes[64];
};

constexpr ByteIndexes MakeByteIndexes() {
    ByteIndexes indexes{};
    for (int i = 0; i < 64; ++i)
        indexes.bytes[i] = static_cast<char>(i);
    return indexes;
}

constexpr ByteIndexes kByteIndexes = MakeByteIndexes();

// The bytes of v from byte `by` on, moved to the front.
inline __m512i ShiftDown(__m512i v, int by) {
    const __m512i from = _mm512_add_epi8(_mm512_load_si512(kByteIndexes.bytes),
                                         _mm512_set1_epi8(static_cast<char>(by)));
    return _mm512_mask_permutexvar_epi8(v, ~std::uint64_t{0}, from, v);
}

// What the entities of a block change in it.
struct BlockEntities {
    std::uint64_t dropped;      // bytes after the '&' of each entity
    std::uint64_t spaces;       // bytes of "&nbsp;" and "&#160;"
    std::uint64_t nextDropped;  // bytes of the next block that end an entity
    std::uint64_t nextSpaces;   // the same, of a "&nbsp;" or "&#160;"
};

// Decodes the entities at the '&' of the block at `block` (bits of
// `amps`), writing the byte each becomes at its place in `decoded`. Out of
// line: few blocks hold a '&', and the loop of blocks keeps its state in
// registers without it.
[[gnu::noinline]] BlockEntities DecodeBlockEntities(const char* block, const char* end,
                                                    std::uint64_t amps, char* decoded) {
    BlockEntities entities{0, 0, 0, 0};
    for (; amps != 0; amps &= amps - 1) {
        const int i = __builtin_ctzll(amps);
        const char* const at = block + i;
        char* decodedEnd = decoded + i;
        const int length = static_cast<int>(DecodeEntity(at, end, decodedEnd) - at);
        if (length == 1) continue;
        // The bytes after the '&', in this block and the next.
        const std::uint64_t rest =
            i == 63 ? 0 : (~std::uint64_t{0} >> (64 - std::min(length - 1, 63 - i))) << (i + 1);
        const std::uint64_t nextRest =
            i + length > 64 ? (std::uint64_t{1} << (i + length - 64)) - 1 : 0;
        entities.dropped |= rest;
        entities.nextDropped |= nextRest;
        if (decoded[i] == ' ') {
            entities.spaces |= (std::uint64_t{1} << i) | rest;
            entities.nextSpaces |= nextRest;
        }
    }
    return entities;
}

// Rules 6 to 13 over 64-byte blocks, settled by masks with no branch per
// line feed or per white-space run.
//
// Rule 7 makes every maximal white-space run that holds a line feed one
// empty line. Within a block the runs are found from the white-space and
// line-feed masks: adding the line feeds to the white space carries each
// one to the end of its run, which marks the ends of the runs with a line
// feed among the ends of all runs; PEXT and PDEP carry those marks over to
// the runs' starts, and the difference of ends and starts covers the runs.
// The kept bytes are packed out with one compress, and the empty lines are
// written at their runs' starts between stores of the packed bytes.
//
// A run that goes on across a block edge is carried as state: one whose
// line feed has been seen is dropped to its end; one without is written as
// it is, and taken back (the output pointer set back to where it began) if
// a line feed follows in it.
//
// Every entity starts at a '&' and becomes one byte, so each '&' of a block
// is decoded on its own: the '&' is replaced and the rest of the entity
// dropped (in the next block too when it reaches there). "&nbsp;" and
// "&#160;" count as white space for rule 7, as rule 6 makes them spaces
// before it runs.
// The state that DecodeBlock carries from one block to the next.
struct DecodeState {
    // The white-space run that reaches into the next block: one whose line
    // feed has made its empty line (1 or 0), or one without a line feed so
    // far (1 or 0), whose last `plainWritten` bytes of output are its own.
    std::uint64_t inBrokenRun = 0;
    std::uint64_t inPlainRun = 0;
    std::uint64_t plainWritten = 0;
    // Bytes at the start of the next block that end an entity of this one,
    // and those of them that stand for a space.
    std::uint64_t entityRest = 0;
    std::uint64_t entityRestIsSpace = 0;
};

// One block of DecodeEntitiesAndBreaks512: the 64 bytes at `block` (of
// which `valid` are text, the rest read as zero), written at `out`.
[[gnu::always_inline]] inline char* DecodeBlock(__m512i bytes, std::uint64_t valid,
                                                const char* block, const char* end,
                                                DecodeState& state, char* out) {
    constexpr std::uint64_t kAll = ~std::uint64_t{0};
    std::uint64_t spaces = Avx512Isa::SpaceMaskOf(bytes);
    const std::uint64_t lineFeeds = Avx512Isa::Equal(bytes, '\n');
    // Entities: those of this block, and the end of one from the block
    // before.
    const std::uint64_t amps = Avx512Isa::Equal(bytes, '&');
    std::uint64_t dropped = 0;
    if ((amps | state.entityRest) != 0) {
        dropped = state.entityRest;
        spaces |= state.entityRestIsSpace;
        state.entityRest = 0;
        state.entityRestIsSpace = 0;
        if (amps != 0) {
            alignas(64) char decoded[64];
            const BlockEntities entities = DecodeBlockEntities(block, end, amps, decoded);
            bytes = _mm512_mask_loadu_epi8(bytes, amps, decoded);
            dropped |= entities.dropped;
            spaces |= entities.spaces;
            state.entityRest = entities.nextDropped;
            state.entityRestIsSpace = entities.nextSpaces;
        }
    }
    // The run that goes on into the next block: the bytes above the last
    // one that is not white space (all of them when there is none). It is
    // found from this block alone, so that the state for the next block
    // does not wait for the rest of this one.
    const std::uint64_t words = ~spaces;
    const std::uint64_t trail = words != 0 ? ~(kAll >> __builtin_clzll(words)) : kAll;
    const std::uint64_t trailBroken = static_cast<std::uint64_t>((trail & lineFeeds) != 0);
    // The run going on from the block before: dropped after its line feed;
    // taken back when its first line feed is here. Selections are made
    // with masks, not branches: which way each goes is hard to predict.
    const std::uint64_t lead = spaces & ~(spaces + 1) & -(state.inBrokenRun | state.inPlainRun);
    const std::uint64_t takeBack =
        state.inPlainRun & static_cast<std::uint64_t>((lead & lineFeeds) != 0);
    const std::uint64_t leadDropped = lead & -(state.inBrokenRun | takeBack);
    // The runs that start here.
    const std::uint64_t runs = spaces & ~lead;
    const std::uint64_t starts = runs & ~(runs << 1);
    const std::uint64_t afterEnds = (runs << 1) & ~runs;
    const std::uint64_t afterBrokenEnds = (runs + (lineFeeds & runs)) & ~runs;
    // Runs that end in the block, paired in order with their starts; a run
    // that goes on into the next block is the last start, which gets no
    // end.
    std::uint64_t breaks = _pdep_u64(_pext_u64(afterBrokenEnds, afterEnds), starts);
    std::uint64_t broken = afterBrokenEnds - breaks;
    // (Not when the run from before fills the block.)
    const std::uint64_t trailIfBroken = trail & -trailBroken & ~lead;
    broken |= trailIfBroken;
    breaks |= (trailIfBroken & -trailIfBroken) | takeBack;
    out -= state.plainWritten & -takeBack;
    const std::uint64_t kept = valid & ~(broken | dropped | leadDropped);
    const __m512i packed = _mm512_maskz_compress_epi8(kept, bytes);
    _mm512_storeu_si512(out, packed);
    // The first two empty lines are written whether or not they are there:
    // one that is not goes after the kept bytes, where the next block
    // writes over it. Most blocks have at most two.
    const std::uint64_t first = breaks & -breaks;
    const std::uint64_t later = breaks & (breaks - 1);
    const std::uint64_t second = later & -later;
    const int firstAt = __builtin_popcountll(kept & (first - 1));
    const int secondAt = __builtin_popcountll(kept & (second - 1));
    std::memcpy(out + firstAt, "\r\n\r\n", 4);
    _mm512_storeu_si512(out + firstAt + 4, ShiftDown(packed, firstAt));
    std::memcpy(out + secondAt + 4, "\r\n\r\n", 4);
    _mm512_storeu_si512(out + secondAt + 8, ShiftDown(packed, secondAt));
    out += (first != 0 ? 4 : 0) + (second != 0 ? 4 : 0);
    for (breaks = later & (later - 1); breaks != 0; breaks &= breaks - 1) {
        const int at = __builtin_popcountll(kept & ((breaks & -breaks) - 1));
        std::memcpy(out + at, "\r\n\r\n", 4);
        out += 4;
        _mm512_storeu_si512(out + at, ShiftDown(packed, at));
    }
    const std::uint64_t written = static_cast<std::uint64_t>(__builtin_popcountll(kept));
    out += written;
    if (lead == kAll) {
        // The whole block goes on with the run from before.
        state.inBrokenRun |= takeBack;
        state.inPlainRun &= ~takeBack;
        state.plainWritten += written;
    } else {
        state.inBrokenRun = trailBroken;
        state.inPlainRun = static_cast<std::uint64_t>(trail != 0) & ~trailBroken;
        state.plainWritten = static_cast<std::uint64_t>(__builtin_popcountll(trail & kept));
    }
    return out;
}

char* DecodeEntitiesAndBreaks512(const char* const s, const std::size_t n, char* out) {
    const char* const end = s + n;
    DecodeState state;
    std::size_t base = 0;
    for (; n - base >= 64; base += 64) {
        out =
            DecodeBlock(_mm512_loadu_si512(s + base), ~std::uint64_t{0}, s + base, end, state, out);
    }
    if (base < n) {
        // Bytes past the text read as zero, which is no white space.
        const std::uint64_t valid = (std::uint64_t{1} << (n - base)) - 1;
        out =
            DecodeBlock(_mm512_maskz_loadu_epi8(valid, s + base), valid, s + base, end, state, out);
    }
    return out;
}

}  // namespace

Kernels Avx512Kernels() {
    Kernels kernels = KernelsFor<Avx512Isa>();
    kernels.decodeEntitiesAndBreaks = DecodeEntitiesAndBreaks512;
    return kernels;
}

}  // namespace qoril::convert::detail
