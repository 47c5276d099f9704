// The trained kernels' vector pieces shared by the SSE4.2 and AVX2 tables:
// tap gathers, the class, the 128-bit multiply-adds and the batched row walk
// over a block finisher (the AVX2 table brings its own factor-3 finisher).
// Included by rows_sse42.cpp and rows_avx2.cpp only; internal linkage: each
// instruction-set unit compiles its own copy. The scalar twins are in
// trained_kernel.h.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine/upscale/cubic_math.h"
#include "engine/upscale/trained_kernel.h"

namespace lupex::upscale {
namespace {

inline __m128i LoadBytes(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// The class of n taps held in the low bytes of a vector: bit k when tap k
// exceeds the integer mean (sum x mul) >> 16, with the complement fold.
inline int32_t ClassOfBytes(__m128i taps, int32_t mul, int count) {
    const __m128i sums = _mm_sad_epu8(taps, _mm_setzero_si128());
    const int32_t sum = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    const int32_t mean = (sum * mul) >> 16;
    const __m128i above = _mm_subs_epu8(taps, _mm_set1_epi8(char(mean)));
    const int32_t mask =
        (~_mm_movemask_epi8(_mm_cmpeq_epi8(above, _mm_setzero_si128()))) & ((1 << count) - 1);
    const int32_t top = 1 << (count - 1);
    return (mask & top) ? (2 * top - 1) - mask : mask;
}

// Factor-2 taps of the block at g: eight bytes from two pixels left of the
// left tap hold the taps at bytes 2, 4, 6, and the load ends at the block's
// right column, inside the row; the rows above, at and below give taps 0-2,
// 3-5, 6-8.
inline __m128i Gather2x(const uint8_t* g, int32_t pitch) {
    auto row8 = [&](const uint8_t* p) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 4));
    };
    const __m128i r01 = _mm_unpacklo_epi64(row8(g - 2 * pitch), row8(g));
    return _mm_or_si128(
        _mm_shuffle_epi8(
            r01, _mm_setr_epi8(2, 4, 6, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
        _mm_shuffle_epi8(row8(g + 2 * pitch), _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 4, 6, -1, -1,
                                                            -1, -1, -1, -1, -1)));
}

// *d becomes v when bit 0 of `on` is set and keeps its byte otherwise. The
// factor-2 class masks are as good as random from one block to the next, so
// the choice is a blend, not a branch; the byte rewritten unchanged is one the
// block writes when all its outputs are selected, so no other band reads it.
// (Most factor-3 masks select every output or the same few, and their
// branches predict.)
inline void SelectByte(uint8_t* d, uint32_t v, uint32_t on) {
    const uint32_t m = 0u - (on & 1u);
    *d = uint8_t((v & m) | (uint32_t(*d) & ~m));
}

// Stores those of the three low bytes of `v` at d[0 .. 2] whose outputs
// (bits first .. first + 2 of `use`) are selected.
inline void StoreSelected3(uint8_t* d, uint32_t v, uint32_t use, int first) {
    for (int j = 0; j < 3; ++j)
        if ((use >> (first + j)) & 1) d[j] = uint8_t(v >> (8 * j));
}

// Each pair of taps meets its four weight values in one multiply-add; value 0
// of a tap's group is padding and lands in lane 0. Writes the outputs `use`
// selects.
inline void Finish2x(uint8_t* g, int32_t pitch, __m128i taps, const int16_t* w, uint32_t use) {
    const __m128i t16 = _mm_unpacklo_epi8(taps, _mm_setzero_si128());  // taps 0..7 as 16-bit
    const __m128i t8 = _mm_set1_epi32(_mm_extract_epi8(taps, 8));
    auto group = [&](int k) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 4 * k));
    };
    __m128i acc =
        _mm_madd_epi16(_mm_unpacklo_epi16(group(0), group(1)), _mm_shuffle_epi32(t16, 0x00));
    acc = _mm_add_epi32(
        acc, _mm_madd_epi16(_mm_unpacklo_epi16(group(2), group(3)), _mm_shuffle_epi32(t16, 0x55)));
    acc = _mm_add_epi32(
        acc, _mm_madd_epi16(_mm_unpacklo_epi16(group(4), group(5)), _mm_shuffle_epi32(t16, 0xAA)));
    acc = _mm_add_epi32(
        acc, _mm_madd_epi16(_mm_unpacklo_epi16(group(6), group(7)), _mm_shuffle_epi32(t16, 0xFF)));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_unpacklo_epi16(group(8), _mm_setzero_si128()), t8));
    const __m128i v = _mm_packus_epi16(
        _mm_packs_epi32(_mm_srai_epi32(acc, 14), _mm_setzero_si128()), _mm_setzero_si128());
    const uint32_t out = uint32_t(_mm_cvtsi128_si32(v));
    SelectByte(g + 1, out >> 8, use);
    SelectByte(g + pitch, out >> 16, use >> 1);
    SelectByte(g + pitch + 1, out >> 24, use >> 2);
}

