// The exported cubic scalers as one family over the source layout.
#pragma once

#include <cstdint>

#include "engine/upscale/osc.h"

namespace lupex::upscale {

enum class VideoLayout {
    kPlane,  // one 8-bit plane
    kYuy2,   // packed Y0 U Y1 V
    kUyvy,   // packed U Y0 V Y1
    kUv420,  // the interleaved chroma pairs of a semi-planar image
};

// Scales a whole image through a table built for (srcWidth, srcHeight) ->
// (dstWidth, dstHeight); widths in pixels (pairs for kUv420). NULL
// arguments, an incomplete table, sizes that are not positive and pitches
// below the row bytes are left alone.
template <VideoLayout L>
struct VideoBicubic {
    static void Run(const uint8_t* src, uint8_t* dst, int32_t srcWidth, int32_t srcHeight,
                    int32_t dstWidth, int32_t dstHeight, int32_t srcPitch, int32_t dstPitch,
                    OSR_BICUBIC_TABLE* table);
};

}  // namespace lupex::upscale
