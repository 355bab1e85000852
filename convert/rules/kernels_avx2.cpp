// The AVX2 build of the converter's passes, compiled with -mavx2 and used
// only when the processor has AVX2, BMI1, POPCNT and PCLMUL.
#include "convert/rules/avx2_isa.h"

namespace qoril::convert::detail {

Kernels Avx2Kernels() {
    return KernelsFor<Avx2Isa>();
}

}  // namespace qoril::convert::detail
