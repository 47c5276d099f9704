// The cubic scaler's vertical pass over a lanes type V with Widen (see
// sharpen_vector.h), and its horizontal pass on 128-bit vectors. Both give the
// scalar rows' values under the weight bounds of cubic_scale_math.h: 16-bit
// sums of products for the vertical pass, 32-bit sums of 16-bit products for
// the horizontal one.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "engine/upscale/cubic_scale_math.h"

namespace lupex::upscale {
namespace {

template <class V>
struct CubicVector {
    using R = typename V::Reg;
    static constexpr int32_t kSamples = V::kBytes / 2;

    static void Columns(int16_t* out, const uint8_t* const rows[4], const int32_t* w,
                        int32_t count) {
        const R w0 = V::Set16(int16_t(w[0])), w1 = V::Set16(int16_t(w[1]));
        const R w2 = V::Set16(int16_t(w[2])), w3 = V::Set16(int16_t(w[3]));
        int32_t c = 0;
        for (; c + kSamples <= count; c += kSamples) {
            R sum = V::MulLo16(V::Widen(rows[0] + c), w0);
            sum = V::Add16(sum, V::MulLo16(V::Widen(rows[1] + c), w1));
            sum = V::Add16(sum, V::MulLo16(V::Widen(rows[2] + c), w2));
            sum = V::Add16(sum, V::MulLo16(V::Widen(rows[3] + c), w3));
            V::Store(out + c, V::template Sar16<6>(sum));
        }
        for (; c < count; ++c) out[c] = CubicColumn(rows, w, c);
    }

    // Catmull-Rom rows: with kernel entries in -128 .. 1024 a horizontal sum
    // lies within 255 x 2304 and the four products within 2^31, so 32-bit
    // lanes give the scalar rows' values.
    static void Catmull(uint8_t* out, const int32_t* const rows[4], const int32_t* w,
                        int32_t count) {
        constexpr int32_t kLanes = V::kBytes / 4;
        const R w0 = V::Set32(w[0]), w1 = V::Set32(w[1]), w2 = V::Set32(w[2]), w3 = V::Set32(w[3]);
        const R round = V::Set32(0x80000);
        int32_t c = 0;
        for (; c + 2 * kLanes <= count; c += 2 * kLanes) {
            auto sum = [&](int32_t at) {
                R s = V::Add32(round, V::MulLo32(V::Load(rows[0] + at), w0));
                s = V::Add32(s, V::MulLo32(V::Load(rows[1] + at), w1));
                s = V::Add32(s, V::MulLo32(V::Load(rows[2] + at), w2));
                s = V::Add32(s, V::MulLo32(V::Load(rows[3] + at), w3));
                return V::template Sar32<20>(s);
            };
            const R v16 = V::PackS32(sum(c), sum(c + kLanes));
            V::Narrow(out + c, V::Sequential(v16));
        }
        for (; c < count; ++c) out[c] = CatmullColumn(rows, w, c);
    }
};

// Four output columns per step: the taps t[j - 1 .. j + 2] of a column are
// one 64-bit load, the weights of two columns one saturating pack (exact
// within 16000), and one multiply-add plus a horizontal add give the sums.
inline void CubicTaps128(uint8_t* out, const int16_t* t, const int32_t* weights,
                         const int32_t* indices, int32_t count) {
    auto taps = [&](int32_t i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + indices[i] - 1));
    };
    auto pair = [&](int32_t i) {
        const __m128i* w = reinterpret_cast<const __m128i*>(weights + 4 * i);
        return _mm_packs_epi32(_mm_loadu_si128(w), _mm_loadu_si128(w + 1));
    };
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i s01 = _mm_madd_epi16(_mm_unpacklo_epi64(taps(i), taps(i + 1)), pair(i));
        const __m128i s23 =
            _mm_madd_epi16(_mm_unpacklo_epi64(taps(i + 2), taps(i + 3)), pair(i + 2));
        const __m128i v = _mm_srai_epi32(_mm_hadd_epi32(s01, s23), 7);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        const int32_t four = _mm_cvtsi128_si32(bytes);
        __builtin_memcpy(out + i, &four, 4);
    }
    for (; i < count; ++i) {
        const int16_t* s = t + indices[i] - 1;
        out[i] = CubicTap(s[0], s[1], s[2], s[3], weights + 4 * i);
    }
}

// Catmull-Rom horizontal sums, four columns per step: a column's weights
// are the kernel entries {c0, c1} at f and at 1024 - f (two 64-bit loads),
// its taps s[p], s[p - 1], s[p + 1], s[p + 2] in that order to match; one
// multiply-add and a horizontal add give the sums (exact: the entries fit 16
// bits and the sums 32).
inline void CatmullTaps128(int32_t* out, const uint8_t* s, const int32_t* columns,
                           const int32_t* kernel, int32_t count) {
    const __m128i order = _mm_setr_epi8(1, 0, 2, 3, 5, 4, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    auto taps = [&](int32_t j) {
        int32_t a, b;
        __builtin_memcpy(&a, s + columns[2 * j] - 1, 4);
        __builtin_memcpy(&b, s + columns[2 * j + 2] - 1, 4);
        return _mm_cvtepu8_epi16(_mm_shuffle_epi8(_mm_setr_epi32(a, b, 0, 0), order));
    };
    auto weights = [&](int32_t j) {
        auto one = [&](int32_t c) {
            const int32_t f = columns[2 * c + 1];
            return _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kernel + 2 * f)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kernel + 2 * (1024 - f))));
        };
        return _mm_packs_epi32(one(j), one(j + 1));
    };
    int32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m128i s01 = _mm_madd_epi16(taps(j), weights(j));
        const __m128i s23 = _mm_madd_epi16(taps(j + 2), weights(j + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_hadd_epi32(s01, s23));
    }
    for (; j < count; ++j) out[j] = CatmullTap(s, columns + 2 * j, kernel);
}

}  // namespace
}  // namespace lupex::upscale
