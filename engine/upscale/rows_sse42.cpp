// SSE4.2 variants of the row kernels: 16-bit lanes for the factor-2 taps and
// the Laplacian, 32-bit multiply-adds for the Q15 thirds and the trained
// filters. Each gives the scalar reference's bytes; the columns a vector does
// not cover are left to the scalar code.
#include <immintrin.h>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/rows_simd.h"
#include "engine/upscale/trained_simd.h"
#include "engine/upscale/trained_kernel.h"

namespace lupex::upscale::sse42 {
namespace {

inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// (9 (q + r) - p - s + 8) >> 4 on 16-bit lanes; the range -502 .. 4598 fits.
inline __m128i Half16(__m128i p, __m128i q, __m128i r, __m128i s) {
    const __m128i qr = _mm_add_epi16(q, r);
    const __m128i nine = _mm_add_epi16(_mm_slli_epi16(qr, 3), qr);
    const __m128i v = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(nine, _mm_set1_epi16(8)), p), s);
    return _mm_srai_epi16(v, 4);
}

// The Q15 third of pairs (q, r) and (p, s) held in 16-bit lanes, 4 results.
inline __m128i Third32(__m128i qr, __m128i ps, __m128i wqr, __m128i wps) {
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(qr, wqr), _mm_madd_epi16(ps, wps));
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(0x4000)), 15);
}

}  // namespace

void CubicV2(uint8_t* out, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
             const uint8_t* r3, int32_t width) {
    const __m128i z = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = Load(r0 + x), b = Load(r1 + x), c = Load(r2 + x), d = Load(r3 + x);
        const __m128i lo = Half16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z),
                                  _mm_unpacklo_epi8(c, z), _mm_unpacklo_epi8(d, z));
        const __m128i hi = Half16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z),
                                  _mm_unpackhi_epi8(c, z), _mm_unpackhi_epi8(d, z));
        Store(out + x, _mm_packus_epi16(lo, hi));
    }
    scalar::CubicV2(out + x, r0 + x, r1 + x, r2 + x, r3 + x, width - x);
}

void AverageRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width) {
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) Store(out + x, _mm_avg_epu8(Load(a + x), Load(b + x)));
    scalar::AverageRows(out + x, a + x, b + x, width - x);
}

void CubicH2(uint8_t* row, int32_t width) {
    if (width < 4) {
        scalar::CubicH2(row, width);
        return;
    }
    // Odd column x = 2k + 1 from the even samples e[k - 1 .. k + 2]; eight
    // columns per step, loads of the grid bytes at 2k - 2 .. 2k + 21.
    const __m128i even = _mm_set1_epi16(0x00FF);
    int32_t k = 1;
    for (; 2 * k + 22 <= width && 2 * (k + 7) + 1 < width - 4; k += 8) {
        uint8_t* p = row + 2 * k - 2;
        const __m128i ep = _mm_and_si128(Load(p), even), eq = _mm_and_si128(Load(p + 2), even);
        const __m128i er = _mm_and_si128(Load(p + 4), even), es = _mm_and_si128(Load(p + 6), even);
        const __m128i v = _mm_min_epi16(_mm_max_epi16(Half16(ep, eq, er, es), _mm_setzero_si128()),
                                        _mm_set1_epi16(255));
        Store(p + 2, _mm_or_si128(eq, _mm_slli_epi16(v, 8)));
    }
    scalar::CubicH2From(row, width, 2 * k + 1);
    scalar::CubicH2Borders(row, width);
}

