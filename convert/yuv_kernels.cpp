// The exported YUV-to-YUV kernels: each row of the table becomes one C entry
// of its call shape running its template instantiation.
#include "convert/yuv_kernels.h"
#include "convert/kernel_registry.h"

using namespace lupex::convert;
using namespace lupex::convert::yuv;

#define LUPEX_YUV_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL

namespace lupex::convert {
namespace {

// Each kernel's chroma part alone, in the kernel's call shape.
#define LUPEX_YUV_KERNEL(name, shape, ...) \
    LUPEX_DEFINE_KERNEL_PART(name##ChromaOnly, shape, RunChromaOnly, __VA_ARGS__)
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL

constexpr YuvKernelEntry kEntries[] = {
#define LUPEX_YUV_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
};
static_assert(sizeof kEntries / sizeof kEntries[0] == size_t(YuvKernelId::kCount));

constexpr YuvKernelTraits kTraits[] = {
#define LUPEX_YUV_KERNEL(name, shape, ...) __VA_ARGS__::Traits(Entry(#name, name##ChromaOnly)),
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
};

}  // namespace
}  // namespace lupex::convert

const YuvKernelEntry& lupex::convert::YuvKernelInfo(YuvKernelId id) {
    return kEntries[int32_t(id)];
}

const YuvKernelTraits& lupex::convert::YuvKernelTraitsOf(YuvKernelId id) {
    return kTraits[int32_t(id)];
}
