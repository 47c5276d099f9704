// The per-sample arithmetic of the cubic fill, shared by the scalar rows and
// the tails of the SIMD rows so that both compute one formula. Internal
// linkage: the AVX2 unit compiles its own copies, which the linker can then
// never hand to code that runs without AVX2.
#pragma once

#include <cstdint>

namespace lupex::upscale {
namespace {

constexpr uint8_t Clamp255(int32_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Catmull-Rom (a = -0.5) at the half position between q and r: the taps
// (-1, 9, 9, -1) / 16.
constexpr uint8_t CubicHalf(int32_t p, int32_t q, int32_t r, int32_t s) {
    return Clamp255((9 * (q + r) - p - s + 8) >> 4);
}

// Catmull-Rom at a third of the way from q to r, in Q15: w(t) at t = 1/3 gives
// (-4, 42, 18, -2) / 54, i.e. (-2427, 25486, 10923, -1214) / 32768 (the set
// sums to 32768); two thirds uses the mirrored set.
constexpr int32_t kThirdNear = 25486, kThirdFar = 10923, kThirdOuterNear = -2427,
                  kThirdOuterFar = -1214;
constexpr uint8_t CubicThird(int32_t p, int32_t q, int32_t r, int32_t s) {
    return Clamp255(
        (kThirdNear * q + kThirdFar * r + kThirdOuterNear * p + kThirdOuterFar * s + 0x4000) >> 15);
}
constexpr uint8_t CubicTwoThirds(int32_t p, int32_t q, int32_t r, int32_t s) {
    return Clamp255(
        (kThirdFar * q + kThirdNear * r + kThirdOuterFar * p + kThirdOuterNear * s + 0x4000) >> 15);
}

constexpr uint8_t Average(int32_t a, int32_t b) {
    return static_cast<uint8_t>((a + b + 1) >> 1);
}
constexpr uint8_t ThirdOf(int32_t a, int32_t b) {
    return static_cast<uint8_t>((2 * a + b + 2) / 3);
}

// The edge test of a source pixel: |4-neighbour Laplacian| > 20.
constexpr int32_t kEdgeThreshold = 20;
constexpr int32_t Laplacian(int32_t l, int32_t r, int32_t u, int32_t d, int32_t c) {
    return l + r + u + d - 4 * c;
}

// The Laplacian sharpening of a pixel: s - L x G / 65536, rounded (G is a
// quarter of the gain in Q16, so this adds gain times the pixel's difference
// from the mean of its four neighbours), when |L| > 3.
constexpr uint8_t LaplacianSharpen(int32_t s, int32_t lap, int32_t gainQ16) {
    if (lap >= -3 && lap <= 3) return static_cast<uint8_t>(s);
    return Clamp255(int32_t(((int64_t(s) << 16) - int64_t(lap) * gainQ16 + 32768) >> 16));
}

}  // namespace
}  // namespace lupex::upscale
