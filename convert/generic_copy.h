// The generic converter's path for same-format 1:1 jobs whose pixels move
// whole: RGB of one layout, packed YUV 4:4:4, and packed YUV 4:2:2 at an even
// source-to-destination column offset. Planar, semi-planar and grey jobs take
// the row path of generic_yuv.h.
#pragma once

#include "convert/context.h"

namespace lupex::convert {

// Converts the band and returns true when source and destination share their
// format, the band is sampled at a plain 1:1 offset, nothing transposes and
// no level map applies, and each destination pixel is its source pixel's bytes
// (for RGB, those of its channels and of the alpha the source carries, the
// other bits cleared); mirroring is served for the pixel formats without
// shared chroma. Returns false, writing nothing, for every other job.
bool GenericCopyPath(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                     uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                     const MPP_CONVERT_CONTEXT* ctx);

}  // namespace lupex::convert
