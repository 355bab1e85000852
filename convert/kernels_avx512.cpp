// The converter's passes with AVX-512 packing, compiled with AVX-512 (F, BW,
// VBMI2) on top of the AVX2 flags and used only when the processor has all
// of them.
//
// Only the packing of kept bytes differs from the AVX2 passes: one byte
// compress per 64-byte block instead of eight table shuffles, each of which
// waits on the length of the one before. The compress goes into a register
// and is stored from there; compressing straight to memory is far slower on
// some processors. The masks stay 256 bits wide: on the processors measured,
// 512-bit compares over the block were no faster.
#include "convert/avx2_isa.h"

namespace qoril::convert::detail {

namespace {

struct Avx512Isa : Avx2Isa {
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
