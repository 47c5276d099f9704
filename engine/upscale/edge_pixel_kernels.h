// The 7-point edge-pixel sharpeners as one family over how the pixel pairs
// are selected and where the luma samples sit.
#pragma once

#include <cstdint>

namespace lupex::upscale {

enum class PairSelection {
    kByteMap,  // byte 2 + k of map row i / 2 flags pair (4 + 2k, 5 + 2k) of row i
    kBitmap,   // bit k of byte 1 + g of the edge-bitmap row flags pair 4 + 16g + 2k
};

// In place on rows 2 .. height - 3 of a 2x-enlarged luma plane (luma every
// `Stride` bytes), each result from unsharpened neighbours; the work area
// holds the luma of two rows, 2 x width bytes (never more than the two rows
// of pitch bytes of the row-copy forms, even for packed planes). NULL pointers, planes below the
// selection's minimum width or 5 rows, and map pitches below width / 2 are
// left alone.
template <PairSelection S, int Stride>
struct SevenPoint {
    static void Run(uint8_t* plane, int32_t width, int32_t height, int32_t pitch,
                    const uint8_t* map, int32_t mapPitch, float gain, uint8_t* work);
};

}  // namespace lupex::upscale
