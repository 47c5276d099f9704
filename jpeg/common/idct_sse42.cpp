// Full 8x8 inverse path on SSE4.2 (the library's baseline): four columns or
// four rows per register, 32-bit lanes, the butterflies of idct_vector.h.
#include <immintrin.h>

#include <cstring>

#include "jpeg/common/dct.h"
#include "jpeg/common/idct_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::jpeg {
namespace {

using Sse32 = Lanes32<simd::Sse42Lanes>;

// (coef x D) >> 6 for four coefficients of one row.
inline Sse32 Dequant4(const int16_t* coef, const int32_t* dq) {
    // Loads exactly four 16-bit values and sign-extends them, so the product is formed in 32-bit
    // lanes. Neither pointer needs alignment.
    __m128i x = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coef)));
    return {_mm_srai_epi32(
        _mm_mullo_epi32(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dq))), 6)};
}

// Works in place: all four inputs are consumed into t0..t3 before the first output is written.
// Afterwards a holds lane 0 of the old a, b, c, d, b holds lane 1, and so on.
inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpackhi_epi32(a, b);
    __m128i t2 = _mm_unpacklo_epi32(c, d), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t2);
    b = _mm_unpackhi_epi64(t0, t2);
    c = _mm_unpacklo_epi64(t1, t3);
    d = _mm_unpackhi_epi64(t1, t3);
}

// Writes four output rows from the eight column vectors of a row-pass group
// (lane l of o[u] is sample u of row l): samples clamp through the two
// saturating packs, then one byte shuffle transposes each 4 x 4 group.
inline void StoreRows(const Sse32 o[8], uint8_t* out, int32_t pixelStep, int32_t rowStep,
                      int32_t dupRows, int firstRow) {
    __m128i s[8];
    // Drops the 8 fractional bits of the passes plus 3 more for the transform's division by 8,
    // matching the 17-bit shift of the DC-only path (6 in dequantising, 11 here).
    for (int u = 0; u < 8; ++u) s[u] = _mm_srai_epi32(o[u].v, 11);
    // The first pack saturates to 16 bits and the second to 0..255: 300 becomes 255, -5 becomes 0,
    // and 70000 becomes 32767, then 255. Bytes 0..3 of lo are sample 0 of the four rows, bytes
    // 4..7 sample 1, and so on.
    __m128i lo = _mm_packus_epi16(_mm_packs_epi32(s[0], s[1]), _mm_packs_epi32(s[2], s[3]));
    __m128i hi = _mm_packus_epi16(_mm_packs_epi32(s[4], s[5]), _mm_packs_epi32(s[6], s[7]));
    const __m128i transpose = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    lo = _mm_shuffle_epi8(lo, transpose);
    hi = _mm_shuffle_epi8(hi, transpose);
    // After the shuffle, each 32-bit unit of lo holds samples 0..3 of a row and the same unit of
    // hi holds samples 4..7. Interleaving them gives complete 8-byte rows, two per register.
    __m128i rows01 = _mm_unpacklo_epi32(lo, hi);
    __m128i rows23 = _mm_unpackhi_epi32(lo, hi);
    // Packed single rows can be stored straight from the registers, 8 bytes each, without touching
    // bytes past the block's width.
    if (pixelStep == 1 && !dupRows) {
        uint8_t* row = out + ptrdiff_t(firstRow) * rowStep;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row), rows01);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + rowStep),
                         _mm_unpackhi_epi64(rows01, rows01));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 2 * ptrdiff_t(rowStep)), rows23);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 3 * ptrdiff_t(rowStep)),
                         _mm_unpackhi_epi64(rows23, rows23));
        return;
    }
    // Spaced or duplicated samples go through a buffer, where row r starts at byte 8 * r.
    alignas(16) uint8_t bytes[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), rows01);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes + 16), rows23);
    for (int r = 0; r < 4; ++r) {
        uint8_t* row = out + ptrdiff_t(firstRow + r) * rowStep;
        const uint8_t* src = bytes + 8 * r;
        for (int x = 0; x < 8; ++x) {
            row[ptrdiff_t(x) * pixelStep] = src[x];
            if (dupRows) row[ptrdiff_t(x) * pixelStep + rowStep / 2] = src[x];
        }
    }
}

}  // namespace