// The 13 diamond taps of the block at g, in the low bytes. From the fourth
// source column on, rows -1, 0 and +1 (in source units) come from one load
// each that starts seven bytes left of g and ends two columns right of the
// right tap, inside the row; the top and bottom taps are inserted.
inline __m128i Gather3x(const uint8_t* g, int32_t pitch, int32_t x) {
    if (x < 3) {
        alignas(16) uint8_t tb[16] = {};
        for (int k = 0; k < kTaps3x; ++k) tb[k] = g[3 * kTapDy3x[k] * pitch + 3 * kTapDx3x[k]];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(tb));
    }
    const __m128i up = LoadBytes(g - 3 * pitch - 7), mid = LoadBytes(g - 7),
                  down = LoadBytes(g + 3 * pitch - 7);
    __m128i taps = _mm_shuffle_epi8(
        up, _mm_setr_epi8(-1, 4, 7, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    taps = _mm_or_si128(taps, _mm_shuffle_epi8(mid, _mm_setr_epi8(-1, -1, -1, -1, 1, 4, 7, 10, 13,
                                                                  -1, -1, -1, -1, -1, -1, -1)));
    taps = _mm_or_si128(taps, _mm_shuffle_epi8(down, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1,
                                                                   -1, 4, 7, 10, -1, -1, -1, -1)));
    taps = _mm_insert_epi8(taps, g[-6 * pitch], 0);
    return _mm_insert_epi8(taps, g[6 * pitch], 12);
}

// Taps (k, k + 1) of a factor-3 neighbourhood broadcast to every 32-bit lane,
// for even k.
inline __m128i TapPair3x(__m128i taps, int k) {
    const __m128i src = k < 8 ? _mm_unpacklo_epi8(taps, _mm_setzero_si128())
                              : _mm_unpackhi_epi8(taps, _mm_setzero_si128());
    switch ((k & 7) >> 1) {
        case 0:
            return _mm_shuffle_epi32(src, 0x00);
        case 1:
            return _mm_shuffle_epi32(src, 0x55);
        case 2:
            return _mm_shuffle_epi32(src, 0xAA);
        default:
            return _mm_shuffle_epi32(src, 0xFF);
    }
}

// Row 0 of a factor-3 block, (1, 0) and (2, 0), from the pair section:
// [a0 b0 a1 b1 a2 b2 a3 b3] is shuffled to [a0 a1 b0 b1 a2 a3 b2 b3] so that
// one multiply-add takes two taps of both outputs.
inline void Row0Of3x(uint8_t* g, __m128i taps, const int16_t* w, uint32_t use) {
    const __m128i pairOrder = _mm_setr_epi8(0, 1, 4, 5, 2, 3, 6, 7, 8, 9, 12, 13, 10, 11, 14, 15);
    __m128i row0 = _mm_setzero_si128();
    for (int k = 0; k < 12; k += 4) {
        const __m128i wv = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 2 * k)), pairOrder);
        row0 = _mm_add_epi32(row0, _mm_madd_epi16(wv, _mm_unpacklo_epi64(TapPair3x(taps, k),
                                                                         TapPair3x(taps, k + 2))));
    }
    row0 = _mm_add_epi32(row0, _mm_shuffle_epi32(row0, 0x4E));  // lanes 0 + 2, 1 + 3
    const int32_t t12 = _mm_extract_epi8(taps, 12);
    if (use & 1) g[1] = Clamp255((_mm_cvtsi128_si32(row0) + t12 * w[24]) >> 13);
    if (use & 2) g[2] = Clamp255((_mm_extract_epi32(row0, 1) + t12 * w[25]) >> 13);
}

// [a b c a' b' c' . .] of a triple section -> [a a' b b' c c' 0 0]: the three
// outputs of a row for taps k and k + 1.
inline __m128i TripleOrder() {
    return _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
}

