// Placing source pixels on the enlarged grid, the edge byte map, the plain
// path's sharpening variant and the dilated edge bitmap.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/plane_layout.h"
#include "engine/upscale/cubic_math.h"
#include "engine/upscale/dsp.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/rows_scalar.h"

namespace lupex::upscale {
namespace {

// Luma of packed rows sits at every second byte (offset 0 for YUYV, 1 for
// UYVY); planar luma is contiguous.
struct LumaAccess {
    int stride, offset;
};

LumaAccess LumaOf(uint32_t format) {
    if (format == OSVL_PAF_YUYV) return {2, 0};
    if (format == OSVL_PAF_UYVY) return {2, 1};
    return {1, 0};
}

// One source row on the grid with the edge marks; `gainQ16` >= 0 selects the
// sharpening of the placed interior pixels (0 places them unchanged).
void EdgeRowAt(const EdgeGeometry& g, int32_t y, int32_t gainQ16, bool sharpen) {
    // The sharpen flag alone picks the path. The dispatched kernel handles contiguous luma without
    // sharpening; packed rows and sharpened rows go through the loop below. Only grid row factor *
    // y is written, so row 2 at factor 3 lands on grid row 6.
    const LumaAccess l = LumaOf(g.format);
    const uint8_t* row = g.src + int64_t(y) * g.srcPitch;
    uint8_t* grid = g.dst + int64_t(g.factor) * y * g.dstPitch;
    uint8_t* map = g.edgeMap + int64_t(y) * g.edgePitch;
    if (l.stride == 1 && !sharpen) {
        ActiveDsp().edgeRow(row - g.srcPitch, row, row + g.srcPitch, grid, map, g.srcWidth,
                            g.factor);
        return;
    }
    auto at = [&](const uint8_t* r, int32_t x) -> int32_t { return r[l.stride * x + l.offset]; };
    const uint8_t* above = row - g.srcPitch;
    const uint8_t* below = row + g.srcPitch;
    const int32_t w = g.srcWidth;
    for (int32_t x = 0; x < w; ++x) {
        int32_t v = at(row, x);
        // The first and last columns lack a horizontal neighbour, so they are placed unchanged and
        // unmarked, as is a whole row narrower than 4. Neighbours are read from the source rows,
        // not the grid, so sharpened values do not feed later Laplacians.
        if (x >= 1 && x <= w - 2 && w >= 4) {
            const int32_t s = v;
            const int32_t lap =
                Laplacian(at(row, x - 1), at(row, x + 1), at(above, x), at(below, x), s);
            if (std::abs(lap) > kEdgeThreshold) map[x] |= 1;
            if (sharpen) v = LaplacianSharpen(s, lap, gainQ16);
        }
        // Only luma bytes are written: for UYVY at factor 2, x = 3 reads source byte 7 and writes
        // grid byte 13.
        grid[l.stride * g.factor * x + l.offset] = static_cast<uint8_t>(v);
    }
}

}  // namespace

// Source and grid pitches count bytes, so packed rows need twice the width, while the map holds
// one byte per pixel in every format. YUYV of width 640 at factor 2 needs pitches of at least
// 1280, 2560 and 640.
bool EdgeGeometry::Valid() const {
    const int stride = LumaOf(format).stride;
    return src && dst && edgeMap && srcWidth >= 2 && srcHeight >= 1 &&
           (factor == 2 || factor == 3) && int64_t(srcPitch) >= int64_t(stride) * srcWidth &&
           int64_t(dstPitch) >= int64_t(stride) * factor * srcWidth && edgePitch >= srcWidth;
}

void PlaceBorderRows(const EdgeGeometry& g) {
    const LumaAccess l = LumaOf(g.format);
    for (int32_t y : {0, g.srcHeight - 1}) {
        const uint8_t* row = g.src + int64_t(y) * g.srcPitch;
        uint8_t* grid = g.dst + int64_t(g.factor) * y * g.dstPitch;
        for (int32_t x = 0; x < g.srcWidth; ++x)
            grid[l.stride * g.factor * x + l.offset] = row[l.stride * x + l.offset];
    }
}

// A pair is finished even when `end` falls inside it: first = 1, end = 4 handles rows 1 to 4.
// Adjoining ranges must therefore split on pair boundaries to avoid doing a row twice.
void EdgeMapRows(const EdgeGeometry& g, int32_t first, int32_t end, int32_t gainQ16, bool sharpen) {
    for (int32_t y = first; y < end; y += 2) {
        for (int32_t r = y; r <= y + 1; ++r)
            if (r >= 1 && r <= g.srcHeight - 2) EdgeRowAt(g, r, gainQ16, sharpen);
    }
}

// Pixel x is bit x + 6, so x = 2 starts byte 1 and byte 0 receives only its left dilation. At
// pitch and width 640 the last tested pixel, 633, spreads to bit 640 in byte 80, the last of the
// 81 bytes this returns.
int32_t BitmapStride(int32_t edgePitch) {
    return ((edgePitch - 4) >> 3) + 2;
}

int32_t BitmapTestEnd(int32_t srcWidth) {
    // Groups of eight pixels from x = 2: G = ((srcW - 12) >> 3) + 1 of them.
    if (srcWidth < 12) return 2;
    // The result never exceeds srcWidth - 2, which keeps the 5-wide window inside the row. Width
    // 12 gives 10; width 19 also gives 10, leaving columns 10 and up untested.
    return 8 * (((srcWidth - 12) >> 3) + 1) + 2;
}

void BitmapRows(uint8_t* bitmap, const uint8_t* map, int32_t srcWidth, int32_t srcHeight,
                int32_t edgePitch, int32_t first, int32_t end) {
    const int32_t stride = BitmapStride(edgePitch), xEnd = BitmapTestEnd(srcWidth);
    // The limits keep the two map rows on either side of y, and the bitmap rows y - 1 and y + 1,
    // inside their buffers; heights below 5 leave no rows. Bits are only ORed in, so the bitmap
    // must be cleared beforehand.
    first = std::max(first, 2);
    end = std::min(end, srcHeight - 2);
    const Dsp& dsp = ActiveDsp();
    for (int32_t y = first; y < end; ++y) {
        const uint8_t* rows[5];
        for (int r = 0; r < 5; ++r) rows[r] = map + int64_t(y - 2 + r) * edgePitch;
        uint8_t* row = bitmap + int64_t(y) * stride;
        dsp.bitmapRow(rows, xEnd, row - stride, row, row + stride);
    }
}

int32_t GainQ16(float gain) {
    // The product with the Laplacian is taken in 64 bits; the gain is kept to
    // a range whose Q16 value fits 32 bits, and NaN sharpens nothing.
    if (std::isnan(gain)) return 0;
    // NaN would pass through the clamp, and converting it to an integer is undefined, so the test
    // above has to come first. A gain of 1 gives 16384, and the upper limit gives 2^29.
    gain = std::clamp(gain, -32768.0f, 32768.0f);
    return static_cast<int32_t>(0.25f * gain * 65536.0f + 0.5f);
}

EdgeGeometry GeometryOf(const OSR_CONTEXT* c) {
    // The initializer is positional: the order must follow the fields of EdgeGeometry, since
    // swapped pitches would still compile.
    return {c->src,      c->dst,      c->edgeMap,   c->srcWidth, c->srcHeight,
            c->srcPitch, c->dstPitch, c->edgePitch, c->factor,   c->format};
}

}  // namespace lupex::upscale