// Four source pairs per step: the samples three bytes apart are gathered by
// shuffles into (q, r) and (p, s) 16-bit pairs, and the eight results are
// blended back between the grid bytes.
void CubicH3(uint8_t* row, int32_t width) {
    if (width < 6) {
        scalar::CubicH3(row, width);
        return;
    }
    const int32_t last = ((width - 1) / 3) * 3;
    const __m128i wNear = _mm_setr_epi16(kThirdNear, kThirdFar, kThirdNear, kThirdFar, kThirdNear,
                                         kThirdFar, kThirdNear, kThirdFar);
    const __m128i wFar = _mm_setr_epi16(kThirdFar, kThirdNear, kThirdFar, kThirdNear, kThirdFar,
                                        kThirdNear, kThirdFar, kThirdNear);
    const __m128i oNear = _mm_setr_epi16(kThirdOuterNear, kThirdOuterFar, kThirdOuterNear,
                                         kThirdOuterFar, kThirdOuterNear, kThirdOuterFar,
                                         kThirdOuterNear, kThirdOuterFar);
    const __m128i oFar = _mm_setr_epi16(kThirdOuterFar, kThirdOuterNear, kThirdOuterFar,
                                        kThirdOuterNear, kThirdOuterFar, kThirdOuterNear,
                                        kThirdOuterFar, kThirdOuterNear);
    // From a load at s - 3: samples at bytes 0, 3, ..., 15 are the source
    // columns s - 3 .. s + 12; the load at s + 3 gives s + 15 at byte 12.
    const __m128i qr = _mm_setr_epi8(3, -1, 6, -1, 6, -1, 9, -1, 9, -1, 12, -1, 12, -1, 15, -1);
    const __m128i ps = _mm_setr_epi8(0, -1, 9, -1, 3, -1, 12, -1, 6, -1, 15, -1, 9, -1, -1, -1);
    const __m128i place = _mm_setr_epi8(-1, 0, 4, -1, 1, 5, -1, 2, 6, -1, 3, 7, -1, -1, -1, -1);
    const __m128i keep = _mm_setr_epi8(-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, -1, -1, -1);
    int32_t s = 3;
    for (; s + 15 <= last && s + 19 <= width; s += 12) {
        const __m128i a = Load(row + s - 3), b = Load(row + s + 3);
        const __m128i vqr = _mm_shuffle_epi8(a, qr);
        // The last outer sample, source column s + 15, comes from the second load.
        const __m128i vps = _mm_insert_epi16(_mm_shuffle_epi8(a, ps), _mm_extract_epi8(b, 12), 7);
        const __m128i t1 = Third32(vqr, vps, wNear, oNear), t2 = Third32(vqr, vps, wFar, oFar);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(t1, t2), _mm_setzero_si128());
        const __m128i cur = Load(row + s);
        Store(row + s, _mm_blendv_epi8(_mm_shuffle_epi8(bytes, place), cur, keep));
    }
    scalar::CubicH3From(row, last, s);
    scalar::CubicH3Borders(row, width);
}

void CubicV3(uint8_t* out1, uint8_t* out2, const uint8_t* r0, const uint8_t* r1,
             const uint8_t* r2, const uint8_t* r3, int32_t width) {
    const __m128i z = _mm_setzero_si128();
    const __m128i wNear = _mm_setr_epi16(kThirdNear, kThirdFar, kThirdNear, kThirdFar, kThirdNear,
                                         kThirdFar, kThirdNear, kThirdFar);
    const __m128i wFar = _mm_setr_epi16(kThirdFar, kThirdNear, kThirdFar, kThirdNear, kThirdFar,
                                        kThirdNear, kThirdFar, kThirdNear);
    const __m128i oNear = _mm_setr_epi16(kThirdOuterNear, kThirdOuterFar, kThirdOuterNear,
                                         kThirdOuterFar, kThirdOuterNear, kThirdOuterFar,
                                         kThirdOuterNear, kThirdOuterFar);
    const __m128i oFar = _mm_setr_epi16(kThirdOuterFar, kThirdOuterNear, kThirdOuterFar,
                                        kThirdOuterNear, kThirdOuterFar, kThirdOuterNear,
                                        kThirdOuterFar, kThirdOuterNear);
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i p = Load(r0 + x), q = Load(r1 + x), r = Load(r2 + x), s = Load(r3 + x);
        // Interleaved (q, r) and (p, s) pairs as 16-bit lanes, four quarters.
        const __m128i qr8lo = _mm_unpacklo_epi8(q, r), qr8hi = _mm_unpackhi_epi8(q, r);
        const __m128i ps8lo = _mm_unpacklo_epi8(p, s), ps8hi = _mm_unpackhi_epi8(p, s);
        const __m128i qr[4] = {_mm_unpacklo_epi8(qr8lo, z), _mm_unpackhi_epi8(qr8lo, z),
                               _mm_unpacklo_epi8(qr8hi, z), _mm_unpackhi_epi8(qr8hi, z)};
        const __m128i ps[4] = {_mm_unpacklo_epi8(ps8lo, z), _mm_unpackhi_epi8(ps8lo, z),
                               _mm_unpacklo_epi8(ps8hi, z), _mm_unpackhi_epi8(ps8hi, z)};
        __m128i a[4], b[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = Third32(qr[i], ps[i], wNear, oNear);
            b[i] = Third32(qr[i], ps[i], wFar, oFar);
        }
        Store(out1 + x, _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3])));
        Store(out2 + x, _mm_packus_epi16(_mm_packs_epi32(b[0], b[1]), _mm_packs_epi32(b[2], b[3])));
    }
    scalar::CubicV3(out1 + x, out2 + x, r0 + x, r1 + x, r2 + x, r3 + x, width - x);
}

