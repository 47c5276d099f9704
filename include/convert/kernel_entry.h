/* The registry record of an exported conversion kernel, shared by every kernel
   family: its exported name, its call shape and the entry of that shape. C++
   only; the C declarations of the kernels come from each family's table. */
#ifndef LUPEX_CONVERT_KERNEL_ENTRY_H
#define LUPEX_CONVERT_KERNEL_ENTRY_H

#include "convert/context.h"

LUPEX_BEGIN_DECLS
/* five arguments: the band, the planes and the pitches alone */
typedef void MppKernel5(const MIntRect* band, uint8_t* const* srcPlanes, uint8_t* const* dstPlanes,
                        const int32_t* srcPitches, const int32_t* dstPitches);
LUPEX_END_DECLS

#ifdef __cplusplus
namespace lupex::convert {

struct KernelEntry {
    const char* name;
    int32_t shape;  // 5, 9, 10, 11, 12 or 13 arguments
    MppKernel9* k9;
    MppKernel10* k10;
    MppKernel11* k11;
    MppKernel12* k12;
    MppKernel13* k13;
    MppKernel5* k5;
};

constexpr KernelEntry Entry(const char* n, MppKernel9* k) {
    return {n, 9, k, nullptr, nullptr, nullptr, nullptr, nullptr};
}
constexpr KernelEntry Entry(const char* n, MppKernel10* k) {
    return {n, 10, nullptr, k, nullptr, nullptr, nullptr, nullptr};
}
constexpr KernelEntry Entry(const char* n, MppKernel11* k) {
    return {n, 11, nullptr, nullptr, k, nullptr, nullptr, nullptr};
}
constexpr KernelEntry Entry(const char* n, MppKernel12* k) {
    return {n, 12, nullptr, nullptr, nullptr, k, nullptr, nullptr};
}
constexpr KernelEntry Entry(const char* n, MppKernel13* k) {
    return {n, 13, nullptr, nullptr, nullptr, nullptr, k, nullptr};
}
constexpr KernelEntry Entry(const char* n, MppKernel5* k) {
    return {n, 5, nullptr, nullptr, nullptr, nullptr, nullptr, k};
}

// What a dispatcher passes to the kernel it chose, beyond the band, planes and
// pitches: the shape takes the arguments it has.
struct KernelCall {
    int32_t y0;
    int32_t xStep;
    int32_t yStep;
    int32_t hShift;  // eleven arguments
    int32_t vShift;
    int32_t order;  // ten arguments: 1 for an NV21 destination
};

// Calls the kernel with the arguments of its shape; the twelve- and
// thirteen-argument kernels take copies of the context's four divisor tables.
inline void CallKernel(const KernelEntry& k, const MIntRect* band, const int32_t* dstPitches,
                       const int32_t* srcPitches, uint8_t* const* dstPlanes,
                       uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx,
                       const KernelCall& c) {
    switch (k.shape) {
        case 9:
            k.k9(band, srcPlanes, dstPlanes, srcPitches, dstPitches, c.y0, c.xStep, c.yStep, ctx);
            return;
        case 10:
            k.k10(band, srcPlanes, dstPlanes, srcPitches, dstPitches, c.y0, c.xStep, c.yStep, ctx,
                  c.order);
            return;
        case 11:
            k.k11(band, srcPlanes, dstPlanes, srcPitches, dstPitches, c.y0, c.xStep, c.yStep,
                  c.hShift, c.vShift, ctx);
            return;
        case 5:
            k.k5(band, srcPlanes, dstPlanes, srcPitches, dstPitches);
            return;
        default: {
            int32_t sh[3], sv[3], dh[3], dv[3];
            for (int i = 0; i < 3; ++i) {
                sh[i] = ctx->srcLayout.hdiv[i];
                sv[i] = ctx->srcLayout.vdiv[i];
                dh[i] = ctx->dstLayout.hdiv[i];
                dv[i] = ctx->dstLayout.vdiv[i];
            }
            if (k.shape == 13)
                k.k13(band, srcPlanes, dstPlanes, srcPitches, dstPitches, sh, sv, dh, dv, c.y0,
                      c.xStep, c.yStep, ctx);
            else
                k.k12(band, srcPlanes, dstPlanes, srcPitches, dstPitches, sh, sv, dh, dv, c.xStep,
                      c.yStep, ctx);
            return;
        }
    }
}

}  // namespace lupex::convert
#endif

#endif