void FullIdct8Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                  const int32_t dq[64], int32_t dupRows) {
    // ws[v][g]: row v of the column pass, columns 4g .. 4g + 3.
    Sse32 ws[8][2];
    // Each half of the columns is independent in this pass, but both must be complete before a row
    // can be transformed.
    for (int g = 0; g < 2; ++g) {
        Sse32 c[8], r[8];
        for (int k = 0; k < 8; ++k) {
            c[k] = Dequant4(coef + 8 * k + 4 * g, dq + 8 * k + 4 * g);
        }
        Idct8Butterflies(c, r);
        for (int v = 0; v < 8; ++v) ws[v][g] = r[v];
    }
    for (int h = 0; h < 2; ++h) {
        // w[u]: sample u of rows 4h .. 4h + 3.
        Sse32 w[8], r[8];
        for (int g = 0; g < 2; ++g) {
            __m128i a = ws[4 * h][g].v, b = ws[4 * h + 1][g].v;
            __m128i c = ws[4 * h + 2][g].v, d = ws[4 * h + 3][g].v;
            // Turns lanes that run along columns 4g .. 4g + 3 into lanes that run along rows, so
            // the same butterflies serve for the second pass.
            Transpose4(a, b, c, d);
            w[4 * g] = {a};
            w[4 * g + 1] = {b};
            w[4 * g + 2] = {c};
            w[4 * g + 3] = {d};
        }
        // Only sample input 0 gets the level shift; adding it to another input would weight it
        // differently across the row.
        w[0].v = _mm_add_epi32(w[0].v, _mm_set1_epi32(kLevelShift));
        Idct8Butterflies(w, r);
        StoreRows(r, out, pixelStep, rowStep, dupRows, 4 * h);
    }
    __m128i zero = _mm_setzero_si128();
    // One 16-byte store covers a row of eight coefficients. It can wait until the end because the
    // column pass has already read the block.
    for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + 8 * i), zero);
}

void LowFrequencyIdct8Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                          const int32_t dq[64], int32_t dupRows) {
    // Columns 0..3 in the lanes; rows 4..7 of the coefficients are zero.
    Sse32 c[4], ws[8];
    // One group of four columns is enough here, where FullIdct8Sse needs two: columns 4..7
    // contribute nothing for lastIndex up to 9.
    for (int k = 0; k < 4; ++k) c[k] = Dequant4(coef + 8 * k, dq + 8 * k);
    Idct8LowButterflies(c, ws);
    // Four inputs per column still give eight output rows, so the row pass runs twice, for rows
    // 0..3 and 4..7.
    for (int h = 0; h < 2; ++h) {
        __m128i a = ws[4 * h].v, b = ws[4 * h + 1].v, cc = ws[4 * h + 2].v, d = ws[4 * h + 3].v;
        Transpose4(a, b, cc, d);
        Sse32 w[4] = {{_mm_add_epi32(a, _mm_set1_epi32(kLevelShift))}, {b}, {cc}, {d}};
        Sse32 r[8];
        Idct8LowButterflies(w, r);
        StoreRows(r, out, pixelStep, rowStep, dupRows, 4 * h);
    }
    // The 8-byte store clears columns 0..3 of a row and leaves columns 4..7 alone.
    for (int k = 0; k < 4; ++k)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(coef + 8 * k), _mm_setzero_si128());
}

