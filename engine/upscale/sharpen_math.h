// The per-pixel rule of the edge-adaptive sharpener, shared by the scalar
// rows and the tails of the SIMD rows so that both compute one formula.
// Internal linkage: the AVX2 unit compiles its own copy.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace lupex::upscale {
namespace {

// Zero-sum high-pass at distances 0 .. 4 (mirrored): 106, -26, -18, -8, -1.
constexpr int32_t kSharpenTaps[5] = {106, -26, -18, -8, -1};
// Blend weights are Q14 shares of the horizontal gradient.
constexpr int32_t kBlendOne = 16384;

// Gains of one sharpening pass: the fixed-point gain trunc(g / 53 x 32768 +
// 0.5) and the floating-point gain g / 53, each step in single precision
// (309 and 0.009433962 for g = 0.5), the threshold, and the rounding term of
// the fixed-point form (16384 in the threaded form, 0 in the single-threaded).
struct SharpenGain {
    int32_t threshold;
    int32_t fixed;
    float real;
    int32_t round;
};

inline SharpenGain SharpenGainOf(int32_t threshold, float gain, int32_t round) {
    // Keeps the Q15 gain within 16 bits (|g| < 53); NaN sharpens nothing.
    if (std::isnan(gain)) gain = 0.0f;
    gain = std::clamp(gain, -50.0f, 50.0f);
    const float perTap = 1.0f / 53.0f;
    const float real = gain * perTap;
    return {threshold, static_cast<int32_t>(real * 32768.0f + 0.5f), real, round};
}

// rows[4] is the pixel's row, rows[4 -+ k] the rows k above and below it; all
// hold unsharpened values. kFloat selects the floating-point form of the
// sharpened values (product and sum in single precision, truncated).
template <bool kFloat>
inline uint8_t SharpenPixel(const uint8_t* const rows[9], int32_t x, const SharpenGain& g) {
    const uint8_t* c = rows[4];
    const int32_t p = c[x];
    const int32_t ud = std::abs(rows[3][x] - rows[5][x]);
    const int32_t lr = std::abs(c[x - 1] - c[x + 1]);
    if (ud <= g.threshold && lr <= g.threshold) return static_cast<uint8_t>(p);
    const int32_t w = lr * kBlendOne / (lr + ud + 1);
    int32_t hv = kSharpenTaps[0] * p, hh = hv;
    for (int k = 1; k <= 4; ++k) {
        hv += kSharpenTaps[k] * (rows[4 - k][x] + rows[4 + k][x]);
        hh += kSharpenTaps[k] * (c[x - k] + c[x + k]);
    }
    int32_t sv, sh;
    if constexpr (kFloat) {
        sv = static_cast<int32_t>(static_cast<float>(p) + static_cast<float>(hv) * g.real);
        sh = static_cast<int32_t>(static_cast<float>(p) + static_cast<float>(hh) * g.real);
    } else {
        sv = p + ((g.fixed * hv + g.round) >> 15);
        sh = p + ((g.fixed * hh + g.round) >> 15);
    }
    // Overshoot clamps: the pixel and its neighbours at distance 2 and 4.
    const int32_t v2 = rows[2][x], v4 = rows[0][x], v6 = rows[6][x], v8 = rows[8][x];
    const int32_t cv = std::clamp(sv, std::min({p, v2, v4, v6, v8}), std::max({p, v2, v4, v6, v8}));
    const int32_t h2 = c[x - 2], h4 = c[x - 4], h6 = c[x + 2], h8 = c[x + 4];
    const int32_t ch = std::clamp(sh, std::min({p, h2, h4, h6, h8}), std::max({p, h2, h4, h6, h8}));
    return static_cast<uint8_t>((w * ch + (kBlendOne - w) * cv) >> 14);
}

}  // namespace
}  // namespace lupex::upscale
