// Full 8x8 inverse path on AVX2 (chosen at run time): all eight columns, then
// all eight rows, in one register each.
#include <immintrin.h>

#include <cstring>

#include "jpeg/common/dct.h"
#include "jpeg/common/idct_vector.h"
#include "platform/simd_lanes.h"

namespace lupex::jpeg {
namespace {

using Avx32 = Lanes32<simd::Avx2Lanes>;

inline void Transpose8(Avx32 r[8]) {
    __m256i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_epi32(r[2 * i].v, r[2 * i + 1].v);
        t[2 * i + 1] = _mm256_unpackhi_epi32(r[2 * i].v, r[2 * i + 1].v);
    }
    for (int i = 0; i < 2; ++i) {
        u[4 * i] = _mm256_unpacklo_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 1] = _mm256_unpackhi_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 2] = _mm256_unpacklo_epi64(t[4 * i + 1], t[4 * i + 3]);
        u[4 * i + 3] = _mm256_unpackhi_epi64(t[4 * i + 1], t[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i].v = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4].v = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

}  // namespace

void FullIdct8Avx2(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                   const int32_t dq[64], int32_t dupRows) {
    Avx32 c[8], r[8];
    for (int k = 0; k < 8; ++k) {
        __m256i x =
            _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + 8 * k)));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dq + 8 * k));
        c[k].v = _mm256_srai_epi32(_mm256_mullo_epi32(x, d), 6);
    }
    Idct8Butterflies(c, r);  // r[v]: row v, lanes = columns
    Transpose8(r);           // r[u]: column u, lanes = rows
    r[0].v = _mm256_add_epi32(r[0].v, _mm256_set1_epi32(kLevelShift));
    Idct8Butterflies(r, c);  // c[u]: sample u of every row
    // Clamp through the saturating packs; each 128-bit lane then holds four
    // rows of four samples, which one byte shuffle transposes.
    __m256i s[8];
    for (int u = 0; u < 8; ++u) s[u] = _mm256_srai_epi32(c[u].v, 11);
    __m256i lo =
        _mm256_packus_epi16(_mm256_packs_epi32(s[0], s[1]), _mm256_packs_epi32(s[2], s[3]));
    __m256i hi =
        _mm256_packus_epi16(_mm256_packs_epi32(s[4], s[5]), _mm256_packs_epi32(s[6], s[7]));
    const __m256i transpose =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                         13, 2, 6, 10, 14, 3, 7, 11, 15);
    lo = _mm256_shuffle_epi8(lo, transpose);
    hi = _mm256_shuffle_epi8(hi, transpose);
    // Lane 0 of rowsA: rows 0, 1; lane 1: rows 4, 5. rowsB: rows 2, 3 and 6, 7.
    __m256i rowsA = _mm256_unpacklo_epi32(lo, hi);
    __m256i rowsB = _mm256_unpackhi_epi32(lo, hi);
    alignas(32) uint8_t bytes[64];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), rowsA);
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes + 32), rowsB);
    static constexpr int kRowAt[8] = {0, 8, 32, 40, 16, 24, 48, 56};
    for (int y = 0; y < 8; ++y) {
        uint8_t* row = out + ptrdiff_t(y) * rowStep;
        const uint8_t* src = bytes + kRowAt[y];
        if (pixelStep == 1) {
            std::memcpy(row, src, 8);
            if (dupRows) std::memcpy(row + rowStep / 2, src, 8);
        } else {
            for (int x = 0; x < 8; ++x) {
                row[ptrdiff_t(x) * pixelStep] = src[x];
                if (dupRows) row[ptrdiff_t(x) * pixelStep + rowStep / 2] = src[x];
            }
        }
    }
    __m256i zero = _mm256_setzero_si256();
    for (int i = 0; i < 4; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(coef + 16 * i), zero);
}

}  // namespace lupex::jpeg