// Rows 1 and 2 of a factor-3 block from their triple sections (outputs 2-4
// and 5-7 of `use`).
inline void Finish3x(uint8_t* g, int32_t pitch, __m128i taps, const int16_t* w, uint32_t use) {
    Row0Of3x(g, taps, w, use);
    const int32_t t12 = _mm_extract_epi8(taps, 12);
    for (int r = 1; r <= 2; ++r) {
        const int16_t* base = w + (r == 1 ? 26 : 65);
        __m128i acc = _mm_setzero_si128();
        for (int k = 0; k < 12; k += 2) {
            const __m128i wv = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 3 * k)), TripleOrder());
            acc = _mm_add_epi32(acc, _mm_madd_epi16(wv, TapPair3x(taps, k)));
        }
        acc = _mm_add_epi32(acc, _mm_mullo_epi32(_mm_setr_epi32(base[36], base[37], base[38], 0),
                                                 _mm_set1_epi32(t12)));
        const __m128i v = _mm_packus_epi16(
            _mm_packs_epi32(_mm_srai_epi32(acc, 13), _mm_setzero_si128()), _mm_setzero_si128());
        StoreSelected3(g + r * pitch, uint32_t(_mm_cvtsi128_si32(v)), use, r == 1 ? 2 : 5);
    }
}

// The taps of the factor-N block at g and their class: the mean of 9 taps is
// (sum x 7282) >> 16, of 13 taps (sum x 5041) >> 16 (65536 / 9 and 65536 / 13
// rounded). x is the block's source column: from the fourth on the factor-3
// taps come from whole-row loads.
template <int N>
inline __m128i TapsOf(const uint8_t* g, int32_t pitch, int32_t x) {
    return N == 2 ? Gather2x(g, pitch) : Gather3x(g, pitch, x);
}
template <int N>
inline int32_t ClassOfTaps(__m128i taps) {
    return N == 2 ? ClassOfBytes(taps, 7282, 9) : ClassOfBytes(taps, 5041, 13);
}
template <int N>
inline constexpr int32_t kValuesPerClassOf = N == 2 ? kValuesPerClassQ14 : kValuesPerClass3x;

// Writes the selected outputs of a block from its taps and its class's weights.
using FinishFn = void (*)(uint8_t* g, int32_t pitch, __m128i taps, const int16_t* weights,
                          uint32_t use);

// One block on its own; its column is not known, so the factor-3 taps are
// gathered one by one.
template <int N, FinishFn Finish>
void TrainedBlock(uint8_t* g, int32_t pitch, const int16_t* table, const uint8_t* outputs) {
    const __m128i taps = TapsOf<N>(g, pitch, 0);
    const int32_t c = ClassOfTaps<N>(taps);
    if (const uint32_t use = OutputsOfClass(outputs, c))
        Finish(g, pitch, taps, table + c * kValuesPerClassOf<N>, use);
}

// Batches of up to 32 flagged pixels: the taps and classes of a batch are
// taken (and its weights fetched) before any of its blocks is written, which
// hides the table reads behind the gathers. The kernels read only grid pixels
// and their own blocks' outputs, so this gives the bytes of one pixel after
// the other.
template <int N, FinishFn Finish>
void RefineRow(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
               const int16_t* table, const uint8_t* outputs) {
    constexpr int32_t kValues = kValuesPerClassOf<N>;
    constexpr int kBatch = 32;
    __m128i taps[kBatch];
    const int16_t* weights[kBatch];
    uint8_t* blocks[kBatch];
    uint32_t use[kBatch];
    int count = 0;
    auto flush = [&] {
        for (int i = 0; i < count; ++i) {
            Finish(blocks[i], pitch, taps[i], weights[i], use[i]);
        }
        count = 0;
    };
    for (int32_t b = 1; b < bytes; ++b) {
        for (uint32_t byte = bits[b]; byte; byte &= byte - 1) {
            const int32_t x = 8 * b - 6 + __builtin_ctz(byte);
            if (x > lastX) break;
            uint8_t* g = line + N * x;
            taps[count] = TapsOf<N>(g, pitch, x);
            const int32_t c = ClassOfTaps<N>(taps[count]);
            use[count] = OutputsOfClass(outputs, c);
            // Factor 3: the cubic fill stays, and the large table is not fetched.
            if (N == 3 && !use[count]) continue;
            weights[count] = table + c * kValues;
            for (int offset = 0; offset < kValues * 2; offset += 64)
                _mm_prefetch(reinterpret_cast<const char*>(weights[count]) + offset, _MM_HINT_T0);
            blocks[count] = g;
            // Factor 2: a block with no output selected keeps the cubic fill,
            // its slot taken by the next block without a branch on the mask.
            count += use[count] != 0;
            if (count == kBatch) flush();
        }
    }
    flush();
}

}  // namespace
}  // namespace lupex::upscale
