// Scalar row kernels, also used by the SIMD variants for the columns their
// vectors do not cover.
#pragma once

#include <cstdint>

#include "engine/upscale/cubic_math.h"

namespace lupex::upscale {

// Edge-bitmap bit of pixel x: bit (x + 6) & 7 of byte (x + 6) >> 3.
inline void SetEdgeBit(uint8_t* row, int32_t x) {
    // The offset of 6 puts pixel 2, the first one BitmapRow tests, at bit 0 of byte 1; pixel 1 is
    // bit 7 of byte 0. Other bits of the byte are kept.
    row[(x + 6) >> 3] |= uint8_t(1u << ((x + 6) & 7));
}
inline bool EdgeBit(const uint8_t* row, int32_t x) {
    return (row[(x + 6) >> 3] >> ((x + 6) & 7)) & 1;
}

namespace scalar {

// On entry the even columns hold the source samples; the odd ones are filled in place.
void CubicH2(uint8_t* row, int32_t width);
// The cubic odd columns from firstOdd on (width >= 4), and the border columns.
void CubicH2From(uint8_t* row, int32_t width, int32_t firstOdd);
// Needs width >= 4.
void CubicH2Borders(uint8_t* row, int32_t width);
// The output row lies between r1 and r2; r0 and r3 are the outer neighbours.
void CubicV2(uint8_t* out, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
             const uint8_t* r3, int32_t width);
void AverageRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t width);
// On entry every third column, from 0, holds a source sample.
void CubicH3(uint8_t* row, int32_t width);
// Cubic pairs after source columns s >= firstSource (width >= 6), and borders.
void CubicH3From(uint8_t* row, int32_t last, int32_t firstSource);
void CubicH3Borders(uint8_t* row, int32_t width);
void CubicV3(uint8_t* out1, uint8_t* out2, const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
             const uint8_t* r3, int32_t width);
void ThirdsRows(uint8_t* out1, uint8_t* out2, const uint8_t* a, const uint8_t* b, int32_t width);
void EdgeRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
             uint8_t* map, int32_t width, int32_t factor);
// Handles columns x0 to width - 1, so a vector loop can hand over its remainder. The pointers stay
// those of the full row.
void EdgeRowFrom(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* grid,
                 uint8_t* map, int32_t width, int32_t factor, int32_t x0);
// map[2] is the row being tested, with two rows on each side. Bits are ORed into the three bitmap
// rows, so earlier ones stay.
void BitmapRow(const uint8_t* const map[5], int32_t xEnd, uint8_t* above, uint8_t* row,
               uint8_t* below);
void BitmapRowFrom(const uint8_t* const map[5], int32_t x0, int32_t xEnd, uint8_t* above,
                   uint8_t* row, uint8_t* below);

// srcWidth lets the SSE4.2 variant keep its 16-byte load inside the source row; the scalar code
// ignores it.
void LerpRow1(const uint8_t* s, int32_t srcWidth, const int32_t* columns, int32_t n, int32_t* line);
// bits uses the SetEdgeBit layout, bytes is its length, and lastX is the last pixel that may be
// refined.
void RefineRow2x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table, const uint8_t* outputs);
void RefineRow3x(const uint8_t* bits, int32_t bytes, int32_t lastX, uint8_t* line, int32_t pitch,
                 const int16_t* table, const uint8_t* outputs);
void SharpenRow(const uint8_t* const rows[9], int32_t x0, int32_t count, uint8_t* out,
                int32_t threshold, int32_t gain);
void CubicColumns(int16_t* out, const uint8_t* const rows[4], const int32_t* w, int32_t count);
void CubicTaps(uint8_t* out, const int16_t* t, const int32_t* weights, const int32_t* indices,
               int32_t count);
void CatmullColumns(uint8_t* out, const int32_t* const rows[4], const int32_t* w, int32_t count);
void CatmullTaps(int32_t* out, const uint8_t* s, const int32_t* columns, const int32_t* kernel,
                 int32_t count);
void Unsharp3Row(uint8_t* out, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                 uint8_t* blur, int32_t width);
// a and b are lines in the fixed-point format that LerpRow1 writes.
void LerpColumns(uint8_t* out, const int32_t* a, const int32_t* b, int32_t wy, int32_t n);
void RoundLine(uint8_t* out, const int32_t* a, int32_t n);
// Writes 2 * w samples, so out needs twice the source length.
void DoubleRow1(const uint8_t* s, int32_t w, uint8_t* out);
void DoubleRow2(const uint8_t* s, int32_t w, uint8_t* out);
void MeanRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes);
void FloorMeanRows(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t bytes);

// The doubled samples from source sample x0 on (x0 < w), the last one included.
template <int Channels>
inline void DoubleRowFrom(const uint8_t* s, int32_t w, uint8_t* out, int32_t x0) {
    // Channels are interleaved and doubled independently. One channel with samples 10, 20, 40
    // becomes 10, 15, 20, 30, 40, 40.
    for (int c = 0; c < Channels; ++c) {
        for (int32_t i = x0; i < w; ++i) {
            out[2 * i * Channels + c] = s[i * Channels + c];
            // The last sample has no right neighbour to average with, and reading one would pass
            // the end of the row.
            if (i + 1 < w)
                out[(2 * i + 1) * Channels + c] =
                    Average(s[i * Channels + c], s[(i + 1) * Channels + c]);
        }
        // Repeats the last sample to complete the 2 * w outputs. It runs whatever x0 is, so w must
        // be at least 1.
        out[(2 * w - 1) * Channels + c] = s[(w - 1) * Channels + c];
    }
}

}  // namespace scalar
}  // namespace lupex::upscale
