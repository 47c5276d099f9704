// The to-YUYV dispatcher's decision, separate from running the kernel so that
// tests can check which kernel a job gets.
#pragma once

#include "convert/kernel_registry.h"

namespace lupex::convert {

struct YuyvDispatch {
    YuyvKernelId id;
    KernelCall call;
};

// The kernel YUV_YUV_C_FAST runs for the band, or false when it declines.
bool ChooseYuyvKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, YuyvDispatch* out);

}  // namespace lupex::convert
