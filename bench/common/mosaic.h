// The photograph every image benchmark works on: 4000 x 3000, a mosaic of
// 500 x 500 tiles of python3-skimage's data photographs, turned and mirrored
// so that no two neighbours repeat. Made once per process by Debian's Python.
#pragma once

#include <cstdint>
#include <vector>

namespace lupex::bench {

inline constexpr int kMosaicWidth = 4000, kMosaicHeight = 3000;

// R, G, B bytes, rows top to bottom without padding. Exits the program when
// the mosaic cannot be made.
const std::vector<uint8_t>& PhotoMosaicRgb();

// The mosaic as TurboJPEG writes it at 4:2:0 and quality 90, the camera's
// setting on the burst road.
const std::vector<uint8_t>& PhotoMosaicJpeg();

}  // namespace lupex::bench
