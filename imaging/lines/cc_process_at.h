// Rectangle conversion through an MCC with both images addressed at their
// origin, for callers whose destination buffer starts at the rectangle
// (the JPEG editor's RGB reads of an MCU-aligned decode).
#pragma once

#include "imaging/cc_converter.h"

namespace lupex::imaging {

// Converts `rect` (destination coordinates; the source at the same
// coordinates, 1:1) with the source planes addressing source pixel (0, 0)
// and the destination planes addressing destination pixel `point`, so that
// nothing is formed outside either buffer. Returns MCC_Process's statuses,
// and 2 for a line-converter MCC whose rows do not start on a byte (a source
// or destination of fewer than 8 bits per pixel off the rectangle's left).
MStatus MccProcessAt(MCC* mcc, uint8_t* destinationPlanes[3], const MIntPoint& point,
                     const MIntRect& rect, const int32_t destinationPitches[3],
                     uint8_t* sourcePlanes[3], const int32_t sourcePitches[3]);

}  // namespace lupex::imaging
