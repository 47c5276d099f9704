// The generic converter's path for planar and semi-planar YUV on both sides:
// the same samples as the per-pixel rules, computed a row at a time.
#pragma once

#include "convert/context.h"

namespace lupex::convert {

// Converts the band and returns true when both sides are planar, semi-planar
// or grey YUV with divisors of 1 or 2; returns false (writing nothing) for
// every other job.
bool GenericYuvFastPath(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                        uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                        const MPP_CONVERT_CONTEXT* ctx);

// Converts the band and returns true for 32-bit RGB (R at bit 16, B at bit 0)
// into YUYV at a plain 1:1 offset, unturned, in whole pairs: the rules' bytes,
// each pair's U and V those of its second pixel, which the per-pixel rules
// write last. Returns false (writing nothing) for every other job.
bool GenericRgb32ToYuyvPath(const MIntRect* band, const int32_t* dstPitches,
                            const int32_t* srcPitches, uint8_t* const* dstPlanes,
                            uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx);

// Converts the band and returns true for YUYV into 32-bit RGB with 8-bit
// channels at bits 16, 8, 0 or 0, 8, 16, at a plain 1:1 offset, unturned, by the
// YUYV colour row: each pixel the colour of its luma and its own pair's chroma.
// Returns false (writing nothing) for every other job.
bool GenericYuyvToRgb32Path(const MIntRect* band, const int32_t* dstPitches,
                            const int32_t* srcPitches, uint8_t* const* dstPlanes,
                            uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx);

}  // namespace lupex::convert
