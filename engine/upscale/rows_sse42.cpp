// SSE4.2 variants of the row kernels: 16-bit lanes for the factor-2 taps and
// the Laplacian, 32-bit multiply-adds for the Q15 thirds and the trained
// filters. Each gives the scalar reference's bytes; the columns a vector does
// not cover are left to the scalar code.
#include <immintrin.h>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/cubic_vector.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/rows_scalar.h"
#include "engine/upscale/rows_simd.h"
#include "engine/upscale/rows_vector.h"
#include "engine/upscale/sharpen_vector.h"
#include "engine/upscale/trained_kernel.h"
#include "engine/upscale/trained_vector.h"
#include "engine/upscale/unsharp_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::upscale::sse42 {
namespace {

// The tails go to the scalar rows.
struct Sse42 : simd::Sse42Lanes {
    static const Dsp& Rest() { return ScalarDsp(); }
};

using Rows = VectorRows<Sse42>;

struct WideLanes : simd::Sse42Lanes {
    static Reg Widen(const uint8_t* p) {
        return _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static void Narrow(uint8_t* p, Reg v) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
    }
    static Reg MulHrs16(Reg a, Reg b) { return _mm_mulhrs_epi16(a, b); }
    static Reg AndNot(Reg a, Reg b) { return _mm_andnot_si128(a, b); }
    template <int n>
    static Reg Shl32(Reg a) {
        return _mm_slli_epi32(a, n);
    }
    static Reg Quotient32(Reg num, Reg den) {
        return _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(num), _mm_cvtepi32_ps(den)));
    }
};

inline __m128i Load(const uint8_t* p) {
    return Sse42::Load(p);
}
inline void Store(uint8_t* p, __m128i v) {
    Sse42::Store(p, v);
}

}  // namespace

// Four source pairs per step: the samples three bytes apart are gathered by
// shuffles into (q, r) and (p, s) 16-bit pairs, and the eight results are
// blended back between the grid bytes.
void CubicH3(uint8_t* row, int32_t width) {
    if (width < 6) {
        scalar::CubicH3(row, width);
        return;
    }
    const int32_t last = ((width - 1) / 3) * 3;
    const __m128i wNear = Rows::Pairs(kThirdNear, kThirdFar),
                  wFar = Rows::Pairs(kThirdFar, kThirdNear);
    const __m128i oNear = Rows::Pairs(kThirdOuterNear, kThirdOuterFar);
    const __m128i oFar = Rows::Pairs(kThirdOuterFar, kThirdOuterNear);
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
        const __m128i t1 = Rows::Third32(vqr, vps, wNear, oNear),
                      t2 = Rows::Third32(vqr, vps, wFar, oFar);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(t1, t2), _mm_setzero_si128());
        const __m128i cur = Load(row + s);
        Store(row + s, _mm_blendv_epi8(_mm_shuffle_epi8(bytes, place), cur, keep));
    }
    scalar::CubicH3From(row, last, s);
    scalar::CubicH3Borders(row, width);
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
        win = _mm_add_epi8(win, _mm_alignr_epi8(b, a, 4));  // at most 25 per byte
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
void LerpRow1(const uint8_t* s, int32_t srcWidth, const int32_t* columns, int32_t n,
              int32_t* line) {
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
        const __m128i pairs =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base)), ctrl);
        const __m128i p0 = _mm_and_si128(pairs, _mm_set1_epi16(0xFF)),
                      p1 = _mm_srli_epi16(pairs, 8);
        const __m128i v =
            _mm_add_epi16(_mm_slli_epi16(p0, 7), _mm_mullo_epi16(w, _mm_sub_epi16(p1, p0)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i),
                         _mm_unpacklo_epi16(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i + 4),
                         _mm_unpackhi_epi16(v, _mm_setzero_si128()));
    }
    scalar::LerpRow1(s, srcWidth, columns + i, n - i, line + i);
}

