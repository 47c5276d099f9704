// Where the tiles of the tiled zoom lie along one axis. The crop is cut into
// four tiles of T = (crop / 80) x 20 source pixels (the last one takes the
// rest), each read with a border of 20 pixels inside the crop. One mapping
// serves the whole axis: source position s lands on output position
// O(s) = s x out / crop rounded to the nearest even number, so every tile
// window, border and interior starts where that mapping puts it and the
// tiles meet without a jump. O(crop) = out for an even out.
#pragma once

#include <cstdint>

namespace lupex::engine {

inline constexpr int32_t kTilesPerAxis = 4;
inline constexpr int32_t kTileBorder = 20;  // source pixels read beyond a tile

struct TileAxis {
    int32_t srcStart[kTilesPerAxis];  // the reference's window, in crop pixels
    int32_t srcSize[kTilesPerAxis];
    int32_t outStart[kTilesPerAxis];  // the window's place in the output
    int32_t outSize[kTilesPerAxis];
    int32_t interiorStart[kTilesPerAxis];  // the part copied to the output
    int32_t interiorSize[kTilesPerAxis];
    int32_t bufferSize;  // the largest outSize
};

// O(s) for an axis of `crop` source and `out` output pixels.
constexpr int32_t TileOutputPosition(int64_t s, int64_t crop, int64_t out) {
    return int32_t(2 * ((s * out + crop) / (2 * crop)));
}

// Fills `axis`; false when the axis cannot be tiled: a crop under 80 pixels,
// an odd or non-positive output, or a tile window that maps to no output.
bool MakeTileAxis(int32_t crop, int32_t out, TileAxis* axis);

}  // namespace lupex::engine
