// The decisions of the 32-bit RGB, 16-bit RGB, grey and planar-YUV
// dispatchers, separate from running the kernels so that tests can check which
// kernel a job gets, and the side tests they share.
#pragma once

#include "convert/kernel_registry.h"
#include "convert/kernel_support.h"

namespace lupex::convert {

struct Rgb32Dispatch {
    Rgb32KernelId id;
    KernelCall call;
};
struct Rgb16Dispatch {
    Rgb16KernelId id;
    KernelCall call;
};
struct PlanarDispatch {
    PlanarKernelId id;
    KernelCall call;
};

// The kernel each dispatcher runs for the band, or false when it declines.
bool ChooseYuvRgb32Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                          Rgb32Dispatch* out);  // YUV_RGB32_C_FAST
bool ChooseYuyvRgb32Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                           Rgb32Dispatch* out);  // YUYV_RGB32_FAST
bool ChooseRgb32Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                       Rgb32Dispatch* out);  // ANY_ANY_C_FAST_RGB32
bool ChooseRgb16Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                       Rgb16Dispatch* out);  // ANY_ANY_C_FAST_R5G6B5
bool ChoosePlanarKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                        PlanarDispatch* out);  // I420_To_I422_Fast
bool ChooseGreyKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                      PlanarDispatch* out);  // Gray2Gray_C_FAST

// Sides of a job. A code-256 side without a palette of the given bits per
// pixel whose R, G and B are 8-bit fields at the given positions.
bool HasRgbBytes(const MPP_CONVERT_CONTEXT* ctx, bool source, int32_t bits, int32_t r, int32_t g,
                 int32_t b);
// 32-bit RGB with R at bit 16 (B in the lowest byte), or with R at bit 0; the
// top byte is free either way.
inline bool IsRgb32(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return HasRgbBytes(ctx, source, 32, 16, 8, 0);
}
inline bool IsBgr32(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return HasRgbBytes(ctx, source, 32, 0, 8, 16);
}
// A 16-bit RGB side of 5, 6 and 5 bits; BGR565 has R at bit 0, RGB565 at 11.
bool Is565(const MPP_CONVERT_CONTEXT* ctx, bool source);
inline bool IsBgr565(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return Is565(ctx, source) && (source ? ctx->srcLayout : ctx->dstLayout).chanPos[0] == 0;
}

// What a pixel kernel takes beyond the band: y0 by the pass's nearest or
// bilinear rule, unit steps at 1:1, and the chroma shifts of the YUV side
// (none for RGB to RGB).
inline KernelCall PixelCall(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                            const MPP_PLANE_LAYOUT* yuvSide) {
    const bool one = ctx->oneToOne != 0;
    return {BandY0(band, ctx),
            one ? 0x10000 : ctx->xStep,
            one ? 0x10000 : ctx->yStep,
            yuvSide ? yuvSide->hdiv[1] - 1 : 0,
            yuvSide ? yuvSide->vdiv[1] - 1 : 0,
            0};
}

// Whether the band's edges all lie on multiples of n.
inline bool BandAligned(const MIntRect* band, int32_t n) {
    const int32_t m = n - 1;
    return !((band->left | band->top | band->right | band->bottom) & m);
}

}  // namespace lupex::convert
