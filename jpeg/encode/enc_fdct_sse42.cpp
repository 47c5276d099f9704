// The forward transform with quantisation, one block in eight 16-bit lanes.
#include "jpeg/encode/enc_fdct.h"
#include "jpeg/encode/enc_fdct_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::jpeg {
namespace {

// Widens an 8 x 8 block of samples into eight row registers, runs the shared two-pass transform
// over them and stores the quantised rows. SseQuant hands that transform row v of the table:
// multipliers from entry 8v, biases from 64 + 8v.
struct SseQuant {
    const uint16_t* table;
    __m128i Multipliers(int v) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 8 * v));
    }
    __m128i Biases(int v) const {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 64 + 8 * v));
    }
};

}  // namespace

template <bool biased>
void ForwardDctSse42(int16_t coef[64], const uint8_t* samples, int32_t pixelStep, int32_t rowStep,
                     const uint16_t quant[128]) {
    alignas(16) uint8_t tile[64];
    // The row load below needs eight adjacent bytes, so other steps are gathered first: at step 3,
    // column 2 comes from byte 6.
    if (pixelStep != 1) {
        for (int k = 0; k < 8; ++k)
            for (int u = 0; u < 8; ++u)
                tile[8 * k + u] = samples[ptrdiff_t(k) * rowStep + ptrdiff_t(u) * pixelStep];
        samples = tile;
        rowStep = 8;
    }
    __m128i r[8];
    for (int k = 0; k < 8; ++k) {
        __m128i row =
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + ptrdiff_t(k) * rowStep));
        // Samples stay 0..255 here; Run takes the level shift off its first-pass sums.
        r[k] = _mm_unpacklo_epi8(row, _mm_setzero_si128());
    }
    VectorFdct<simd::Sse42Lanes>::Run<biased>(r, SseQuant{quant});
    for (int v = 0; v < 8; ++v) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + 8 * v), r[v]);
}

// The body is visible only in this source, so both variants are instantiated here.
template void ForwardDctSse42<false>(int16_t*, const uint8_t*, int32_t, int32_t, const uint16_t*);
template void ForwardDctSse42<true>(int16_t*, const uint8_t*, int32_t, int32_t, const uint16_t*);

}  // namespace lupex::jpeg
