// Rectangle and bit-mask helpers of the post-processor and its kernels.
#include "convert/band.h"

// Edits rectangles in place and reads channel masks; the rectangle helpers overwrite their
// argument, so a caller needing the old edges copies them first.
MIntRect* MSwapRect(MIntRect* rect) {
    int32_t t = rect->left;
    rect->left = rect->top;
    rect->top = t;
    t = rect->right;
    rect->right = rect->bottom;
    rect->bottom = t;
    return rect;
}

int32_t MGetMaskSize(uint32_t mask) {
    return __builtin_popcount(mask);
}

int32_t MGetMaskPos(uint32_t mask) {
    // Counting trailing zeros is undefined for 0, so an empty mask reports position 0.
    return mask ? __builtin_ctz(mask) : 0;
}

int32_t RectCopy(MIntRect* dst, const MIntRect* src) {
    *dst = *src;
    return dst->right;
}

int32_t FlipUpDownRect(const MIntRect* outer, MIntRect* rect) {
    const int32_t sum = outer->top + outer->bottom;
    // The edges trade roles: in an outer span 0 to 10, rows 2 to 5 become 5 to 8.
    const int32_t top = sum - rect->bottom;
    rect->bottom = sum - rect->top;
    rect->top = top;
    return top;
}

int32_t MFlipLeftRightRect(const MIntRect* outer, MIntRect* rect) {
    const int32_t sum = outer->left + outer->right;
    const int32_t left = sum - rect->right;
    rect->right = sum - rect->left;
    rect->left = left;
    return left;
}

MIntRect* MPPClipRect(MIntRect* rect, const MIntRect* bounds) {
    *rect = lupex::convert::Clipped(*rect, *bounds);
    return rect;
}
