// The multi-frame non-local-means kernels' records. A kernel fuses one tile:
// it compares every frame with the reference on a grid of 4 x 4-pixel groups
// (one difference value per group), sums the values over a patch of 5 x 5 luma
// and 3 x 3 chroma groups by running prefixes, a 5-line luma ring and a 3-line
// chroma ring, turns the sums into weight classes by the distance maps, adds
// every frame's pixels with weight 2^class beside the reference's 256, and
// writes the normalised result.
//
// Geometry of a tile of extended size We x He (tile + an 8-pixel margin on
// each side, multiples of 8): steps s = We / 8 + 1 of 8 pixels (the first is
// the origin of the window sums), n = 2s luma groups per line of which n - 2
// cover the line, s - 1 chroma groups, nb = He / 4 bands of 4 rows (the even
// ones chroma bands); output band k (tile rows 4k .. 4k + 3) is written after
// band k + 4, accumulator step t covers tile columns 8t .. 8t + 7.
#pragma once

#include <cstdint>

#include "engine/core/otv.h"

namespace lupex::engine {
struct CoreDsp;
}

// A window into a plane image, addressed from the image's planes so that a
// window reaching past the image's edges never forms a pointer outside it.
struct otvPlaneWindow {
    uint8_t* plane[3];  // the image's planes at pixel (0, 0)
    int32_t pitch[3];
    int32_t x, y;        // luma origin in the image (pixels, rows)
    int32_t cx, cy;      // chroma origin: planar column or semi-planar byte; chroma row
    int32_t chromaStep;  // image chroma rows per kernel chroma row (2 for 4:2:2)
    uint32_t format;     // the image's format
};

// Limits of one frame's window in a border tile, in bands and groups (end
// exclusive): where its differences are taken, which output bands and
// accumulator groups it reaches.
struct otvNLMRegion {
    int32_t firstBand, endBand, firstGroup, endGroup;
    int32_t firstOut, endOut, firstAcc, endAcc;
};

// Inputs of one tile kernel call.
struct otvNLMBlockArgs {
    const otvPlaneWindow* windows;  // count entries, entry 0 the reference
    int32_t count;                  // 1 to 10
    const otvPlaneWindow* dst;
    int32_t* scratch;
    int64_t scratchWords;
    const int32_t* lumaMap;
    const int32_t* chromaMap;
    const int32_t* reciprocal;
    int32_t extWidth, extHeight;
    uint32_t format;  // the input's format
    // Border tiles: each window's rectangle {top, left, bottom, right} in
    // image coordinates, and the image size.
    const int32_t (*rects)[4];
    int32_t imageWidth, imageHeight;
};

// The working state of one tile kernel call, laid out in the scratch.
struct otvNLMBlockJob {
    const otvNLMBlockArgs* args;
    const lupex::engine::CoreDsp* dsp;
    bool border;
    int32_t s, n, nb, steps, tileWidth;
    int32_t lumaLine, chromaLine;  // ring lines of the current band
    otvNLMRegion region[10];
    // Per frame (entries 1 .. count - 1): rings of prefixes and the window
    // sums of the left luma group, right luma group and the two chroma
    // components (entry 0 of each is the zero origin).
    int32_t* ringY[10];
    int32_t* ringC[10];
    int32_t* sumL[10];
    int32_t* sumR[10];
    int32_t* sumA[10];
    int32_t* sumB[10];
    // One output band: sums of 4 luma rows and 4 chroma rows (semi-planar
    // pairs, or U then V for planar), the weights of the left and right luma
    // group of each step (the chroma groups take the left one).
    int32_t* accY;
    int32_t* accC;
    int32_t* weightL;
    int32_t* weightR;
    int32_t* recipY;
    int32_t* recipC;
    uint8_t* shiftY;
    uint8_t* shiftC;
    uint8_t* staging;  // 8 rows of tileWidth bytes for writers that reorder
};

namespace lupex::engine {

// Scratch words a tile kernel needs for `count` frames and a tile of
// `tileWidth` pixels.
int64_t NlmScratchWords(int32_t tileWidth, int32_t count);

}  // namespace lupex::engine
