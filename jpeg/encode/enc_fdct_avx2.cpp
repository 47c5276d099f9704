// The forward transform with quantisation for two blocks at once: block A in
// the low and block B in the high 128-bit half of every register.
#include "jpeg/encode/enc_fdct.h"
#include "jpeg/encode/enc_fdct_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::jpeg {
namespace {

inline __m256i Pair(const void* a, const void* b) {
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(a))),
        _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
}

struct PairQuant {
    const uint16_t* a;
    const uint16_t* b;
    __m256i Multipliers(int v) const { return Pair(a + 8 * v, b + 8 * v); }
    __m256i Biases(int v) const { return Pair(a + 64 + 8 * v, b + 64 + 8 * v); }
};

}  // namespace

template <bool biased>
void ForwardDctPairAvx2(const ForwardBlock& a, const ForwardBlock& b) {
    __m256i r[8];
    for (int k = 0; k < 8; ++k) {
        __m128i ra =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.samples + ptrdiff_t(k) * a.rowStep));
        __m128i rb =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b.samples + ptrdiff_t(k) * b.rowStep));
        // Row k of A in the low half, of B in the high half, widened to 16 bits.
        r[k] = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(ra, rb));
    }
    VectorFdct<simd::Avx2Lanes>::Run<biased>(r, PairQuant{a.quant, b.quant});
    for (int v = 0; v < 8; ++v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a.coef + 8 * v), _mm256_castsi256_si128(r[v]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b.coef + 8 * v),
                         _mm256_extracti128_si256(r[v], 1));
    }
}

template void ForwardDctPairAvx2<false>(const ForwardBlock&, const ForwardBlock&);
template void ForwardDctPairAvx2<true>(const ForwardBlock&, const ForwardBlock&);

}  // namespace lupex::jpeg