using namespace lupex::upscale;

namespace {

EdgeGeometry GeometryOfJob(const OSR_EDGE_JOB* j) {
    // The job carries no height of its own. Without a context it becomes 0, which Valid() rejects,
    // so no row is touched.
    const int32_t h = j->context ? j->context->srcHeight : 0;
    return {j->src,      j->dst,      j->edgeMap,   j->srcWidth, h,
            j->srcPitch, j->dstPitch, j->edgePitch, j->factor,   j->format};
}

bool ContextGeometryValid(const OSR_CONTEXT* c) {
    return c && GeometryOf(c).Valid();
}

void WholeImageEdges(OSR_CONTEXT* c, int32_t gainQ16, bool sharpen) {
    const EdgeGeometry g = GeometryOf(c);
    // Marks are ORed into the map, so old ones would survive without this clear. It also leaves
    // the first and last map rows at zero, as they are never tested.
    std::memset(c->edgeMap, 0, size_t(c->srcHeight) * size_t(c->edgePitch));
    PlaceBorderRows(g);
    if (c->srcHeight < 4) return;
    EdgeMapRows(g, 1, c->srcHeight - 2, gainQ16, sharpen);
}

}  // namespace

// Handles one band only: clearing the map and placing the border rows, which WholeImageEdges does
// itself, are left to the caller.
int32_t otvLumEdgeMapThread(OSR_EDGE_JOB* job) {
    const EdgeGeometry g = GeometryOfJob(job);
    if (g.Valid()) EdgeMapRows(g, job->firstRow, job->endRow, 0, false);
    // Part 2 alone signals, after its rows are done and even when the geometry was rejected, so a
    // waiter is still released.
    if (job->part == 2 && job->context) otvMEventSignal(job->context->event);
    return 0;
}

