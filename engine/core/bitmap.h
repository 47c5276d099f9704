// Median-threshold bitmaps of the frame alignment: one bit per luma sample, set
// where the sample is brighter than the image's median, 32 samples per 32-bit
// word with the leftmost sample in the least significant bit, rows of
// BitmapPitch(width) bytes whose bits beyond the width are 0.
//
// A search compares a reference's bitmaps with a frame's, coarse to fine: plain
// bitmaps from level 0 (coarsest) up to level P = min(top, bottom), each twice
// the size of the one below, and above them "block levels": sixteen patches of
// the image, one centred in each of its 4 x 4 blocks, sampled at the level's
// resolution, so that the finest levels stay small however large the image.
#pragma once

#include <cstdint>

#include "engine/core/engine_internal.h"
#include "engine/core/otv.h"

// One block level (layout 0): bitWidth x rows bits, blocks of bitWidth / 4 x
// rows / 4 bits; block (bx, by) samples every 2^j-th sample of every 2^j-th
// row from column colOffset * 2^j + bx * (W / 4), row rowOffset * 2^j + by * (H /
// 4) of a W x H image (j = levels below the top); flag 0 marks a block whose
// samples would leave the image, its bits 0.
struct otvPyrBitLevel {
    uint8_t* bits;
    int32_t bitWidth, rows, pitch;
    int32_t colOffset, rowOffset;
    uint8_t flags[16];
};

// The block levels bottom + 1 .. top of an image; levels[0] is level top.
struct otvPyrBit {
    otvPyrBitLevel* levels;
    int32_t top, bottom;
};

namespace lupex::engine {

struct CoreDsp;

// ((width + 31) / 32) * 4 + 4: whole 32-bit words and one spare word.
constexpr int32_t BitmapPitch(int32_t width) {
    return ((width + 31) / 32) * 4 + 4;
}

// Number of halvings (v >>= 1) that bring v to `limit` or less.
int32_t HalvingsTo(int64_t v, int64_t limit);

// Depth of the global search of a W x H image: 0 when max(W, H) < 33, else one
// more than the halvings that bring it to 65 or less.
int32_t PyramidDepth(int32_t width, int32_t height);

// The median threshold of a 256-bin histogram of 2 * half samples: the bin
// where the running sum reaches half, one lower when half of that bin's count
// is below the excess; -1 for half 0, 255 when the sum never reaches half.
int32_t MedianThreshold(const int32_t* histogram, int64_t half);

// Median threshold of a whole image, sampled down to 512 or less.
int32_t ImageThreshold(const LumaPlane& luma, int32_t width, int32_t height, int32_t* histogram);

// Median threshold of one alignment block, sampled down to 128 rows or less.
int32_t BlockThreshold(const LumaPlane& luma, int32_t width, int32_t height, int32_t* histogram);

// Plain bitmap of (width >> shift) x (height >> shift) bits of every
// 2^shift-th sample of every 2^shift-th row.
void PlainBitmap(const LumaPlane& luma, int32_t width, int32_t height, int32_t shift,
                 int32_t threshold, uint8_t* out, int32_t outPitch);

// Halves a bitmap: bit k of row i from bits 2k, 2k + 1 of rows 2i and 2i + 1 (the
// last row twice for an odd count), set for at least two of the four at even
// levels and three at odd ones; (srcRows + 1) / 2 rows of srcWidth / 2 bits.
void ShrinkBitmap(const uint8_t* src, int32_t srcRows, int32_t srcWidth, int32_t srcPitch,
                  uint8_t* dst, int32_t dstPitch, int32_t level);

// Differing bits between A at (x, y) and B at (x - dx, y - dy) over x in
// [xBegin, xEnd), y in [yBegin, yEnd) (the caller keeps both inside the
// bitmaps), bits of rows whose `halfRows` row number (16 * parity + y) has bit
// 4 clear counted only in the upper 16 bits of each 32-bit word, the others
// only in the lower 16 bits, when halfRows is set. Both bitmaps have rows of
// `width` bits, `pitch` bytes apart.
uint32_t CountDiff(const CoreDsp& dsp, const uint8_t* a, const uint8_t* b, int32_t width,
                   int32_t pitch, int32_t xBegin, int32_t xEnd, int32_t yBegin, int32_t yEnd,
                   int32_t dx, int32_t dy, bool halfRows, int32_t parity);

// Fills a block level's geometry (width x height image, level `level` of a
// pyramid whose top is `top`) and, unless noAllocation, zeroed bits. 4 when the
// bits cannot be allocated (bits NULL).
MStatus InitBlockLevel(MMemHandle mem, otvPyrBitLevel* level, int32_t width, int32_t height,
                       int32_t levelNo, int32_t top, int32_t layout, bool noAllocation);

// The bits and flags of a block level of a width x height image at its current
// offsets.
void BlockLevelBits(const LumaPlane& luma, int32_t width, int32_t height, otvPyrBitLevel* level,
                    int32_t threshold, int32_t j);

// The bitmaps one image brings to a search: its block levels above `bottom`
// and its plain levels P = min(top, bottom) down to 0 in one block (level P
// first), level P taken at subsampling max(top - bottom, 0).
struct SearchBitmaps {
    otvPyrBit* blocks = nullptr;  // NULL when top <= bottom
    uint8_t* plain = nullptr;
    int32_t top = 0, bottom = 0, plainTop = 0, subsampling = 0;
    int32_t width[5] = {}, rows[5] = {}, pitch[5] = {};
    int64_t offset[5] = {};

    uint8_t* Plain(int32_t level) const { return plain + offset[level]; }
    otvPyrBitLevel* Block(int32_t level) const { return &blocks->levels[top - level]; }
};

// Lays out (zeroed) the bitmaps of a width x height image; 4 when memory runs
// out, with nothing left allocated.
MStatus CreateSearchBitmaps(MMemHandle mem, int32_t width, int32_t height, int32_t top,
                            int32_t bottom, SearchBitmaps* out);
void ReleaseSearchBitmaps(MMemHandle mem, SearchBitmaps* bitmaps);
// The plain levels of an image: level P from the samples, the others halved.
void ComputePlainLevels(SearchBitmaps* bitmaps, const LumaPlane& luma, int32_t width,
                        int32_t height, int32_t threshold);
// Every block level at its own offsets.
void ComputeBlockLevels(SearchBitmaps* bitmaps, const LumaPlane& luma, int32_t width,
                        int32_t height, int32_t threshold);

}  // namespace lupex::engine

// One coarse-to-fine search: the reference's bitmaps, the frame's (its plain
// levels computed; its block levels are built by the search, following the
// estimate), and the frame's samples and threshold.
struct otvAlignJob {
    const lupex::engine::SearchBitmaps* reference;
    lupex::engine::SearchBitmaps* frame;
    lupex::engine::LumaPlane luma;
    int32_t width, height;
    int32_t threshold;
};
