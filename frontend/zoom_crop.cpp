/*
 * Each side is cropped separately by the same arithmetic, and the rectangle is stored after both
 * sides succeed, so a failure on the second side leaves the caller's crop untouched.
 */
#include "frontend/zoom_crop.h"

#include <cmath>

namespace lupex::frontend {
namespace {

// One side: the even crop length and its even offset.
bool CropSide(int32_t length, float z, int32_t* offset, int32_t* size) {
    const float quotient = float(length) / z;
    if (!(quotient < 2147483648.0f)) return false;  // also NaN and infinity
    const int64_t crop = int64_t(quotient) & ~int64_t(1);
    // Shifting by 2 and then doubling keeps the offset even: length 4000 at zoom 3 gives crop 1332
    // and offset 1334.
    const int64_t first = ((int64_t(length) - crop) >> 2) * 2;
    const int64_t last = first + crop;
    if (first < INT32_MIN || last > INT32_MAX) return false;
    *offset = int32_t(first);
    *size = int32_t(crop);
    return true;
}

}  // namespace

bool ZoomCrop(int32_t width, int32_t height, float z, MIntRect* crop) {
    if (!(z > 0.0f) || !std::isfinite(z)) return false;
    int32_t left, top, cw, ch;
    if (!CropSide(width, z, &left, &cw) || !CropSide(height, z, &top, &ch)) return false;
    *crop = {left, top, left + cw, top + ch};
    return true;
}

}  // namespace lupex::frontend
