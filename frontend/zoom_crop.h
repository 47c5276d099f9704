// The centred crop that a zoom factor asks of the engine.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace lupex::frontend {

// The crop of a width x height frame for zoom z: cw = trunc(width / z in
// single precision) with bit 0 cleared, left = ((width - cw) >> 2) * 2, and
// likewise vertically. False, crop untouched, when z is not positive and
// finite or a side of the crop would not fit 32 bits. A zoom below 1 gives a
// crop larger than the frame, which the engine refuses.
bool ZoomCrop(int32_t width, int32_t height, float z, MIntRect* crop);

}  // namespace lupex::frontend
