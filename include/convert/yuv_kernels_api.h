/* The exported YUV-to-YUV kernels, declared from their table. */
#ifndef LUPEX_CONVERT_YUV_KERNELS_API_H
#define LUPEX_CONVERT_YUV_KERNELS_API_H

#include "convert/kernel_entry.h"

LUPEX_BEGIN_DECLS
#define LUPEX_YUV_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
LUPEX_END_DECLS

#endif
