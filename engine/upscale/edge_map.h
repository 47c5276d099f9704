// Internal entry points of the edge stages and the luma job they run on,
// shared by the luma driver and the trainer's sampler.
#pragma once

#include <cstdint>

#include "engine/upscale/osc.h"

namespace lupex::upscale {

// Where the edge stages read and write.
struct EdgeGeometry {
    const uint8_t* src;
    uint8_t* dst;
    uint8_t* edgeMap;
    int32_t srcWidth, srcHeight, srcPitch, dstPitch, edgePitch, factor;
    uint32_t format;
    bool Valid() const;
};

EdgeGeometry GeometryOf(const OSR_CONTEXT* context);

// The luma job of one plane enlarged `factor` times: the grid at dst holds
// factor times the source's width and height; the edge map and bitmap hold
// srcHeight rows of edgePitch bytes each.
inline OSR_CONTEXT LumaJob(const uint8_t* src, int32_t srcWidth, int32_t srcHeight,
                           int32_t srcPitch, uint8_t* dst, int32_t dstPitch, int32_t factor,
                           uint32_t format, const int16_t* table, uint8_t* edgeMap,
                           uint8_t* edgeBitmap, int32_t edgePitch) {
    OSR_CONTEXT c{};
    c.srcWidth = srcWidth;
    c.srcHeight = srcHeight;
    c.srcPitch = srcPitch;
    c.src = src;
    c.dstWidth = factor * srcWidth;
    c.dstHeight = factor * srcHeight;
    c.dstPitch = dstPitch;
    c.dst = dst;
    c.format = format;
    c.factor = factor;
    c.edgePitch = edgePitch;
    c.edgeBitmap = edgeBitmap;
    c.edgeMap = edgeMap;
    c.table = table;
    return c;
}

// Source rows 0 and srcHeight - 1 on the grid.
void PlaceBorderRows(const EdgeGeometry& g);
// Row pairs (y, y + 1) for y = first, first + 2, ... while y < end, limited to
// the rows 1 .. srcHeight - 2 that have neighbours.
void EdgeMapRows(const EdgeGeometry& g, int32_t first, int32_t end, int32_t gainQ16, bool sharpen);

// Bitmap row stride for an edge pitch, and the end of the tested pixels.
int32_t BitmapStride(int32_t edgePitch);
int32_t BitmapTestEnd(int32_t srcWidth);
// Bitmap rows [first, end) within 2 .. srcHeight - 3 (ORs into the rows above
// and below as well).
void BitmapRows(uint8_t* bitmap, const uint8_t* map, int32_t srcWidth, int32_t srcHeight,
                int32_t edgePitch, int32_t first, int32_t end);

int32_t GainQ16(float gain);

}  // namespace lupex::upscale
