/*
 * Turns a block of quantised coefficients into clamped 8-bit samples at 8x8, 4x4, 2x2 or 1x1 size.
 * Each Run except the 1x1 one uses lastIndex to choose how much of the block to process. The
 * two-pass paths dequantise and transform columns into a workspace, add the level shift to the
 * first term of each row, transform the rows and store the clamped results. A path clears just the
 * coefficients it reads, so lastIndex must cover the last non-zero one; otherwise that value is
 * left out of this block and stays behind for the next. The 8x8 and 4x4 Run methods call the SIMD
 * forms, whose bytes must match the scalar functions here.
 */
#include "jpeg/common/idct.h"

#include <cstring>

#include "jpeg/common/idct_vector.h"

namespace lupex::jpeg {
namespace {

// (coef x D) >> 6: D carries 14 fractional bits, the passes work with 8.
inline Lane32 Dequant(int16_t coef, int32_t d) {
    // Example: coef 10 with D = 32768 (a factor of 2 at 14 fractional bits) gives 327680 >> 6 =
    // 5120, which is 20 x 256.
    return MulShift(Lane32::Of(coef), d, 6);
}

// Writes sample (x, y) of the output block, and its copy half a row step on.
inline void Put(uint8_t* out, int32_t pixelStep, int32_t rowStep, int32_t dupRows, int x, int y,
                uint8_t v) {
    uint8_t* p = out + ptrdiff_t(y) * rowStep + ptrdiff_t(x) * pixelStep;
    p[0] = v;
    if (dupRows) p[rowStep / 2] = v;
}

// DC-only block at any scale: v = DC x D0 has 17 fractional bits in every
// table, so the sample is v >> 17 plus the level shift.
void DcBlock(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
             const int32_t dequant[64], int32_t dupRows, int size) {
    // A 16-bit coefficient times a table entry close to 2^31 doesn't fit in 32 bits.
    int64_t v = int64_t(coef[0]) * dequant[0];
    // The limits are 128 << 17, so the range is settled before the narrowing cast: v = -2^24 gives
    // -128 + 128 = 0 and v = 2^24 - 1 gives 127 + 128 = 255. In between, v = 327680 gives 2 + 128
    // = 130.
    uint8_t s = v < -(int64_t(1) << 24)      ? 0
                : v > (int64_t(1) << 24) - 1 ? 255
                                             : uint8_t((v >> 17) + 128);
    // memset needs adjacent samples and single rows; other layouts go through Put sample by
    // sample.
    if (pixelStep == 1 && !dupRows) {
        for (int y = 0; y < size; ++y) std::memset(out + ptrdiff_t(y) * rowStep, s, size_t(size));
    } else {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) Put(out, pixelStep, rowStep, dupRows, x, y, s);
    }
    coef[0] = 0;
}

}  // namespace

void OneHarmonicIdct8Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                            const int32_t dq[64], int32_t dupRows) {
    Lane32 col[2][8];
    // Zigzag indices 0..2 are natural positions 0, 1 and 8. Position 9 is index 4, hence zero when
    // InverseDct8::Run chooses this path, but it is still an input of column 1.
    for (int u = 0; u < 2; ++u)
        OneHarmonic8(Dequant(coef[u], dq[u]), Dequant(coef[8 + u], dq[8 + u]), col[u]);
    for (int y = 0; y < 8; ++y) {
        Lane32 r[8];
        // The first term feeds all eight samples of the row, so one addition here replaces eight
        // after the transform.
        OneHarmonic8(col[0][y] + Lane32::Of(kLevelShift), col[1][y], r);
        for (int x = 0; x < 8; ++x)
            Put(out, pixelStep, rowStep, dupRows, x, y, ClampSample(r[x].Value()));
    }
    coef[0] = coef[1] = coef[8] = coef[9] = 0;
}

