// What a YUV-to-YUV kernel is made of, for code that must know more than its
// name: which luma it computes, by which rule it picks chroma, and its chroma
// part run alone. The split of a handle's rectangle asks these to tell when
// one kernel may cover the core and the edge strips together.
#pragma once

#include "convert/kernel_registry.h"
#include "convert/kernel_support.h"

namespace lupex::convert {
namespace yuv {

// The orientation a kernel writes: fixed, or the context's.
enum class Orient { None, Mirror, Transpose, TransposeMirror, FromContext };

// A group of gx x gy kernel pixels shares one source chroma sample: that of its
// first or its last pixel inside the band (in kernel order), per axis. A group
// as large as a destination chroma sample is that sample's pixels; a larger one
// (two columns over samples of one) is an aligned pair covering two samples.
struct PickRule {
    int32_t gx, gy;
    bool lastX, lastY;
};

// Which source pixel a kernel pixel reads.
enum class SamplerKind { kOneToOne, kNearest, kBilinear, kZonedNearest };

}  // namespace yuv

struct YuvKernelTraits {
    yuv::SamplerKind sampler;
    // Sample strides in bytes of the source and destination layouts.
    int32_t srcLuma, srcChroma, dstLuma, dstChroma;
    yuv::Orient orient;
    // Chroma through the family's common routine (not a layout's own).
    bool commonChroma;
    // The pick rule for destination chroma samples of the given size.
    yuv::PickRule (*pick)(const KernelArgs& a, int32_t sampleWidth, int32_t sampleHeight);
    // The kernel's chroma part alone, in the kernel's call shape.
    YuvKernelEntry chroma;
};

const YuvKernelTraits& YuvKernelTraitsOf(YuvKernelId id);

}  // namespace lupex::convert
