// The exported to-YUYV and lookup-table kernels: each row of the two tables
// becomes one C entry of its call shape running its template instantiation.
#include "convert/yuyv_kernels.h"
#include "convert/kernel_registry.h"

using namespace lupex::convert;
using namespace lupex::convert::yuv;
using namespace lupex::convert::yuyv;

namespace {

// Runs a YUV kernel with the pass's level maps: luma through the first 256
// bytes of the adjust block, chroma through the second.
template <class Impl>
struct WithLevelMaps {
    static void Run(const KernelArgs& args) {
        KernelArgs a = args;
        a.lumaMap = a.ctx->lut;
        a.chromaMap = a.ctx->lut + 256;
        Impl::Run(a);
    }
};

}  // namespace

#define LUPEX_YUYV_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#define LUPEX_LEVEL_MAP_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/level_map_kernels.def"
#include "convert/yuyv_kernels.def"
#undef LUPEX_YUYV_KERNEL
#undef LUPEX_LEVEL_MAP_KERNEL

namespace {

constexpr KernelEntry kEntries[] = {
#define LUPEX_YUYV_KERNEL(name, shape, ...) Entry(#name, name),
#define LUPEX_LEVEL_MAP_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/level_map_kernels.def"
#include "convert/yuyv_kernels.def"
#undef LUPEX_YUYV_KERNEL
#undef LUPEX_LEVEL_MAP_KERNEL
};
static_assert(sizeof kEntries / sizeof kEntries[0] == size_t(YuyvKernelId::kCount));

}  // namespace

const KernelEntry& lupex::convert::YuyvKernelInfo(YuyvKernelId id) {
    return kEntries[int32_t(id)];
}
