/* The exported kernels of the 32-bit RGB, 16-bit RGB and planar families,
   declared from their tables. */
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

#endif
