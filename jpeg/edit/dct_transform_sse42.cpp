// The SSE4.2 (SSSE3) form of the block kernel of the lossless transforms: an
// 8 x 8 transpose in three rounds of interleaves, then one sign vector per
// row.
#include <immintrin.h>

#include "jpeg/edit/dct_transform.h"

namespace lupex::jpeg {
namespace {

// Signs of all the codes, worked out at compile time from TurnSign, so that both forms of the
// kernel follow one rule. TurnBlock's aligned loads require the 16-byte alignment.
struct SignTable {
    alignas(16) int16_t row[kTransformCodes][8][8];
    constexpr SignTable() : row() {
        for (int32_t code = 0; code < kTransformCodes; ++code)
            for (int32_t v = 0; v < 8; ++v)
                for (int32_t u = 0; u < 8; ++u) row[code][v][u] = int16_t(TurnSign(code, v, u));
    }
};
constexpr SignTable kSigns;

// Each round doubles the run of values from one column: a0 pairs rows 0 and 1, b0 holds columns 0
// and 1 of rows 0 to 3, and the low halves of b0 and b4 join into column 0 of all eight rows.
inline void Transpose8x8(__m128i r[8]) {
    __m128i a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    __m128i a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    __m128i a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    __m128i a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4);
    r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5);
    r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6);
    r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7);
    r[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace

void TurnBlock(int32_t code, const int16_t in[64], int16_t out[64]) {
    __m128i r[8];
    for (int v = 0; v < 8; ++v)
        r[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * v));
    // The transpose comes before the signs, since the table is indexed by output position.
    if (SwapsAxes(code)) Transpose8x8(r);
    const int16_t(*sign)[8] = kSigns.row[code & 7];
    for (int v = 0; v < 8; ++v) {
        __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(sign[v]));
        // Lanes whose sign is -1 are negated, and -32768 wraps to itself, as in
        // TurnBlockReference.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * v), _mm_sign_epi16(r[v], s));
    }
}

void TurnMcu(int32_t code, const int16_t* in, const int32_t* map, int32_t blocks, int16_t* out) {
    // The input and output MCUs must not overlap: map can name a block that an earlier pass of
    // this loop would have overwritten.
    for (int32_t b = 0; b < blocks; ++b) TurnBlock(code, in + 64 * map[b], out + 64 * b);
}

}  // namespace lupex::jpeg
