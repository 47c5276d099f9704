// The crop the front end asks the engine for at a zoom factor: the frame size
// divided by the zoom (bit 0 cleared), centred on even offsets. Free of
// GoogleTest, so the benchmarks use it too.
#pragma once

#include "engine/core/otv.h"

namespace lupex::test {

inline MIntRect FrontEndCrop(int w, int h, float zoom) {
    const int cw = int(float(w) / zoom) & ~1, ch = int(float(h) / zoom) & ~1;
    const int left = ((w - cw) >> 2) * 2, top = ((h - ch) >> 2) * 2;
    return MIntRect{left, top, left + cw, top + ch};
}

}  // namespace lupex::test
