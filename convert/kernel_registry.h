// The registries through which the dispatchers and the tests reach the
// exported conversion kernels by id: a record per kernel (its exported name,
// call shape and entry) and an id per line of each family's table. The public
// headers declare only the kernels.
#ifndef LUPEX_CONVERT_KERNEL_REGISTRY_H
#define LUPEX_CONVERT_KERNEL_REGISTRY_H

#include "convert/kernel_entry.h"
#include "convert/pixel_kernels_api.h"
#include "convert/rgb24_kernels_api.h"
#include "convert/yuv_kernels_api.h"
#include "convert/yuyv_kernels_api.h"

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

enum class YuvKernelId : int32_t {
#define LUPEX_YUV_KERNEL(name, shape, ...) name,
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
    kCount
};

using YuvKernelEntry = KernelEntry;

const YuvKernelEntry& YuvKernelInfo(YuvKernelId id);

enum class Rgb24KernelId : int32_t {
#define LUPEX_RGB24_KERNEL(name, shape, ...) name,
#include "convert/rgb24_kernels.def"
#undef LUPEX_RGB24_KERNEL
    kCount
};

const KernelEntry& Rgb24KernelInfo(Rgb24KernelId id);

// Both tables: the kernels of YUV_YUV_C_FAST.
enum class YuyvKernelId : int32_t {
#define LUPEX_YUYV_KERNEL(name, shape, ...) name,
#define LUPEX_LEVEL_MAP_KERNEL(name, shape, ...) name,
#include "convert/level_map_kernels.def"
#include "convert/yuyv_kernels.def"
#undef LUPEX_YUYV_KERNEL
#undef LUPEX_LEVEL_MAP_KERNEL
    kCount
};

const KernelEntry& YuyvKernelInfo(YuyvKernelId id);

enum class Rgb32KernelId : int32_t {
#define LUPEX_RGB32_KERNEL(name, shape, ...) name,
#include "convert/rgb32_kernels.def"
#undef LUPEX_RGB32_KERNEL
    kCount
};
enum class Rgb16KernelId : int32_t {
#define LUPEX_RGB16_KERNEL(name, shape, ...) name,
#include "convert/rgb16_kernels.def"
#undef LUPEX_RGB16_KERNEL
    kCount
};
enum class PlanarKernelId : int32_t {
#define LUPEX_PLANAR_KERNEL(name, shape, ...) name,
#include "convert/planar_kernels.def"
#undef LUPEX_PLANAR_KERNEL
    kCount
};

const KernelEntry& Rgb32KernelInfo(Rgb32KernelId id);
const KernelEntry& Rgb16KernelInfo(Rgb16KernelId id);
const KernelEntry& PlanarKernelInfo(PlanarKernelId id);

}  // namespace lupex::convert

#endif