void OneHarmonicIdct8Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                         const int32_t dq[64], int32_t dupRows) {
    // Lanes 0 and 1 carry columns 0 and 1 (lanes 2, 3 are zero).
    Sse32 ws[8];
    // Dequant4 loads four coefficients per row although two are used. Whatever lanes 2 and 3 carry
    // ends up in cc and d after the transpose, and those are not passed on.
    OneHarmonic8(Dequant4(coef, dq), Dequant4(coef + 8, dq + 8), ws);
    for (int h = 0; h < 2; ++h) {
        __m128i a = ws[4 * h].v, b = ws[4 * h + 1].v, cc = ws[4 * h + 2].v, d = ws[4 * h + 3].v;
        Transpose4(a, b, cc, d);
        Sse32 r[8];
        OneHarmonic8(Sse32{_mm_add_epi32(a, _mm_set1_epi32(kLevelShift))}, Sse32{b}, r);
        StoreRows(r, out, pixelStep, rowStep, dupRows, 4 * h);
    }
    // Clears by element, since a vector store would also write neighbours this path doesn't own.
    coef[0] = coef[1] = coef[8] = coef[9] = 0;
}

void Idct4Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
              const int32_t dq[64], int32_t dupRows, bool oneHarmonic) {
    // Columns 0..3 in the lanes, then (transposed) rows 0..3.
    Sse32 ws[4], r[4];
    // The flag must be tested the same way in all three places below: it decides which inputs
    // count in the column pass, in the row pass and in the clearing.
    if (oneHarmonic) {
        OneHarmonic4(Dequant4(coef, dq), Dequant4(coef + 8, dq + 8), ws);
    } else {
        Sse32 c[4];
        for (int k = 0; k < 4; ++k) c[k] = Dequant4(coef + 8 * k, dq + 8 * k);
        FourPoint(c, ws);
    }
    // Makes ws[u] column u with one row per lane. In the one-harmonic case ws[2] and ws[3] are
    // left unused by the row pass.
    Transpose4(ws[0].v, ws[1].v, ws[2].v, ws[3].v);
    ws[0].v = _mm_add_epi32(ws[0].v, _mm_set1_epi32(kLevelShift));
    if (oneHarmonic)
        OneHarmonic4(ws[0], ws[1], r);
    else
        FourPoint(ws, r);
    // Lane y of r[x] is sample (x, y): clamp through the packs, then one
    // shuffle turns the column-major bytes into rows.
    __m128i s01 = _mm_packs_epi32(_mm_srai_epi32(r[0].v, 11), _mm_srai_epi32(r[1].v, 11));
    // The shift is 11 as in the 8x8 paths, although this output is 4x4.
    __m128i s23 = _mm_packs_epi32(_mm_srai_epi32(r[2].v, 11), _mm_srai_epi32(r[3].v, 11));
    __m128i bytes =
        _mm_shuffle_epi8(_mm_packus_epi16(s01, s23),
                         _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    alignas(16) uint8_t rows[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rows), bytes);
    // Unlike StoreRows, rows always pass through the buffer, and the duplicated row is copied
    // whole when samples are adjacent.
    for (int y = 0; y < 4; ++y) {
        uint8_t* row = out + ptrdiff_t(y) * rowStep;
        if (pixelStep == 1) {
            std::memcpy(row, rows + 4 * y, 4);
            if (dupRows) std::memcpy(row + rowStep / 2, rows + 4 * y, 4);
        } else {
            for (int x = 0; x < 4; ++x) {
                row[ptrdiff_t(x) * pixelStep] = rows[4 * y + x];
                if (dupRows) row[ptrdiff_t(x) * pixelStep + rowStep / 2] = rows[4 * y + x];
            }
        }
    }
    // Clears what was read: four coefficients in the one-harmonic case, otherwise the 4x4 corner,
    // row by row.
    if (oneHarmonic) {
        coef[0] = coef[1] = coef[8] = coef[9] = 0;
    } else {
        for (int k = 0; k < 4; ++k)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(coef + 8 * k), _mm_setzero_si128());
    }
}

}  // namespace lupex::jpeg
