// 128-bit steps of the pixel row primitives that the SSE4.2 and the AVX2 units
// both use. Internal linkage: each unit compiles its own copy.
#pragma once

#include <immintrin.h>
#include <stdint.h>
#include <string.h>

namespace lupex::convert {
namespace {

// The three-byte pixels of 16 bytes of each of three registers: output byte j
// of register k is byte (16 k + j) / 3 of register (16 k + j) % 3.
struct Interleave24Masks {
    uint8_t m[3][3][16];  // [output register][channel][byte]
    constexpr Interleave24Masks() : m() {
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < 3; ++c)
                for (int j = 0; j < 16; ++j) {
                    const int at = 16 * k + j;
                    m[k][c][j] = at % 3 == c ? uint8_t(at / 3) : 0x80;
                }
    }
};
constexpr Interleave24Masks kInterleave24;

// Bytes 0, 1 and 2 of four pixels `stride` bytes apart into 32-bit lanes:
// from one load when they lie in 16 bytes, else from two.
inline void SplitPixels(__m128i lo, __m128i hi, int32_t stride, __m128i* c0, __m128i* c1,
                        __m128i* c2) {
    constexpr uint8_t z = 0x80;
    if (stride == 3) {
        *c0 = _mm_shuffle_epi8(lo, _mm_setr_epi8(0, z, z, z, 3, z, z, z, 6, z, z, z, 9, z, z, z));
        *c1 = _mm_shuffle_epi8(lo, _mm_setr_epi8(1, z, z, z, 4, z, z, z, 7, z, z, z, 10, z, z, z));
        *c2 = _mm_shuffle_epi8(lo, _mm_setr_epi8(2, z, z, z, 5, z, z, z, 8, z, z, z, 11, z, z, z));
        return;
    }
    // stride 6: pixels 0 to 2 at bytes 0, 6, 12 of lo, pixel 3 at byte 10 of hi
    // (loaded 8 bytes on)
    const auto two = [&](char a, char b, char c, char d) {
        return _mm_or_si128(
            _mm_shuffle_epi8(lo, _mm_setr_epi8(a, z, z, z, b, z, z, z, c, z, z, z, z, z, z, z)),
            _mm_shuffle_epi8(hi, _mm_setr_epi8(z, z, z, z, z, z, z, z, z, z, z, z, d, z, z, z)));
    };
    *c0 = two(0, 6, 12, 10);
    *c1 = two(1, 7, 13, 11);
    *c2 = two(2, 8, 14, 12);
}

// Sixteen pixels of three bytes from the bytes of three registers.
inline void StoreInterleaved24(uint8_t* dst, __m128i c0, __m128i c1, __m128i c2) {
    const auto load = [](const uint8_t* m) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    };
    for (int k = 0; k < 3; ++k) {
        const auto& m = kInterleave24.m[k];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16 * k),
                         _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(c0, load(m[0])),
                                                   _mm_shuffle_epi8(c1, load(m[1]))),
                                      _mm_shuffle_epi8(c2, load(m[2]))));
    }
}

}  // namespace
}  // namespace lupex::convert