void LowFrequencyIdct8Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                             const int32_t dq[64], int32_t dupRows) {
    Lane32 ws[8][4];  // rows 0..7, columns 0..3 (columns 4..7 are zero)
    // Zigzag indices 0..9 stay within rows and columns 0..3; index 10 is natural position 32, in
    // row 4, which is why this path ends at 9.
    for (int u = 0; u < 4; ++u) {
        Lane32 c[4], r[8];
        for (int k = 0; k < 4; ++k) c[k] = Dequant(coef[8 * k + u], dq[8 * k + u]);
        Idct8LowButterflies(c, r);
        for (int v = 0; v < 8; ++v) ws[v][u] = r[v];
    }
    for (int y = 0; y < 8; ++y) {
        Lane32 w[4] = {ws[y][0] + Lane32::Of(kLevelShift), ws[y][1], ws[y][2], ws[y][3]};
        Lane32 r[8];
        Idct8LowButterflies(w, r);
        for (int x = 0; x < 8; ++x)
            Put(out, pixelStep, rowStep, dupRows, x, y, ClampSample(r[x].Value()));
    }
    // Clears the 4x4 corner that was read; the block keeps its stride of 8.
    for (int v = 0; v < 4; ++v) std::memset(coef + 8 * v, 0, 4 * sizeof(int16_t));
}

void FullIdct8Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                     const int32_t dq[64], int32_t dupRows) {
    Lane32 ws[64];
    // The whole column pass must finish before the rows start, since each row takes one value from
    // all eight columns.
    for (int u = 0; u < 8; ++u) {
        Lane32 c[8], r[8];
        for (int k = 0; k < 8; ++k) c[k] = Dequant(coef[8 * k + u], dq[8 * k + u]);
        Idct8Butterflies(c, r);
        for (int v = 0; v < 8; ++v) ws[8 * v + u] = r[v];
    }
    for (int y = 0; y < 8; ++y) {
        Lane32 w[8], r[8];
        for (int k = 0; k < 8; ++k) w[k] = ws[8 * y + k];
        w[0] = w[0] + Lane32::Of(kLevelShift);
        Idct8Butterflies(w, r);
        for (int x = 0; x < 8; ++x)
            Put(out, pixelStep, rowStep, dupRows, x, y, ClampSample(r[x].Value()));
    }
    std::memset(coef, 0, 64 * sizeof(int16_t));
}

FullIdct8Fn SelectedFullIdct8() {
    // The choice is made once, on the first call, and C++ guards the initialisation of a local
    // static against concurrent callers.
    static const FullIdct8Fn selected =
        platform::PickForLevel<FullIdct8Fn>(FullIdct8Scalar, FullIdct8Sse, FullIdct8Avx2);
    return selected;
}

void InverseDct8::Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                      const int32_t dq[64], int32_t dupRows, int32_t lastIndex, FullIdct8Fn full) {
    // The tests run from cheapest to dearest, and each relies on the earlier ones having failed.
    // For example, lastIndex 5 is natural position 2 (row 0, column 2), beyond the one-harmonic
    // corner but within the low-frequency one.
    if (lastIndex <= 0)
        DcBlock(out, coef, pixelStep, rowStep, dq, dupRows, 8);
    else if (lastIndex <= 2)
        OneHarmonicIdct8Sse(out, coef, pixelStep, rowStep, dq, dupRows);
    else if (lastIndex <= 9)
        LowFrequencyIdct8Sse(out, coef, pixelStep, rowStep, dq, dupRows);
    else
        full(out, coef, pixelStep, rowStep, dq, dupRows);
}

