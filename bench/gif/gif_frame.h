// The frame the GIF benchmarks work on: a 1920 x 1080 crop of the photo
// mosaic, its pixels stored B, G, R as the GIF encoder takes them, and its
// 256-colour form (Wu's palette, remapped) as index rows.
#pragma once

#include <cstdint>
#include <vector>

namespace lupex::bench {

inline constexpr int kGifWidth = 1920, kGifHeight = 1080;

struct GifFrame {
    int stride = 0;                // of the B, G, R rows: width x 3 rounded up to 4
    std::vector<uint8_t> bgr;      // rows of `stride` bytes
    std::vector<uint8_t> rgba;     // R, G, B, 255 per pixel, rows without padding
    std::vector<uint8_t> palette;  // 256 entries of B, G, R, x
    std::vector<uint8_t> indices;  // width x height, rows without padding
};

// Made once per process.
const GifFrame& BenchGifFrame();

// PSNR of the pixels mapped through the palette (B, G, R, x entries) against
// the frame.
double PalettePsnr(const GifFrame& frame, const uint8_t* palette, const uint8_t* indices,
                   int64_t indexStride);

}  // namespace lupex::bench
