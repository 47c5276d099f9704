// The 24-bit RGB dispatcher's decision, separate from running the kernel so
// that tests can check which kernel a job gets.
#pragma once

#include "convert/kernel_registry.h"

namespace lupex::convert {

struct Rgb24Dispatch {
    Rgb24KernelId id;
    KernelCall call;
};

// The kernel ANY_ANY_C_FAST_R8G8B8 runs for the band, or false when it declines.
bool ChooseRgb24Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, Rgb24Dispatch* out);

// 24-bit RGB with 8-bit channels, bytes B, G, R in memory (R at bit 16) or
// R, G, B (R at bit 0).
bool IsBgr24(const MPP_CONVERT_CONTEXT* ctx, bool source);
bool IsRgb24(const MPP_CONVERT_CONTEXT* ctx, bool source);
// 24-bit RGB whose three channels are bytes, in any order.
bool IsByteRgb24(const MPP_CONVERT_CONTEXT* ctx, bool source);

}  // namespace lupex::convert
