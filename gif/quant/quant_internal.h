// Inner parts of the colour quantisers, shared by the quantiser object and
// the builders.
#pragma once

#include <cstdint>

#include "gif/quant/quant.h"

struct OMQuantContext {
    uint8_t* table;  // Wu: the tag cube; otherwise the quick table
    uint8_t* guard;  // Wu only: clamp and threshold parts
    int32_t method;
};

namespace lupex::quant {

inline constexpr int32_t kCubeSide = 65;
inline constexpr int32_t kCubeCells = kCubeSide * kCubeSide * kCubeSide;
inline constexpr int32_t kPaletteEntries = 256;
inline constexpr int32_t kGuardBytes = 1280;
inline constexpr int32_t kGuardThreshold = 1024;  // entry 1024 + d marks |d| > 19

inline uint8_t ClampByte(int32_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Rows of width x 3 bytes rounded up to 4: the layout of the building
// blocks that take no stride.
inline int64_t PackedStride(int32_t width) {
    return (int64_t(width) * 3 + 3) & ~int64_t(3);
}
inline int64_t IndexStride(int32_t width) {
    return (int64_t(width) + 3) & ~int64_t(3);
}

// A 24-bit image as the builders read it.
struct Image {
    const uint8_t* pixels;
    int64_t stride;
    int32_t width, height;
    const uint8_t* Row(int32_t y) const { return pixels + y * stride; }
};

// True for an image the calls can take: pixels present, positive sizes and
// rows of at least width x 3 bytes.
bool ValidImage(const uint8_t* pixels, int64_t stride, int32_t width, int32_t height);

// ----- Quick table (median cut and neural net) -----

// Fills the 32 x 64 x 32 table with the nearest entry (3 x the squared
// distance to each cell's lower corner) and sorts the first `count` entries
// by increasing channel sum, the order the table refers to.
void GetQkTabFromPalette(uint8_t* palette, int32_t count, uint8_t* table);
inline int32_t QuickIndex(int32_t b0, int32_t b1, int32_t b2) {
    return (b0 >> 3) << 11 | (b1 >> 2) << 5 | (b2 >> 3);
}
// The quick-table remap with error diffusion into the source pixels.
void RemapFloyd(uint8_t* pixels, int64_t stride, uint8_t* indices, int64_t indexStride,
                int32_t width, int32_t height, const uint8_t* table, const uint8_t* palette);
void RemapSimpleStrided(const Image& image, uint8_t* indices, int64_t indexStride,
                        const uint8_t* table);

// ----- Median cut and neural net -----

// Median cut of `count` entries (1..256) and the quick table: 0, or 4.
MStatus MedianCut(const Image& image, int32_t count, uint8_t* palette, uint8_t* table);
// The neural net's 256 entries and the quick table.
void NeuralNet(const Image& image, uint8_t* palette, uint8_t* table);

// ----- Wu -----

inline int32_t WuCell(int32_t b0, int32_t b1, int32_t b2) {
    return ((b2 >> 2) + 1) * kCubeSide * kCubeSide + ((b1 >> 2) + 1) * kCubeSide + (b0 >> 2) + 1;
}
// True when the sampled pixels' sums fit the moments' 32 bits.
bool WuImageFits(int32_t width, int32_t height);
// Adds the sampled pixels into the cube.
void WuAddHistogram(const Image& image, OMQuantWuMoment* moments);
// Cumulative moments, cuts, tags and palette entries 1..boxes from a
// histogram; the palette's other entries are left alone.
void WuBuildPalette(OMQuantWuMoment* moments, uint8_t* palette, uint8_t* tagCube);
// The one-shot path on the process-wide cube, serialised: clears cube and
// palette, then histogram and palette.
MStatus WuOneShot(const Image& image, uint8_t* palette, uint8_t* tagCube, int32_t* histogramFlag);
// Fills the guard table.
void BuildGuardTable(uint8_t* guard);
// The Wu remaps: 0, or 4 when the error row cannot be allocated. With the
// mask, masked-out pixels get index 0.
MStatus wu_RemapFloyd(const Image& image, uint8_t* indices, int64_t indexStride,
                      const uint8_t* tagCube, const uint8_t* guard, const uint8_t* palette);
MStatus wu_RemapFloydMask(const Image& image, const uint8_t* mask, int64_t maskStride,
                          uint8_t* indices, int64_t indexStride, const uint8_t* tagCube,
                          const uint8_t* guard, const uint8_t* palette);

}  // namespace lupex::quant
