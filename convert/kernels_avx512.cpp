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
#include "convert/avx2_isa.h"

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
        const __m512i v3 = Load(p + 3);
        const std::uint64_t lt = Equal(v0, '<');
        const std::uint64_t gt3 = Equal(v3, '>');
        const std::uint64_t br = Equal(f1, 'b') & Equal(f2, 'r') & (gt3 | Equal(v3, '/'));
        const std::uint64_t endP = Equal(v1, '/') & Equal(f2, 'p') & gt3;
        return {lt, Equal(v0, '>'), lt & (br | endP | Equal(v1, '>'))};
    }

    static BlockMasks TwoMasks(const char* p, char a, char b) {
        const __m512i v = Load(p);
        return {Equal(v, a), Equal(v, b)};
    }

    static std::uint64_t SpaceMask(const char* p) {
        const __m512i v = Load(p);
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

}  // namespace

Kernels Avx512Kernels() {
    return KernelsFor<Avx512Isa>();
}

}  // namespace qoril::convert::detail