// The vertical bilinear pass. a, b <= 255 x 128 fit 16 bits, so a x 128 +
// wy (b - a) is formed as a (128 - wy) + b wy by one multiply-add per pair.
void LerpColumns(uint8_t* out, const int32_t* a, const int32_t* b, int32_t wy, int32_t n) {
    const __m128i w = _mm_set1_epi32((128 - wy) | (wy << 16)), round = _mm_set1_epi32(8192);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a16 =
            _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 4)));
        const __m128i b16 =
            _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i + 4)));
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a16, b16), w);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a16, b16), w);
        const __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, round), 14),
                                          _mm_srai_epi32(_mm_add_epi32(hi, round), 14));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r, r));
    }
    scalar::LerpColumns(out + i, a + i, b + i, wy, n - i);
}

void RoundLine(uint8_t* out, const int32_t* a, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i + 4));
        const __m128i r = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, _mm_set1_epi32(64)), 7),
                                          _mm_srai_epi32(_mm_add_epi32(hi, _mm_set1_epi32(64)), 7));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r, r));
    }
    scalar::RoundLine(out + i, a + i, n - i);
}

// Sixteen bytes per step: the source, the same shifted by one sample, their
// rounded means, interleaved by sample.
template <int Channels>
void DoubleRow(const uint8_t* s, int32_t w, uint8_t* out) {
    int32_t x = 0;
    const int32_t perStep = 16 / Channels;
    for (; x + perStep < w; x += perStep) {
        const __m128i a = Load(s + x * Channels);
        const __m128i b = Load(s + (x + 1) * Channels);
        const __m128i m = _mm_avg_epu8(a, b);
        uint8_t* o = out + 2 * x * Channels;
        if (Channels == 1) {
            Store(o, _mm_unpacklo_epi8(a, m));
            Store(o + 16, _mm_unpackhi_epi8(a, m));
        } else {
            Store(o, _mm_unpacklo_epi16(a, m));
            Store(o + 16, _mm_unpackhi_epi16(a, m));
        }
    }
    scalar::DoubleRowFrom<Channels>(s, w, out, x);
}

// (a + b) >> 1 is the rounded mean less the odd bit of a + b.
template <bool Rounded>
void MeanRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes) {
    int32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i va = Load(a + i), vb = Load(b + i);
        __m128i m = _mm_avg_epu8(va, vb);
        if (!Rounded) m = _mm_sub_epi8(m, _mm_and_si128(_mm_xor_si128(va, vb), _mm_set1_epi8(1)));
        Store(out + i, m);
    }
    if (Rounded)
        scalar::MeanRows(out + i, a + i, b + i, bytes - i);
    else
        scalar::FloorMeanRows(out + i, a + i, b + i, bytes - i);
}

}  // namespace lupex::upscale::sse42

namespace lupex::upscale {

const Dsp& Sse42Dsp() {
    using sse42::Rows;
    static const Dsp dsp = {
        Rows::CubicH2,
        Rows::CubicV2,
        Rows::AverageRows,
        sse42::CubicH3,
        Rows::CubicV3,
        sse42::ThirdsRows,
        Rows::EdgeRow,
        sse42::BitmapRow,
        TrainedBlock<2, Finish2x>,
        TrainedBlock<3, Finish3x>,
        sse42::LerpRow1,
        RefineRow<2, Finish2x>,
        RefineRow<3, Finish3x>,
        SharpenVector<sse42::WideLanes>::Row,
        CubicVector<sse42::WideLanes>::Columns,
        CubicTaps128,
        CubicVector<sse42::WideLanes>::Catmull,
        CatmullTaps128,
        UnsharpVector<sse42::WideLanes>::Row3,
        sse42::LerpColumns,
        sse42::RoundLine,
        sse42::DoubleRow<1>,
        sse42::DoubleRow<2>,
        sse42::MeanRows<true>,
        sse42::MeanRows<false>,
    };
    return dsp;
}

}  // namespace lupex::upscale
