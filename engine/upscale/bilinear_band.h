// Bilinear resizing of a band of rows restricted to a range of columns, and
// the source size a table describes.
#pragma once

#include <cstdint>

#include "engine/upscale/osc.h"

namespace lupex::upscale {

// ImageResize_BL over destination rows [firstRow, endRow), writing only the
// columns [firstColumn, endColumn) of each (the line buffers are computed
// whole, so a strip gets the bytes a full-width call gives it). Same statuses.
MStatus ResizeBand(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcPitch,
                   int32_t channels, uint8_t* dst, int32_t dstWidth, int32_t dstHeight,
                   int32_t firstRow, int32_t endRow, int32_t dstPitch, BL_RESIZE_TABLE** table,
                   int32_t firstColumn, int32_t endColumn);

// The source columns and rows the entries of a table built for dstWidth x
// dstHeight reach: its last column's and last row's index + 1.
void BilinearTableSource(const BL_RESIZE_TABLE* table, int32_t channels, int32_t dstWidth,
                         int32_t dstHeight, int32_t* srcWidth, int32_t* srcHeight);

}  // namespace lupex::upscale
