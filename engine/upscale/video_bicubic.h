// The table-driven cubic scaler's passes, shared by the exported scalers and
// the shifted-crop resampling. Taps outside the source take its nearest row
// or column, which is what merging the outer weights into the edge taps
// computes.
#pragma once

#include <cstdint>

#include "engine/upscale/osc.h"

namespace lupex::upscale {

// Sample k of one channel of a row sits at byte stride x k + offset.
struct Samples {
    int32_t stride, offset;
};

// The source of a scaling: rows of `rowBytes` bytes, `rows` of them.
struct CubicSource {
    const uint8_t* data;
    int32_t pitch, rows, rowBytes;
};

// True when the table's arrays are there (the row buffer included).
bool CubicTableUsable(const OSR_BICUBIC_TABLE* t);

// Vertical pass of output row y into the table's row buffer, bytes [b0, b1)
// of the source rows.
void CubicVertical(const CubicSource& s, const OSR_BICUBIC_TABLE& t, int32_t y, int32_t b0,
                   int32_t b1);

// Horizontal pass of output columns [x0, x1) of one channel from the row
// buffer (`count` samples of layout `in`) into `out` (layout `o`), with the
// column entries `weights` / `indices`.
void CubicHorizontal(const int16_t* buffer, Samples in, int32_t count, const int32_t* weights,
                     const int32_t* indices, int32_t x0, int32_t x1, uint8_t* out, Samples o);

// The samples [first, end) of a row that output columns [x0, x1) read.
void CubicReach(const int32_t* indices, int32_t x0, int32_t x1, int32_t count, int32_t* first,
                int32_t* end);

// Output rows [y0, y1) and columns [x0, x1) of a single-channel plane.
void CubicPlaneRegion(const CubicSource& s, int32_t srcWidth, uint8_t* dst, int32_t dstPitch,
                      const OSR_BICUBIC_TABLE& t, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

}  // namespace lupex::upscale
