/* The exported 24-bit RGB kernels, declared from their table, and (for C++)
   the registry through which the dispatcher and the tests reach them by id. */
#ifndef LUPEX_CONVERT_RGB24_KERNELS_API_H
#define LUPEX_CONVERT_RGB24_KERNELS_API_H

#include "convert/kernel_entry.h"

LUPEX_BEGIN_DECLS
#define LUPEX_RGB24_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/rgb24_kernels.def"
#undef LUPEX_RGB24_KERNEL
LUPEX_END_DECLS

#ifdef __cplusplus
namespace lupex::convert {

enum class Rgb24KernelId : int32_t {
#define LUPEX_RGB24_KERNEL(name, shape, ...) name,
#include "convert/rgb24_kernels.def"
#undef LUPEX_RGB24_KERNEL
    kCount
};

const KernelEntry& Rgb24KernelInfo(Rgb24KernelId id);

}  // namespace lupex::convert
#endif

#endif
