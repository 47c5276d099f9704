// Conversion with both sides' planes starting at a pixel of their image:
// callers that hold only a window of an image (a band of rows, a crop) hand
// the window's own planes and say which pixel they start at.
#pragma once

#include "convert/mpp.h"

namespace lupex::convert {

// MPProcess with the destination planes addressing the destination pixel
// `dstPoint` and the source planes the source pixel `srcPoint` instead of
// (0, 0); chroma planes address the chroma sample of that pixel (the point
// divided by the plane's subsampling, rounded down). The rectangle is in
// destination coordinates as for MPProcess; the source window must hold the
// source pixels it needs (MPPAlign) from `srcPoint` on. A source of fewer than
// 8 bits per pixel needs a point whose column starts a byte. Returns 0; 2 for
// a null handle, array or used plane, a negative point or a point inside a
// byte.
MPP_RESULT ProcessAtPoints(MPP_HANDLE handle, const MPP_PLANES dstPlanes, const MIntPoint& dstPoint,
                           const MIntRect* rect, const MPP_PITCHES dstPitches,
                           const MPP_PLANES srcPlanes, const MIntPoint& srcPoint,
                           const MPP_PITCHES srcPitches);

}  // namespace lupex::convert
