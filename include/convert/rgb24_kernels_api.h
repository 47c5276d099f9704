/* The exported 24-bit RGB kernels, declared from their table. */
#ifndef LUPEX_CONVERT_RGB24_KERNELS_API_H
#define LUPEX_CONVERT_RGB24_KERNELS_API_H

#include "convert/kernel_entry.h"

LUPEX_BEGIN_DECLS
#define LUPEX_RGB24_KERNEL(name, shape, ...) LUPEX_API MppKernel##shape name;
#include "convert/rgb24_kernels.def"
#undef LUPEX_RGB24_KERNEL
LUPEX_END_DECLS

#endif
