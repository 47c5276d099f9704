// The exported 24-bit RGB kernels: each row of the table becomes one C entry
// of its call shape running its template instantiation.
#include "convert/rgb24_kernels.h"
#include "convert/kernel_registry.h"

using namespace lupex::convert;
using namespace lupex::convert::rgb;

#define LUPEX_RGB24_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/rgb24_kernels.def"
#undef LUPEX_RGB24_KERNEL

namespace {

constexpr KernelEntry kEntries[] = {
#define LUPEX_RGB24_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/rgb24_kernels.def"
#undef LUPEX_RGB24_KERNEL
};
static_assert(sizeof kEntries / sizeof kEntries[0] == size_t(Rgb24KernelId::kCount));

}  // namespace

const KernelEntry& lupex::convert::Rgb24KernelInfo(Rgb24KernelId id) {
    return kEntries[int32_t(id)];
}