void ThirdsRows(uint8_t* out1, uint8_t* out2, const uint8_t* a, const uint8_t* b, int32_t width) {
    // v / 3 = (v x 21846) >> 16 exactly for v < 32768 (here v <= 767).
    const __m128i z = _mm_setzero_si128(), two = _mm_set1_epi16(2), third = _mm_set1_epi16(21846);
    auto thirds = [&](__m128i x, __m128i y) {
        const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(x, x), y), two);
        return _mm_mulhi_epu16(v, third);
    };
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i va = Load(a + x), vb = Load(b + x);
        const __m128i alo = _mm_unpacklo_epi8(va, z), ahi = _mm_unpackhi_epi8(va, z);
        const __m128i blo = _mm_unpacklo_epi8(vb, z), bhi = _mm_unpackhi_epi8(vb, z);
        Store(out1 + x, _mm_packus_epi16(thirds(alo, blo), thirds(ahi, bhi)));
        Store(out2 + x, _mm_packus_epi16(thirds(blo, alo), thirds(bhi, ahi)));
    }
    scalar::ThirdsRows(out1 + x, out2 + x, a + x, b + x, width - x);
}

void EdgeRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
             uint8_t* map, int32_t width, int32_t factor) {
    if (width < 4) {
        scalar::EdgeRow(above, row, below, grid, map, width, factor);
        return;
    }
    grid[0] = row[0];
    const __m128i z = _mm_setzero_si128(), thr = _mm_set1_epi16(kEdgeThreshold);
    const __m128i one = _mm_set1_epi8(1), odd = _mm_set1_epi16(int16_t(0xFF00));
    int32_t x = 1;
    // Sixteen pixels per step while x + 15 <= width - 2.
    for (; x + 17 <= width; x += 16) {
        const __m128i c = Load(row + x), l = Load(row + x - 1), r = Load(row + x + 1);
        const __m128i u = Load(above + x), d = Load(below + x);
        auto edge = [&](bool high) {
            auto half = [&](__m128i v) { return high ? _mm_unpackhi_epi8(v, z) : _mm_unpacklo_epi8(v, z); };
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(half(l), half(r)), _mm_add_epi16(half(u), half(d)));
            const __m128i lap = _mm_sub_epi16(sum, _mm_slli_epi16(half(c), 2));
            return _mm_cmpgt_epi16(_mm_abs_epi16(lap), thr);
        };
        const __m128i marks = _mm_packs_epi16(edge(false), edge(true));
        Store(map + x, _mm_or_si128(Load(map + x), _mm_and_si128(marks, one)));
        if (factor == 2) {
            uint8_t* g = grid + 2 * x;
            Store(g, _mm_or_si128(_mm_and_si128(Load(g), odd), _mm_unpacklo_epi8(c, z)));
            Store(g + 16, _mm_or_si128(_mm_and_si128(Load(g + 16), odd), _mm_unpackhi_epi8(c, z)));
        } else {
            for (int i = 0; i < 16; ++i) grid[factor * (x + i)] = row[x + i];
        }
    }
    scalar::EdgeRowFrom(above, row, below, grid, map, width, factor, x);
}

