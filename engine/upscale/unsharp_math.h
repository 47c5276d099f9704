// The 3 x 3 unsharp mask of one row, column by column: the scalar rule that
// the vector rows of unsharp_vector.h reproduce and hand their tails to.
#pragma once

#include <cstdint>

#include "engine/upscale/cubic_math.h"

namespace lupex::upscale {

// blur[x] = (above[x] + 2 row[x] + below[x] + 2) >> 2 for x in [from, to).
inline void UnsharpBlurColumns(uint8_t* blur, const uint8_t* above, const uint8_t* row,
                               const uint8_t* below, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x)
        blur[x] = static_cast<uint8_t>((above[x] + 2 * row[x] + below[x] + 2) >> 2);
}

// out[x] = p + (((p - b) x 5) >> 4), clamped, for x in [from, to), with b =
// (blur[x - 1] + 2 blur[x] + blur[x + 1] + 2) >> 2 and the end columns
// standing in for those beyond the row.
inline void UnsharpOutputs(uint8_t* out, const uint8_t* row, const uint8_t* blur, int32_t width,
                           int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
        const int32_t l = blur[x > 0 ? x - 1 : 0], r = blur[x + 1 < width ? x + 1 : width - 1];
        const int32_t b = (l + 2 * blur[x] + r + 2) >> 2, p = row[x];
        out[x] = Clamp255(p + (((p - b) * 5) >> 4));
    }
}

}  // namespace lupex::upscale
