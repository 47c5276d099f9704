/* The exported to-YUYV and lookup-table I420-to-NV21 kernels, declared from
   their tables, and (for C++) the registry through which their dispatcher and
   the tests reach them by id. */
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

#ifdef __cplusplus
namespace lupex::convert {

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

}  // namespace lupex::convert
#endif

#endif
