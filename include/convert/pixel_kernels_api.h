/* The exported kernels of the 32-bit RGB, 16-bit RGB and planar families,
   declared from their tables, and (for C++) the registries through which the
   dispatchers and the tests reach them by id. */
#ifndef LUPEX_CONVERT_PIXEL_KERNELS_API_H
#define LUPEX_CONVERT_PIXEL_KERNELS_API_H

#include "convert/kernel_entry.h"

LUPEX_BEGIN_DECLS
#define LUPEX_RGB32_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/rgb32_kernels.def"
#undef LUPEX_RGB32_KERNEL
#define LUPEX_RGB16_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/rgb16_kernels.def"
#undef LUPEX_RGB16_KERNEL
#define LUPEX_PLANAR_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/planar_kernels.def"
#undef LUPEX_PLANAR_KERNEL
LUPEX_END_DECLS

#ifdef __cplusplus
namespace lupex::convert {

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

#endif
