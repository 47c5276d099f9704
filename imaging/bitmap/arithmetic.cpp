// Colour depth of old ids, a little-endian read, and zoom and fit arithmetic.
#include <cmath>
#include <cstdint>

#include "imaging/imaging.h"

namespace lupex::imaging {
namespace {

// trunc(v * zoom + 0.5), saturated to int32 (NaN gives 0).
int32_t Zoom(int32_t v, double zoom) {
    const double x = std::trunc(double(v) * zoom + 0.5);
    // NaN is the one value unequal to itself. It is caught here because both range tests below are
    // false for it, and converting it to an integer is undefined.
    if (!(x == x)) return 0;
    // The limits are compared as doubles before the cast, since converting an out-of-range double
    // to int32 is undefined.
    if (x >= double(INT32_MAX)) return INT32_MAX;
    if (x <= double(INT32_MIN)) return INT32_MIN;
    return int32_t(x);
}

int32_t ClampToInt32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// Ratios carry 10 fraction bits; a ratio that truncates to 0 (an image far
// thinner than the box) is taken as the smallest positive one.
void CalcFitSize(int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height,
                 double* scale, bool inside) {
    if (scale) *scale = 1.0;
    if (!width || !height) return;
    // Widened to 64 bits because the shift by 10 below would overflow int32 for sides above
    // 2097151.
    const int64_t w = *width, h = *height, bw = boxWidth, bh = boxHeight;
    // An image that already fits on both sides keeps its size, and the scale stays at the 1.0
    // stored above, in both modes.
    if (w <= bw && h <= bh) return;
    if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0) return;
    // A 4000x3000 image and a 1000x1000 box give rw 4096 and rh 3072. With inside set the width is
    // pinned and the result is 1000x750; otherwise the height is pinned and the result is
    // 1333x1000.
    int64_t rw = (w << 10) / bw, rh = (h << 10) / bh;
    if (rw == 0) rw = 1;
    if (rh == 0) rh = 1;
    const bool limitWidth = inside ? rw > rh : rw < rh;
    int64_t nw, nh;
    if (limitWidth) {
        nw = bw;
        nh = (h << 10) / rw;
    } else {
        nh = bh;
        nw = (w << 10) / rh;
    }
    // Truncation can lose the short side: 10000x1 into 100x100 gives nh = 1024 / 102400 = 0.
    if (nw == 0) nw = 1;
    if (nh == 0) nh = 1;
    *width = ClampToInt32(nw);
    *height = ClampToInt32(nh);
    if (scale) *scale = limitWidth ? double(*height) / double(h) : double(*width) / double(w);
}

}  // namespace
}  // namespace lupex::imaging

int32_t MdUtilsGetColorDepth(uint32_t id) {
    switch (id) {
        case MD_OLD_COLOR_BGR24:
        case MD_OLD_COLOR_RGB24:
        case MD_OLD_COLOR_RGB666:
        case MD_OLD_COLOR_BGR666:
            return 24;
        case MD_OLD_COLOR_RGB565:
        case MD_OLD_COLOR_BGR565:
        case MD_OLD_COLOR_RGB444:
        case MD_OLD_COLOR_BGR555:
        case MD_OLD_COLOR_RGB555:
        case MD_OLD_COLOR_BGR444:
            return 16;
        case MD_OLD_COLOR_INDEX1:
        case MD_OLD_COLOR_GRAY1:
            return 1;
        case MD_OLD_COLOR_INDEX2:
        case MD_OLD_COLOR_GRAY2:
            return 2;
        case MD_OLD_COLOR_INDEX4:
        case MD_OLD_COLOR_GRAY4:
            return 4;
        case MD_OLD_COLOR_INDEX8:
        case MD_OLD_COLOR_GRAY8:
            return 8;
        case MD_OLD_COLOR_GRAY16:
            return 16;
        case MD_OLD_COLOR_RGBA32:
        case MD_OLD_COLOR_BGRA32:
        case MD_OLD_COLOR_ABGR32:
        case MD_OLD_COLOR_ARGB32:
            return 32;
        // Ids of the new scheme; an id not listed in this switch gives 0, which callers must take
        // as "depth unknown".
        case MD_COLOR_ARGB32:
        case MD_COLOR_ABGR32:
        case MD_COLOR_RGBA32:
        case MD_COLOR_BGRA32:
            return 32;
        default:
            return 0;
    }
}

// Needs two readable bytes at any alignment; 34 12 (hex) gives 0x1234 whatever the host byte
// order.
uint16_t MdUtilsReadU16LE(const uint8_t* bytes) {
    if (!bytes) return 0;
    return uint16_t(bytes[0] | (bytes[1] << 8));
}

// Edges are rounded separately, so rectangles that share an edge still share it afterwards, but a
// width may differ from the zoomed width: 1..4 at 0.5 becomes 1..2.
void MdUtilsCalcZoomRegion(MIntRect* rect, double zoom) {
    using lupex::imaging::Zoom;
    if (!rect) return;
    rect->left = Zoom(rect->left, zoom);
    rect->top = Zoom(rect->top, zoom);
    rect->right = Zoom(rect->right, zoom);
    rect->bottom = Zoom(rect->bottom, zoom);
}

void MdUtilsCalcZoomSize(int32_t* width, int32_t* height, double zoom) {
    using lupex::imaging::Zoom;
    if (width) {
        *width = Zoom(*width, zoom);
        // A size never drops to 0: width 1 at zoom 0.25 truncates 0.75 to 0 and is raised to 1.
        if (*width <= 0) *width = 1;
    }
    if (height) {
        *height = Zoom(*height, zoom);
        if (*height <= 0) *height = 1;
    }
}

void MdUtilsCalcFitinSize(int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height,
                          double* scale) {
    lupex::imaging::CalcFitSize(boxWidth, boxHeight, width, height, scale, true);
}

void MdUtilsCalcFitoutSize(int32_t boxWidth, int32_t boxHeight, int32_t* width, int32_t* height,
                           double* scale) {
    lupex::imaging::CalcFitSize(boxWidth, boxHeight, width, height, scale, false);
}
