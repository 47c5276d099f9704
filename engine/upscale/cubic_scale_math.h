// The per-sample arithmetic of the table-driven cubic scaler (cubic
// convolution with a = -1, row weights Q6, column weights Q7, no rounding
// terms), shared by the scalar rows and the tails of the SIMD rows. Internal
// linkage: the AVX2 unit compiles its own copy.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace lupex::upscale {
namespace {

// Vertical pass of one sample: (w0 r0 + w1 r1 + w2 r2 + w3 r3) >> 6, stored
// as a signed 16-bit value (saturated, which only a table of foreign weights
// can reach).
inline int16_t CubicColumn(const uint8_t* const rows[4], const int32_t* w, int32_t c) {
    const int64_t sum = int64_t(w[0]) * rows[0][c] + int64_t(w[1]) * rows[1][c] +
                        int64_t(w[2]) * rows[2][c] + int64_t(w[3]) * rows[3][c];
    const int64_t v = sum >> 6;
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
}

// Horizontal pass of one output sample from four taps: >> 7, clamped.
inline uint8_t CubicTap(int32_t a, int32_t b, int32_t c, int32_t d, const int32_t* w) {
    const int64_t v =
        (int64_t(w[0]) * a + int64_t(w[1]) * b + int64_t(w[2]) * c + int64_t(w[3]) * d) >> 7;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Vertical pass of the Catmull-Rom resizer: four Q10 rows of horizontal
// sums with Q10 weights, rounded from Q20, clamped.
inline uint8_t CatmullColumn(const int32_t* const rows[4], const int32_t* w, int32_t c) {
    const int64_t v = (int64_t(w[0]) * rows[0][c] + int64_t(w[1]) * rows[1][c] +
                       int64_t(w[2]) * rows[2][c] + int64_t(w[3]) * rows[3][c] + 0x80000) >>
                      20;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Horizontal sum of one Catmull-Rom column with all four taps inside the
// row: s[p - 1] c1[f] + s[p] c0[f] + s[p + 1] c0[1024 - f] + s[p + 2]
// c1[1024 - f] for {p, f} = column[0], column[1], kernel entries {c0, c1}.
inline int32_t CatmullTap(const uint8_t* s, const int32_t* column, const int32_t* kernel) {
    const uint8_t* t = s + column[0] - 1;
    const int32_t* a = kernel + 2 * column[1];
    const int32_t* b = kernel + 2 * (1024 - column[1]);
    return t[0] * a[1] + t[1] * a[0] + t[2] * b[0] + t[3] * b[1];
}

// The vector vertical pass works in 16-bit lanes, exact while the weights'
// magnitudes sum to at most 128 (128 x 255 fits); the vector horizontal pass
// in 32-bit sums of 16-bit products, exact for weights within 16000.
inline bool ColumnWeightsFit16(const int32_t* w) {
    return std::abs(w[0]) + std::abs(w[1]) + std::abs(w[2]) + std::abs(w[3]) <= 128;
}
constexpr int32_t kTapWeightLimit = 16000;
inline bool TapWeightsFit(const int32_t* w) {
    for (int k = 0; k < 4; ++k)
        if (w[k] > kTapWeightLimit || w[k] < -kTapWeightLimit) return false;
    return true;
}

}  // namespace
}  // namespace lupex::upscale
