// Dispatchers of the kernel families not yet built. They hold their place in
// the chain and decline every band, so the generic converter serves their jobs.
#include "convert/context.h"

#define LUPEX_DECLINING_DISPATCHER(name)                                           \
    int32_t name(const MIntRect*, const int32_t*, const int32_t*, uint8_t* const*, \
                 uint8_t* const*, const MPP_CONVERT_CONTEXT*) {                    \
        return MERR_UNSUPPORTED;                                                   \
    }

LUPEX_DECLINING_DISPATCHER(ANY_ANY_C_FAST_R5G6B5)
LUPEX_DECLINING_DISPATCHER(I420_To_I422_Fast)
LUPEX_DECLINING_DISPATCHER(YUV_RGB32_C_FAST)
LUPEX_DECLINING_DISPATCHER(YUYV_RGB32_FAST)
LUPEX_DECLINING_DISPATCHER(ANY_ANY_C_FAST_RGB32)
LUPEX_DECLINING_DISPATCHER(Gray2Gray_C_FAST)