void Idct4Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                 const int32_t dq[64], int32_t dupRows, bool oneHarmonic) {
    Lane32 ws[4][4];  // [row][column]
    if (oneHarmonic) {
        for (int u = 0; u < 2; ++u) {
            Lane32 r[4];
            OneHarmonic4(Dequant(coef[u], dq[u]), Dequant(coef[8 + u], dq[8 + u]), r);
            for (int v = 0; v < 4; ++v) ws[v][u] = r[v];
        }
        for (int y = 0; y < 4; ++y) {
            Lane32 r[4];
            OneHarmonic4(ws[y][0] + Lane32::Of(kLevelShift), ws[y][1], r);
            for (int x = 0; x < 4; ++x)
                Put(out, pixelStep, rowStep, dupRows, x, y, ClampSample(r[x].Value()));
        }
        coef[0] = coef[1] = coef[8] = coef[9] = 0;
        return;
    }
    for (int u = 0; u < 4; ++u) {
        Lane32 c[4], r[4];
        // Output is 4x4, but coefficients and table keep the 8-wide layout, so row k still starts
        // at 8 * k.
        for (int k = 0; k < 4; ++k) c[k] = Dequant(coef[8 * k + u], dq[8 * k + u]);
        FourPoint(c, r);
        for (int v = 0; v < 4; ++v) ws[v][u] = r[v];
    }
    for (int y = 0; y < 4; ++y) {
        Lane32 w[4] = {ws[y][0] + Lane32::Of(kLevelShift), ws[y][1], ws[y][2], ws[y][3]};
        Lane32 r[4];
        FourPoint(w, r);
        for (int x = 0; x < 4; ++x)
            Put(out, pixelStep, rowStep, dupRows, x, y, ClampSample(r[x].Value()));
    }
    for (int v = 0; v < 4; ++v) std::memset(coef + 8 * v, 0, 4 * sizeof(int16_t));
}

void InverseDct4::Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                      const int32_t dq[64], int32_t dupRows, int32_t lastIndex, int32_t*) {
    // Beyond the DC case, only the 4x4 corner is read and cleared. Values a caller stores outside
    // it remain in the block.
    if (lastIndex <= 0)
        DcBlock(out, coef, pixelStep, rowStep, dq, dupRows, 4);
    else
        Idct4Sse(out, coef, pixelStep, rowStep, dq, dupRows, lastIndex <= 2);
}

void InverseDct2::Run(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                      const int32_t dq[64], int32_t dupRows, int32_t lastIndex, int32_t*) {
    if (lastIndex <= 0) {
        DcBlock(out, coef, pixelStep, rowStep, dq, dupRows, 2);
        return;
    }
    // The level shift joins the term that enters all four sums with a plus sign, so it reaches
    // each sample once.
    Lane32 a = Dequant(coef[0], dq[0]) + Lane32::Of(kLevelShift);
    Lane32 h = Dequant(coef[1], dq[1]);
    Lane32 w = Dequant(coef[8], dq[8]);
    Lane32 x = Dequant(coef[9], dq[9]);
    // A single pass of sums does both directions: h changes sign at x = 1, w at y = 1, and x when
    // exactly one of the two is 1.
    Put(out, pixelStep, rowStep, dupRows, 0, 0, ClampSample((a + h + w + x).Value()));
    Put(out, pixelStep, rowStep, dupRows, 1, 0, ClampSample((a - h + w - x).Value()));
    Put(out, pixelStep, rowStep, dupRows, 0, 1, ClampSample((a + h - w - x).Value()));
    Put(out, pixelStep, rowStep, dupRows, 1, 1, ClampSample((a - h - w + x).Value()));
    coef[0] = coef[1] = coef[8] = coef[9] = 0;
}

void InverseDct1::Run(uint8_t* out, int16_t coef[64], int32_t, int32_t rowStep,
                      const int32_t dq[64], int32_t dupRows, int32_t, int32_t*) {
    // D0 = 64 Q: (DC x D0) >> 9 is DC x Q / 8, the block mean.
    int64_t v = (int64_t(coef[0]) * dq[0]) >> 9;
    // The range test comes before the cast to a byte. Example: DC = 20 and Q = 4 give D0 = 256, v
    // = 5120 >> 9 = 10 and sample 138.
    uint8_t s = v < -128 ? 0 : v >= 128 ? 255 : uint8_t(v + 128);
    out[0] = s;
    if (dupRows) out[rowStep / 2] = s;
    coef[0] = 0;
}

}  // namespace lupex::jpeg
