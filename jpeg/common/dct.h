// Forward and inverse transforms: the derived-table builders shared by the
// encoder and the decoder, and the full 8x8 inverse path in its scalar,
// SSE4.2 and AVX2 forms (the exported kernels are listed in dct_kernels.inc).
#pragma once

#include <cstdint>

#include "jpeg/jpeg.h"
#include "platform/cpu_features.h"

namespace lupex::jpeg {

// Natural (row-major) position of zigzag index k; 16 more entries of 63 so
// that a run overshooting the block lands on the last coefficient.
inline constexpr uint8_t kNaturalOrder[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
};

// Largest zigzag index each DCT scale reads (scale 0..3: 1/1 .. 1/8).
inline constexpr int32_t kScaleLastIndex[4] = {63, 24, 4, 0};

// D[k] = Q[k] x jpg_idct_scale_tbl[scale][k]. Q up to 65535 times the
// largest scale entry (31521) stays below 2^31.
void BuildDequantTable(const uint16_t quant[64], int scale, int32_t dequant[64]);

// The forward table of a quantisation table: 64 multipliers
// (1/Q in Q15 x the AAN scale in Q12, shifted back by 15) and 64 biases
// (half a quantisation step in Q15, or half the raw AAN unit when Q = 1).
void BuildForwardQuantTable(const uint16_t quant[64], uint16_t forward[128]);

// The 8x8 paths after the DC-only one, each dequantising, running both
// passes, clamping, storing and clearing the coefficients it read: the
// one-harmonic path (lastIndex 1, 2: coefficients (0,0) (0,1) (1,0) (1,1)),
// the low-frequency path (lastIndex 3..9: rows and columns 0..3) and the full
// path. Each SIMD form gives the bytes of its scalar reference.
void OneHarmonicIdct8Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                            const int32_t dequant[64], int32_t dupRows);
void OneHarmonicIdct8Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                         const int32_t dequant[64], int32_t dupRows);
void LowFrequencyIdct8Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                             const int32_t dequant[64], int32_t dupRows);
void LowFrequencyIdct8Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                          const int32_t dequant[64], int32_t dupRows);

// The 4x4 transform of the 1/2 scale after its DC-only path: the one-harmonic
// form (coefficients (0,0) (0,1) (1,0) (1,1)) or the full 4-point one (rows
// and columns 0..3).
void Idct4Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                 const int32_t dequant[64], int32_t dupRows, bool oneHarmonic);
void Idct4Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
              const int32_t dequant[64], int32_t dupRows, bool oneHarmonic);

using FullIdct8Fn = void (*)(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                             const int32_t dequant[64], int32_t dupRows);
void FullIdct8Scalar(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                     const int32_t dequant[64], int32_t dupRows);
void FullIdct8Sse(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                  const int32_t dequant[64], int32_t dupRows);
void FullIdct8Avx2(uint8_t* out, int16_t coef[64], int32_t pixelStep, int32_t rowStep,
                   const int32_t dequant[64], int32_t dupRows);

// The form this CPU runs (AVX2 when available, else SSE4.2).
FullIdct8Fn SelectedFullIdct8();

}  // namespace lupex::jpeg
