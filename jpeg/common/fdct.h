// Forward AAN transform with quantisation folded in. The constants are
// shift-and-add forms: 45/64 = 0.703 for 0.707107 (cos pi/4), 3/8 for
// 0.382683, 17/32 for 0.541196 and 1 + 19/64 for 1.306563; the AAN output
// scale lives in the multipliers of the forward table.
#pragma once

#include <cstdint>

namespace lupex::jpeg {

// Quantisation of m = t x M (Q15): sign(m) x (|m| >> 15).
struct TruncatingQuantizer {
    static int16_t Apply(int32_t m, uint16_t) { return int16_t(m < 0 ? -((-m) >> 15) : m >> 15); }
};

// sign(m) x ((|m| + bias) >> 15): rounds to the nearest step when Q > 1.
struct BiasedQuantizer {
    static int16_t Apply(int32_t m, uint16_t bias) {
        return int16_t(m < 0 ? -((-m + int32_t(bias)) >> 15) : (m + int32_t(bias)) >> 15);
    }
};

// One 8-point pass; levelShift (256 in the vertical pass, 0 in the
// horizontal one) folds the -128 of both samples into the even sums.
inline void ForwardButterflies(const int32_t x[8], int32_t levelShift, int32_t out[8]) {
    int32_t tmp0 = x[0] + x[7] - levelShift;
    int32_t tmp1 = x[1] + x[6] - levelShift;
    int32_t tmp2 = x[2] + x[5] - levelShift;
    int32_t tmp3 = x[3] + x[4] - levelShift;
    int32_t tmp7 = x[0] - x[7];
    int32_t tmp6 = x[1] - x[6];
    int32_t tmp5 = x[2] - x[5];
    int32_t tmp4 = x[3] - x[4];

    out[0] = tmp0 + tmp1 + tmp2 + tmp3;
    out[4] = (tmp0 + tmp3) - (tmp1 + tmp2);
    int32_t z1 = (((tmp1 - tmp2) + (tmp0 - tmp3)) * 45) >> 6;
    out[2] = (tmp0 - tmp3) + z1;
    out[6] = (tmp0 - tmp3) - z1;

    int32_t z3 = ((tmp5 + tmp6) * 45) >> 6;
    int32_t p = tmp4 + tmp5;
    int32_t q = tmp6 + tmp7;
    int32_t z5 = ((p - q) * 3) >> 3;
    int32_t z2 = z5 + ((p * 17) >> 5);
    int32_t z4 = q + ((q * 19) >> 6) + z5;
    int32_t z11 = tmp7 + z3;
    int32_t z13 = tmp7 - z3;
    out[5] = z13 + z2;
    out[3] = z13 - z2;
    out[1] = z11 + z4;
    out[7] = z11 - z4;
}

template <class Quantizer>
struct ForwardDct {
    static void Run(int16_t coef[64], const uint8_t* samples, int32_t pixelStep, int32_t rowStep,
                    const uint16_t quant[128]) {
        int32_t x[8], out[8];
        // Vertical pass: results stored as 16-bit values, as the block holds them.
        for (int u = 0; u < 8; ++u) {
            const uint8_t* s = samples + ptrdiff_t(u) * pixelStep;
            for (int k = 0; k < 8; ++k) x[k] = s[ptrdiff_t(k) * rowStep];
            ForwardButterflies(x, 256, out);
            for (int k = 0; k < 8; ++k) coef[8 * k + u] = int16_t(out[k]);
        }
        for (int v = 0; v < 8; ++v) {
            for (int k = 0; k < 8; ++k) x[k] = coef[8 * v + k];
            ForwardButterflies(x, 0, out);
            for (int u = 0; u < 8; ++u) {
                int32_t m = out[u] * int32_t(quant[8 * v + u]);
                coef[8 * v + u] = Quantizer::Apply(m, quant[64 + 8 * v + u]);
            }
        }
    }
};

}  // namespace lupex::jpeg
