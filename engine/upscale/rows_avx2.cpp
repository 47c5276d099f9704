// AVX2 variants of the row kernels (runtime dispatch only): the SSE4.2
// arithmetic on 256-bit vectors. Every operation works within 128-bit lanes
// and packs back in the same lane order, so the bytes match the scalar rows.
#include <immintrin.h>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/cubic_vector.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/rows_vector.h"
#include "engine/upscale/sharpen_vector.h"
#include "engine/upscale/trained_vector.h"
#include "engine/upscale/unsharp_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::upscale::avx2 {
namespace {

// The tails go to the SSE4.2 rows.
struct Avx2 : simd::Avx2Lanes {
    static const Dsp& Rest() { return Sse42Dsp(); }
};

using Rows = VectorRows<Avx2>;

// Widen and Narrow cross the 128-bit lanes so that the 16 pixels of a step
// stay in order; everything between them works within lanes.
struct WideLanes : simd::Avx2Lanes {
    static Reg Widen(const uint8_t* p) {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void Narrow(uint8_t* p, Reg v) {
        const __m256i packed = Sequential(_mm256_packus_epi16(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
    static Reg MulHrs16(Reg a, Reg b) { return _mm256_mulhrs_epi16(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
    template <int n>
    static Reg Shl32(Reg a) {
        return _mm256_slli_epi32(a, n);
    }
    static Reg Quotient32(Reg num, Reg den) {
        return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), _mm256_cvtepi32_ps(den)));
    }
};

}  // namespace

// Factor-3 block with rows 1 and 2 side by side, one in each 128-bit lane.
void Finish3x(uint8_t* g, int32_t pitch, __m128i taps, const int16_t* w, uint32_t use) {
    Row0Of3x(g, taps, w, use);
    const int16_t* b1 = w + 26;
    const int16_t* b2 = w + 65;
    const __m256i order = _mm256_broadcastsi128_si256(TripleOrder());
    __m256i acc = _mm256_setzero_si256();
    for (int k = 0; k < 12; k += 2) {
        const __m256i wv = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + 3 * k))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b2 + 3 * k)), 1);
        acc = _mm256_add_epi32(acc,
                               _mm256_madd_epi16(_mm256_shuffle_epi8(wv, order),
                                                 _mm256_broadcastsi128_si256(TapPair3x(taps, k))));
    }
    const int32_t t12 = _mm_extract_epi8(taps, 12);
    acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(_mm256_setr_epi32(b1[36], b1[37], b1[38], 0,
                                                                     b2[36], b2[37], b2[38], 0),
                                                   _mm256_set1_epi32(t12)));
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packs_epi32(_mm256_srai_epi32(acc, 13), _mm256_setzero_si256()),
                            _mm256_setzero_si256());
    const uint32_t r1 = uint32_t(_mm256_extract_epi32(packed, 0)),
                   r2 = uint32_t(_mm256_extract_epi32(packed, 4));
    StoreSelected3(g + pitch, r1, use, 2);
    StoreSelected3(g + 2 * pitch, r2, use, 5);
}

}  // namespace lupex::upscale::avx2

namespace lupex::upscale {

const Dsp& Avx2Dsp() {
    static const Dsp dsp = [] {
        Dsp d = Sse42Dsp();
        d.cubicH2 = avx2::Rows::CubicH2;
        d.cubicV2 = avx2::Rows::CubicV2;
        d.averageRows = avx2::Rows::AverageRows;
        d.cubicV3 = avx2::Rows::CubicV3;
        d.edgeRow = avx2::Rows::EdgeRow;
        d.trained3x = TrainedBlock<3, avx2::Finish3x>;
        d.refineRow3x = RefineRow<3, avx2::Finish3x>;
        d.sharpenRow = SharpenVector<avx2::WideLanes>::Row;
        d.cubicColumns = CubicVector<avx2::WideLanes>::Columns;
        d.catmullColumns = CubicVector<avx2::WideLanes>::Catmull;
        d.unsharp3Row = UnsharpVector<avx2::WideLanes>::Row3;
        return d;
    }();
    return dsp;
}

}  // namespace lupex::upscale
