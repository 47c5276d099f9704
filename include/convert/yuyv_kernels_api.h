/* The exported to-YUYV and lookup-table I420-to-NV21 kernels, declared from
   their tables. */
#ifndef LUPEX_CONVERT_YUYV_KERNELS_API_H
#define LUPEX_CONVERT_YUYV_KERNELS_API_H

#include "convert/kernel_entry.h"

LUPEX_BEGIN_DECLS
#define LUPEX_YUYV_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#define LUPEX_LEVEL_MAP_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/level_map_kernels.def"
#include "convert/yuyv_kernels.def"
#undef LUPEX_YUYV_KERNEL
#undef LUPEX_LEVEL_MAP_KERNEL
LUPEX_END_DECLS

#endif
