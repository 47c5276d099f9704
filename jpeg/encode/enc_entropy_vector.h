// The non-zero mask of the entropy coder (jpeg/encode/enc_entropy_coder.h) by
// byte shuffles, for the SSE4.2 and AVX2 (BMI1/BMI2) sources (internal
// linkage: each keeps the copy compiled for its instruction set).
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "jpeg/common/dct.h"
#include "jpeg/encode/enc_entropy_coder.h"

namespace lupex::jpeg {
namespace {

// pshufb controls taking byte t of zigzag chunk j (positions 16j + t) from
// natural chunk s; 0x80 where that byte lies in another chunk.
struct ZigzagShuffles {
    alignas(16) uint8_t control[4][4][16];
    constexpr ZigzagShuffles() : control{} {
        for (int j = 0; j < 4; ++j)
            for (int s = 0; s < 4; ++s)
                for (int t = 0; t < 16; ++t) {
                    int n = kNaturalOrder[16 * j + t];
                    control[j][s][t] = uint8_t(n / 16 == s ? n % 16 : 0x80);
                }
    }
};
constexpr ZigzagShuffles kZigzagShuffles;

// Bit k set when the coefficient at zigzag position k is non-zero: a byte of
// zero flags per coefficient in natural order, put in zigzag order by byte
// shuffles (zigzag chunk 0 draws on natural chunks 0 to 2, chunk 3 on 1 to 3).
inline uint64_t NonZeroZigzagMask(const int16_t* block) {
    const __m128i zero = _mm_setzero_si128();
    __m128i flags[4];
    for (int s = 0; s < 4; ++s) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * s));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * s + 8));
        flags[s] = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    }
    uint64_t mask = 0;
    for (int j = 0; j < 4; ++j) {
        __m128i z = zero;
        for (int s = j == 3 ? 1 : 0; s < (j == 0 ? 3 : 4); ++s) {
            __m128i control =
                _mm_load_si128(reinterpret_cast<const __m128i*>(kZigzagShuffles.control[j][s]));
            z = _mm_or_si128(z, _mm_shuffle_epi8(flags[s], control));
        }
        mask |= uint64_t(~uint32_t(_mm_movemask_epi8(z)) & 0xFFFFu) << (16 * j);
    }
    return mask;
}

// The mask the vector sources code with.
struct VectorZigzag {
    static uint64_t NonZero(const int16_t* block) { return NonZeroZigzagMask(block); }
};

}  // namespace
}  // namespace lupex::jpeg
