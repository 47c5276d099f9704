// Sizes of the semi-planar 4:2:0 images the front end allocates or accepts:
// decoded JPEG frames, raw frames and the engine's output image.
#pragma once

#include <cstdint>

namespace lupex::frontend {

// Where the planes of a semi-planar 4:2:0 image lie in its one buffer: luma
// rows of `pitch` bytes, then after `lumaRows` rows the interleaved chroma
// plane with the same pitch; `bytes` is every byte a writer or reader of that
// width and height may touch: ceil(height / 2) chroma rows, the last of them
// 2 * ceil(width / 2) bytes long (one byte beyond an odd pitch).
struct SemiPlanarLayout {
    int32_t pitch = 0;
    int32_t lumaRows = 0;
    int32_t bytes = 0;
};

// The layout of a width x height image with the given pitch and luma rows;
// false when a size is below 1, the pitch or rows cannot hold the image, or
// the buffer would not fit a 32-bit size.
bool LayoutSemiPlanar(int64_t width, int64_t height, int64_t pitch, int64_t lumaRows,
                      SemiPlanarLayout* out);

// A decoded JPEG frame: pitch = width, chroma right after the luma rows.
bool LayoutJpegFrame(int32_t width, int32_t height, SemiPlanarLayout* out);

// A raw frame: pitch and luma rows rounded up to multiples of align (>= 1).
bool LayoutRawFrame(int32_t width, int32_t height, int32_t align, SemiPlanarLayout* out);

// The engine's output image: pitch = width rounded up to 4, chroma after
// height rows.
bool LayoutOutputImage(int32_t width, int32_t height, SemiPlanarLayout* out);

}  // namespace lupex::frontend