void BitmapRow(const uint8_t* const map[5], int32_t xEnd, uint8_t* above, uint8_t* row,
               uint8_t* below) {
    int32_t x = 2;
    const __m128i five = _mm_set1_epi8(5), z = _mm_setzero_si128();
    auto column = [&](int32_t at) {
        __m128i c = Load(map[0] + at);
        for (int r = 1; r < 5; ++r) c = _mm_add_epi8(c, Load(map[r] + at));
        return c;
    };
    // Sixteen pixels per step from the five-row column sums at x - 2 .. x + 29;
    // the reads stay below xEnd + 2, inside the map rows.
    for (; x + 30 <= xEnd + 2; x += 16) {
        const __m128i centre = Load(map[2] + x);
        if (_mm_testz_si128(centre, centre)) continue;
        const __m128i a = column(x - 2), b = column(x + 14);
        __m128i win = _mm_add_epi8(a, _mm_alignr_epi8(b, a, 1));
        win = _mm_add_epi8(win, _mm_alignr_epi8(b, a, 2));
        win = _mm_add_epi8(win, _mm_alignr_epi8(b, a, 3));
        win = _mm_add_epi8(win, _mm_alignr_epi8(b, a, 4)); // at most 25 per byte
        const __m128i pass = _mm_andnot_si128(_mm_cmpeq_epi8(centre, z), _mm_cmpgt_epi8(win, five));
        const uint32_t m = uint32_t(_mm_movemask_epi8(pass));
        if (m) OrDilatedBits(m, x, above, row, below);
    }
    scalar::BitmapRowFrom(map, x, xEnd, above, row, below);
}

// Eight columns per step when their samples lie in one 16-byte window (any
// enlargement and reductions up to about 1.8): the pairs s[x0], s[x0 + 1] are
// picked by one shuffle built from the indices, and 128 p0 + w (p1 - p0) fits
// 16 bits (0 .. 32640).
void LerpRow1(const uint8_t* s, int32_t srcWidth, const int32_t* columns, int32_t n, int32_t* line) {
    int32_t i = 0;
    const __m128i low16 = _mm_set1_epi32(0xFFFF), nextByte = _mm_set1_epi16(0x0100);
    for (; i + 8 <= n; i += 8) {
        const int32_t base = columns[i] & 0xFFFF;
        const int32_t top = columns[i + 7] & 0xFFFF;
        if (top + 1 - base >= 16 || base + 16 > srcWidth) break;
        const __m128i e0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + i));
        const __m128i e1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + i + 4));
        const __m128i b = _mm_set1_epi32(base);
        const __m128i idx = _mm_packs_epi32(_mm_sub_epi32(_mm_and_si128(e0, low16), b),
                                            _mm_sub_epi32(_mm_and_si128(e1, low16), b));
        const __m128i w = _mm_packs_epi32(_mm_srli_epi32(e0, 16), _mm_srli_epi32(e1, 16));
        // Shuffle control: bytes idx and idx + 1 in each 16-bit lane.
        const __m128i ctrl = _mm_add_epi8(_mm_or_si128(idx, _mm_slli_epi16(idx, 8)), nextByte);
        const __m128i pairs = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base)), ctrl);
        const __m128i p0 = _mm_and_si128(pairs, _mm_set1_epi16(0xFF)), p1 = _mm_srli_epi16(pairs, 8);
        const __m128i v = _mm_add_epi16(_mm_slli_epi16(p0, 7), _mm_mullo_epi16(w, _mm_sub_epi16(p1, p0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), _mm_unpacklo_epi16(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i + 4), _mm_unpackhi_epi16(v, _mm_setzero_si128()));
    }
    scalar::LerpRow1(s, srcWidth, columns + i, n - i, line + i);
}

void Trained2x(uint8_t* g, int32_t pitch, const int16_t* table) {
    const __m128i taps = Gather2x(g, pitch);
    Finish2x(g, pitch, taps, table + ClassOfBytes(taps, 7282, 9) * kValuesPerClassQ14);
}

void Trained3x(uint8_t* g, int32_t pitch, const int16_t* table) {
    const __m128i taps = Gather3x(g, pitch, 0);
    Finish3x(g, pitch, taps, table + ClassOfBytes(taps, 5041, 13) * kValuesPerClass3x);
}

void RefineRow2x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table) {
    RefineRow<2, Finish2x>(bits, bytes, lastX, line, pitch, table);
}

void RefineRow3x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table) {
    RefineRow<3, Finish3x>(bits, bytes, lastX, line, pitch, table);
}

}  // namespace lupex::upscale::sse42

namespace lupex::upscale {

const Dsp& Sse42Dsp() {
    static const Dsp dsp = {
        sse42::CubicH2,  sse42::CubicV2,    sse42::AverageRows, sse42::CubicH3,
        sse42::CubicV3,  sse42::ThirdsRows, sse42::EdgeRow,     sse42::BitmapRow,
        sse42::Trained2x, sse42::Trained3x, sse42::LerpRow1, sse42::RefineRow2x, sse42::RefineRow3x,
    };
    return dsp;
}

}  // namespace lupex::upscale