int32_t otvEdgeDetectThread(OSR_EDGE_JOB* job) {
    const EdgeGeometry g = GeometryOfJob(job);
    if (g.Valid()) EdgeMapRows(g, job->firstRow, job->endRow, job->gainQ16, true);
    if (job->part == 2 && job->context) otvMEventSignal(job->context->event);
    return 0;
}

void OSR_PreProcess_EdgeDetection_NoGain(OSR_CONTEXT* context) {
    if (ContextGeometryValid(context)) WholeImageEdges(context, 0, false);
}

// Marks the same edges as the variant without gain, because the threshold tests the Laplacian of
// the source; only the placed interior pixels differ.
void OSR_PreProcess_EdgeDetection(OSR_CONTEXT* context, float gain) {
    if (ContextGeometryValid(context)) WholeImageEdges(context, GainQ16(gain), true);
}

int32_t otvLumEdgeBitmapThread(OSR_BITMAP_JOB* job) {
    const int32_t h = job->context ? job->context->srcHeight : 0;
    if (job->edgeBitmap && job->edgeMap && job->edgePitch >= job->srcWidth)
        BitmapRows(job->edgeBitmap, job->edgeMap, job->srcWidth, h, job->edgePitch, job->firstRow,
                   job->endRow);
    if (job->part == 2 && job->context) otvMEventSignal(job->context->event);
    return 0;
}

void OSR_PreProcess_EdgeDilation_Bit(OSR_CONTEXT* c) {
    if (!c || !c->edgeBitmap || !c->edgeMap || c->srcHeight < 1 || c->edgePitch < c->srcWidth ||
        c->edgePitch < 4)
        return;
    std::memset(c->edgeBitmap, 0, size_t(c->srcHeight) * size_t(BitmapStride(c->edgePitch)));
    BitmapRows(c->edgeBitmap, c->edgeMap, c->srcWidth, c->srcHeight, c->edgePitch, 2,
               c->srcHeight - 2);
}

// Writes one byte per pixel at the map's own pitch, so the buffer must hold srcHeight * edgePitch
// bytes. The result is not interchangeable with the packed bits, shifted by 6, of the _Bit
// variant.
void OSR_PreProcess_EdgeDilation(OSR_CONTEXT* c) {
    if (!c || !c->edgeBitmap || !c->edgeMap || c->srcHeight < 1 || c->edgePitch < c->srcWidth)
        return;
    const int32_t w = c->srcWidth, h = c->srcHeight, p = c->edgePitch;
    uint8_t* out = c->edgeBitmap;
    const uint8_t* map = c->edgeMap;
    std::memset(out, 0, size_t(h) * size_t(p));
    if (w <= 4) return;
    // Groups of four from x = 2 up to the group at 2 + ((w - 5) & ~3); pixels
    // whose window would leave the row are not tested.
    const int32_t xEnd = std::min(2 + ((w - 5) & ~3) + 4, w - 2);
    // The group bound is never below w - 2, so columns 2 to w - 3 are all tested: w = 10 gives
    // min(10, 8) = 8.
    for (int32_t y = 2; y < h - 2; ++y) {
        for (int32_t x = 2; x < xEnd; ++x) {
            if (map[int64_t(y) * p + x] != 1) continue;
            int32_t sum = 0;
            for (int32_t dy = -2; dy <= 2; ++dy)
                for (int32_t dx = -2; dx <= 2; ++dx) sum += map[int64_t(y + dy) * p + x + dx];
            // The sum includes the pixel itself, so with marks of 1 it needs at least five marked
            // neighbours in the window. Dilation goes to `out`, leaving the map unchanged for
            // later windows.
            if (sum <= 5) continue;
            out[int64_t(y) * p + x - 1] = out[int64_t(y) * p + x] = out[int64_t(y) * p + x + 1] = 1;
            out[int64_t(y - 1) * p + x] = out[int64_t(y + 1) * p + x] = 1;
        }
    }
}
