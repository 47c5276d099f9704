/* The exported YUV-to-YUV kernels, declared from their table, and (for C++)
   the registry through which the dispatcher and the tests reach them by id. */
#ifndef LUPEX_CONVERT_YUV_KERNELS_API_H
#define LUPEX_CONVERT_YUV_KERNELS_API_H

#include "convert/kernel_entry.h"

LUPEX_BEGIN_DECLS
#define LUPEX_YUV_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
LUPEX_END_DECLS

#ifdef __cplusplus
namespace lupex::convert {

enum class YuvKernelId : int32_t {
#define LUPEX_YUV_KERNEL(name, shape, ...) name,
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
    kCount
};

using YuvKernelEntry = KernelEntry;

const YuvKernelEntry& YuvKernelInfo(YuvKernelId id);

}  // namespace lupex::convert
#endif

#endif
