// The neural net's competition four neurons at a time (SSE4.1 blends and
// absolute values), equal to ContestScalar in winner and updates.
#include <immintrin.h>

#include <climits>

#include "gif/quant/neural_net.h"

namespace lupex::quant {

// Finds two winners in one pass over the neurons: the nearest by plain distance, which is
// rewarded, and the least distance minus bias, which is returned. Each of the four lanes tracks
// its own minimum and index, and the lanes are merged after the loop. The aligned loads and stores
// rely on the 16-byte alignment of the NeuralNetState arrays, and the step of 4 on kNeurons being
// a multiple of it.
int32_t ContestSse(NeuralNetState* s, int32_t x0, int32_t x1, int32_t x2) {
    const __m128i v0 = _mm_set1_epi32(x0), v1 = _mm_set1_epi32(x1), v2 = _mm_set1_epi32(x2);
    __m128i bestD = _mm_set1_epi32(INT32_MAX), bestDi = _mm_setzero_si128();
    __m128i bestB = _mm_set1_epi32(INT32_MAX), bestBi = _mm_setzero_si128();
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (int32_t i = 0; i < kNeurons; i += 4) {
        const __m128i a =
            _mm_abs_epi32(_mm_sub_epi32(_mm_load_si128((const __m128i*)(s->c0 + i)), v0));
        const __m128i b =
            _mm_abs_epi32(_mm_sub_epi32(_mm_load_si128((const __m128i*)(s->c1 + i)), v1));
        const __m128i c =
            _mm_abs_epi32(_mm_sub_epi32(_mm_load_si128((const __m128i*)(s->c2 + i)), v2));
        const __m128i dist = _mm_add_epi32(_mm_add_epi32(a, b), c);
        // Strictly less, so on a tie a lane keeps its earlier neuron, as the scalar loop does.
        const __m128i nearer = _mm_cmplt_epi32(dist, bestD);
        bestD = _mm_blendv_epi8(bestD, dist, nearer);
        bestDi = _mm_blendv_epi8(bestDi, index, nearer);
        __m128i bias = _mm_load_si128((const __m128i*)(s->bias + i));
        // Uses the bias from before this sample's gain, and an arithmetic shift because biases can
        // be negative.
        const __m128i biased = _mm_sub_epi32(dist, _mm_srai_epi32(bias, 12));
        const __m128i nearerBiased = _mm_cmplt_epi32(biased, bestB);
        bestB = _mm_blendv_epi8(bestB, biased, nearerBiased);
        bestBi = _mm_blendv_epi8(bestBi, index, nearerBiased);
        __m128i freq = _mm_load_si128((const __m128i*)(s->freq + i));
        const __m128i beta = _mm_srai_epi32(freq, 10);
        freq = _mm_sub_epi32(freq, beta);
        bias = _mm_add_epi32(bias, _mm_slli_epi32(beta, 10));
        _mm_store_si128((__m128i*)(s->freq + i), freq);
        _mm_store_si128((__m128i*)(s->bias + i), bias);
        index = _mm_add_epi32(index, four);
    }
    // Lanes hold their first minimum; the least value, then the least index,
    // is the first minimum of all.
    alignas(16) int32_t d[4], di[4], b[4], bi[4];
    _mm_store_si128((__m128i*)d, bestD);
    _mm_store_si128((__m128i*)di, bestDi);
    _mm_store_si128((__m128i*)b, bestB);
    _mm_store_si128((__m128i*)bi, bestBi);
    int32_t best = 0, biasedBest = 0;
    for (int32_t k = 1; k < 4; ++k) {
        // If neurons 9 (lane 1) and 6 (lane 2) tie, comparing indexes picks 6; lane order alone
        // would pick 9.
        if (d[k] < d[best] || (d[k] == d[best] && di[k] < di[best])) best = k;
        if (b[k] < b[biasedBest] || (b[k] == b[biasedBest] && bi[k] < bi[biasedBest]))
            biasedBest = k;
    }
    s->freq[di[best]] += 64;
    // Raises this neuron's biased distance by 16 (65536 >> 12) in later contests, so frequent
    // winners give way to others.
    s->bias[di[best]] -= 65536;
    return bi[biasedBest];
}

}  // namespace lupex::quant
