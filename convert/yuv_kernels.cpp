// The exported YUV-to-YUV kernels: each row of the table becomes one C entry
// of its call shape running its template instantiation.
#include "convert/yuv_kernels.h"
#include "convert/yuv_kernels_api.h"

using namespace lupex::convert;
using namespace lupex::convert::yuv;

#define LUPEX_YUV_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL

namespace {

constexpr YuvKernelEntry kEntries[] = {
#define LUPEX_YUV_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/yuv_kernels.def"
#undef LUPEX_YUV_KERNEL
};
static_assert(sizeof kEntries / sizeof kEntries[0] == size_t(YuvKernelId::kCount));

}  // namespace

const YuvKernelEntry& lupex::convert::YuvKernelInfo(YuvKernelId id) {
    return kEntries[int32_t(id)];
}
