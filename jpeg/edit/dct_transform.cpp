// Coefficient rules and MCU placement of the lossless transforms. The block
// kernel runs on SSE registers (the library's baseline): an 8 x 8 transpose
// in three rounds of interleaves, then one sign vector per row.
#include "jpeg/edit/dct_transform.h"

#include <immintrin.h>

#include <cstring>

namespace lupex::jpeg {
namespace {

// Sign of output coefficient (v, u) under a code.
constexpr int32_t SignOf(int32_t code, int32_t v, int32_t u) {
    int32_t odd = code == 1 || code == 3   ? u
                  : code == 2 || code == 5 ? v
                  : code == 4 || code == 7 ? u + v
                                           : 0;
    return odd & 1 ? -1 : 1;
}

struct SignTable {
    alignas(16) int16_t row[kTransformCodes][8][8];
    constexpr SignTable() : row() {
        for (int32_t code = 0; code < kTransformCodes; ++code)
            for (int32_t v = 0; v < 8; ++v)
                for (int32_t u = 0; u < 8; ++u) row[code][v][u] = int16_t(SignOf(code, v, u));
    }
};
constexpr SignTable kSigns;

// MCUs ahead that a row read backwards asks the cache for.
constexpr int32_t kAhead = 4;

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

void TurnBlockReference(int32_t code, const int16_t in[64], int16_t out[64]) {
    bool swap = SwapsAxes(code);
    for (int32_t v = 0; v < 8; ++v)
        for (int32_t u = 0; u < 8; ++u) {
            int32_t value = swap ? in[8 * u + v] : in[8 * v + u];
            out[8 * v + u] = int16_t(SignOf(code, v, u) * value);
        }
}

void TurnBlock(int32_t code, const int16_t in[64], int16_t out[64]) {
    __m128i r[8];
    for (int v = 0; v < 8; ++v)
        r[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * v));
    if (SwapsAxes(code)) Transpose8x8(r);
    const int16_t(*sign)[8] = kSigns.row[code & 7];
    for (int v = 0; v < 8; ++v) {
        __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(sign[v]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * v), _mm_sign_epi16(r[v], s));
    }
}

int32_t BuildBlockMap(int32_t code, const BlockGrid* grids, int32_t components, int32_t* map) {
    bool swap = SwapsAxes(code);
    int32_t b = 0;
    for (int32_t c = 0; c < components; ++c) {
        const BlockGrid& g = grids[c];
        int32_t across = swap ? g.down : g.across, down = swap ? g.across : g.down;
        for (int32_t i = 0; i < down; ++i)
            for (int32_t j = 0; j < across; ++j) {
                GridCell s = SourceCell(code, i, j, g.down, g.across);
                map[b++] = g.first + s.row * g.across + s.column;
            }
    }
    return b;
}

void TransformMcus(const McuTransform& t) {
    const int64_t mcuValues = int64_t(t.blocks) * 64;
    if (t.code == 0) {
        for (int32_t i = 0; i < t.inRows; ++i)
            std::memcpy(t.out + i * t.outPitch, t.in + i * t.inPitch,
                        size_t(mcuValues * t.inColumns) * sizeof(int16_t));
        return;
    }
    const bool swap = SwapsAxes(t.code);
    // A row taken backwards from the top: the rows the decoder wrote first
    // have left the cache, and the hardware prefetches descending addresses
    // poorly. (Taken from the bottom, they are still there.)
    const bool prefetch = t.code == 1;
    const int32_t outRows = swap ? t.inColumns : t.inRows;
    const int32_t outColumns = swap ? t.inRows : t.inColumns;
    // Codes 5 and 7 take output row i from input column N - 1 - i: from the
    // last row up, the columns (and so the addresses in every input row)
    // ascend.
    const bool upwards = t.code == 5 || t.code == 7;
    for (int32_t n = 0; n < outRows; ++n) {
        const int32_t i = upwards ? outRows - 1 - n : n;
        int16_t* row = t.out + i * t.outPitch;
        for (int32_t j = 0; j < outColumns; ++j) {
            GridCell s = SourceCell(t.code, i, j, t.inRows, t.inColumns);
            const int16_t* from = t.in + s.row * t.inPitch + s.column * mcuValues;
            int16_t* to = row + j * mcuValues;
            if (prefetch && s.column >= kAhead) {
                const char* next = reinterpret_cast<const char*>(from - kAhead * mcuValues);
                for (int64_t k = 0; k < mcuValues * 2; k += 64) _mm_prefetch(next + k, _MM_HINT_T0);
            }
            for (int32_t b = 0; b < t.blocks; ++b)
                TurnBlock(t.code, from + 64 * t.map[b], to + 64 * b);
        }
    }
}

}  // namespace lupex::jpeg
