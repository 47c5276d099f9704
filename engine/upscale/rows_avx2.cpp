// AVX2 variants of the row kernels (runtime dispatch only): the SSE4.2
// arithmetic on 256-bit vectors. Every operation works within 128-bit lanes
// and packs back in the same lane order, so the bytes match the scalar rows.
#include <immintrin.h>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/trained_simd.h"

namespace lupex::upscale::avx2 {
namespace {

inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

inline __m256i Half16(__m256i p, __m256i q, __m256i r, __m256i s) {
    const __m256i qr = _mm256_add_epi16(q, r);
    const __m256i nine = _mm256_add_epi16(_mm256_slli_epi16(qr, 3), qr);
    const __m256i v = _mm256_sub_epi16(_mm256_sub_epi16(_mm256_add_epi16(nine, _mm256_set1_epi16(8)), p), s);
    return _mm256_srai_epi16(v, 4);
}

inline __m256i Third32(__m256i qr, __m256i ps, __m256i wqr, __m256i wps) {
    const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(qr, wqr), _mm256_madd_epi16(ps, wps));
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(0x4000)), 15);
}

inline __m256i Pairs(int16_t a, int16_t b) {
    return _mm256_set1_epi32(int32_t(uint16_t(a)) | (int32_t(uint16_t(b)) << 16));
}

}  // namespace

void CubicV2(uint8_t* out, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
             const uint8_t* r3, int32_t width) {
    const __m256i z = _mm256_setzero_si256();
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i a = Load(r0 + x), b = Load(r1 + x), c = Load(r2 + x), d = Load(r3 + x);
        const __m256i lo = Half16(_mm256_unpacklo_epi8(a, z), _mm256_unpacklo_epi8(b, z),
                                  _mm256_unpacklo_epi8(c, z), _mm256_unpacklo_epi8(d, z));
        const __m256i hi = Half16(_mm256_unpackhi_epi8(a, z), _mm256_unpackhi_epi8(b, z),
                                  _mm256_unpackhi_epi8(c, z), _mm256_unpackhi_epi8(d, z));
        Store(out + x, _mm256_packus_epi16(lo, hi));
    }
    Sse42Dsp().cubicV2(out + x, r0 + x, r1 + x, r2 + x, r3 + x, width - x);
}

void AverageRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width) {
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) Store(out + x, _mm256_avg_epu8(Load(a + x), Load(b + x)));
    Sse42Dsp().averageRows(out + x, a + x, b + x, width - x);
}

void CubicH2(uint8_t* row, int32_t width) {
    if (width < 4) {
        scalar::CubicH2(row, width);
        return;
    }
    const __m256i even = _mm256_set1_epi16(0x00FF);
    int32_t k = 1;
    for (; 2 * k + 36 <= width && 2 * (k + 15) + 1 < width - 4; k += 16) {
        uint8_t* p = row + 2 * k - 2;
        const __m256i ep = _mm256_and_si256(Load(p), even), eq = _mm256_and_si256(Load(p + 2), even);
        const __m256i er = _mm256_and_si256(Load(p + 4), even), es = _mm256_and_si256(Load(p + 6), even);
        const __m256i v = _mm256_min_epi16(_mm256_max_epi16(Half16(ep, eq, er, es), _mm256_setzero_si256()),
                                           _mm256_set1_epi16(255));
        Store(p + 2, _mm256_or_si256(eq, _mm256_slli_epi16(v, 8)));
    }
    scalar::CubicH2From(row, width, 2 * k + 1);
    scalar::CubicH2Borders(row, width);
}

void CubicV3(uint8_t* out1, uint8_t* out2, const uint8_t* r0, const uint8_t* r1,
             const uint8_t* r2, const uint8_t* r3, int32_t width) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i wNear = Pairs(kThirdNear, kThirdFar), wFar = Pairs(kThirdFar, kThirdNear);
    const __m256i oNear = Pairs(kThirdOuterNear, kThirdOuterFar), oFar = Pairs(kThirdOuterFar, kThirdOuterNear);
    int32_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i p = Load(r0 + x), q = Load(r1 + x), r = Load(r2 + x), s = Load(r3 + x);
        const __m256i qrlo = _mm256_unpacklo_epi8(q, r), qrhi = _mm256_unpackhi_epi8(q, r);
        const __m256i pslo = _mm256_unpacklo_epi8(p, s), pshi = _mm256_unpackhi_epi8(p, s);
        const __m256i qr[4] = {_mm256_unpacklo_epi8(qrlo, z), _mm256_unpackhi_epi8(qrlo, z),
                               _mm256_unpacklo_epi8(qrhi, z), _mm256_unpackhi_epi8(qrhi, z)};
        const __m256i ps[4] = {_mm256_unpacklo_epi8(pslo, z), _mm256_unpackhi_epi8(pslo, z),
                               _mm256_unpacklo_epi8(pshi, z), _mm256_unpackhi_epi8(pshi, z)};
        __m256i a[4], b[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = Third32(qr[i], ps[i], wNear, oNear);
            b[i] = Third32(qr[i], ps[i], wFar, oFar);
        }
        Store(out1 + x, _mm256_packus_epi16(_mm256_packs_epi32(a[0], a[1]), _mm256_packs_epi32(a[2], a[3])));
        Store(out2 + x, _mm256_packus_epi16(_mm256_packs_epi32(b[0], b[1]), _mm256_packs_epi32(b[2], b[3])));
    }
    Sse42Dsp().cubicV3(out1 + x, out2 + x, r0 + x, r1 + x, r2 + x, r3 + x, width - x);
}

void EdgeRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
             uint8_t* map, int32_t width, int32_t factor) {
    if (width < 4) {
        scalar::EdgeRow(above, row, below, grid, map, width, factor);
        return;
    }
    grid[0] = row[0];
    const __m256i z = _mm256_setzero_si256(), thr = _mm256_set1_epi16(kEdgeThreshold);
    const __m256i one = _mm256_set1_epi8(1), odd = _mm256_set1_epi16(int16_t(0xFF00));
    int32_t x = 1;
    for (; x + 33 <= width; x += 32) {
        const __m256i c = Load(row + x), l = Load(row + x - 1), r = Load(row + x + 1);
        const __m256i u = Load(above + x), d = Load(below + x);
        auto edge = [&](bool high) {
            auto half = [&](__m256i v) { return high ? _mm256_unpackhi_epi8(v, z) : _mm256_unpacklo_epi8(v, z); };
            const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(half(l), half(r)), _mm256_add_epi16(half(u), half(d)));
            const __m256i lap = _mm256_sub_epi16(sum, _mm256_slli_epi16(half(c), 2));
            return _mm256_cmpgt_epi16(_mm256_abs_epi16(lap), thr);
        };
        const __m256i marks = _mm256_packs_epi16(edge(false), edge(true));
        Store(map + x, _mm256_or_si256(Load(map + x), _mm256_and_si256(marks, one)));
        if (factor == 2) {
            // Order the 64-bit quarters so that the in-lane unpacks give
            // pixels 0 .. 15 and 16 .. 31 in sequence.
            const __m256i cs = _mm256_permute4x64_epi64(c, 0xD8);
            uint8_t* g = grid + 2 * x;
            Store(g, _mm256_or_si256(_mm256_and_si256(Load(g), odd), _mm256_unpacklo_epi8(cs, z)));
            Store(g + 32, _mm256_or_si256(_mm256_and_si256(Load(g + 32), odd), _mm256_unpackhi_epi8(cs, z)));
        } else {
            for (int i = 0; i < 32; ++i) grid[factor * (x + i)] = row[x + i];
        }
    }
    scalar::EdgeRowFrom(above, row, below, grid, map, width, factor, x);
}

// Factor-3 block with rows 1 and 2 side by side, one in each 128-bit lane.
void Finish3x(uint8_t* g, int32_t pitch, __m128i taps, const int16_t* w) {
    Row0Of3x(g, taps, w);
    const int16_t* b1 = w + 26;
    const int16_t* b2 = w + 65;
    const __m256i order = _mm256_broadcastsi128_si256(TripleOrder());
    __m256i acc = _mm256_setzero_si256();
    for (int k = 0; k < 12; k += 2) {
        const __m256i wv = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b1 + 3 * k))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b2 + 3 * k)), 1);
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_shuffle_epi8(wv, order),
                                                      _mm256_broadcastsi128_si256(TapPair3x(taps, k))));
    }
    const int32_t t12 = _mm_extract_epi8(taps, 12);
    acc = _mm256_add_epi32(acc, _mm256_mullo_epi32(_mm256_setr_epi32(b1[36], b1[37], b1[38], 0, b2[36], b2[37],
                                                                     b2[38], 0),
                                                   _mm256_set1_epi32(t12)));
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(_mm256_srai_epi32(acc, 13), _mm256_setzero_si256()),
                                               _mm256_setzero_si256());
    const uint32_t r1 = uint32_t(_mm256_extract_epi32(packed, 0)), r2 = uint32_t(_mm256_extract_epi32(packed, 4));
    uint8_t* d1 = g + pitch;
    uint8_t* d2 = g + 2 * pitch;
    d1[0] = uint8_t(r1), d1[1] = uint8_t(r1 >> 8), d1[2] = uint8_t(r1 >> 16);
    d2[0] = uint8_t(r2), d2[1] = uint8_t(r2 >> 8), d2[2] = uint8_t(r2 >> 16);
}

void Trained3x(uint8_t* g, int32_t pitch, const int16_t* table) {
    const __m128i taps = Gather3x(g, pitch, 0);
    Finish3x(g, pitch, taps, table + ClassOfBytes(taps, 5041, 13) * kValuesPerClass3x);
}

void RefineRow3x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table) {
    RefineRow<3, Finish3x>(bits, bytes, lastX, line, pitch, table);
}

}  // namespace lupex::upscale::avx2

namespace lupex::upscale {

const Dsp& Avx2Dsp() {
    static const Dsp dsp = [] {
        Dsp d = Sse42Dsp();
        d.cubicH2 = avx2::CubicH2;
        d.cubicV2 = avx2::CubicV2;
        d.averageRows = avx2::AverageRows;
        d.cubicV3 = avx2::CubicV3;
        d.edgeRow = avx2::EdgeRow;
        d.trained3x = avx2::Trained3x;
        d.refineRow3x = avx2::RefineRow3x;
        return d;
    }();
    return dsp;
}

}  // namespace lupex::upscale
