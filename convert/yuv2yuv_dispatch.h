// The YUV-to-YUV dispatcher's decision, separate from running the kernel so
// that tests can check which kernel a job gets.
#pragma once

#include "convert/kernel_registry.h"

namespace lupex::convert {

struct YuvDispatch {
    YuvKernelId id;
    int32_t y0;
    int32_t xStep;
    int32_t yStep;
    int32_t order;  // ten-argument kernels: 1 for an NV21 destination
};

// The kernel YUV2YUV_Fast runs for the band, or false when it declines.
bool ChooseYuvKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, YuvDispatch* out);

// What YUV2YUV_Fast does, but only the chroma part of the kernel it runs;
// declines (3, nothing written) where it does.
MppDispatcher YuvChromaOnly;

}  // namespace lupex::convert
