// The exported 32-bit RGB, 16-bit RGB and planar kernels: each row of the
// tables becomes one C entry of its call shape running its template
// instantiation.
#include "convert/pixel_kernels.h"
#include "convert/kernel_registry.h"

using namespace lupex::convert;
using namespace lupex::convert::px;
using yuv::DstGrey;
using yuv::DstPlanar;
using yuv::Orient;
using yuv::Pick;
using yuv::PickSlotLast;
using yuv::SrcPlanar;
using yuv::YuvKernel;

// Each .def file is included twice: here a row defines the kernel function, and in the tables
// below the same row gives its entry. The variadic tail lets template arguments contain commas.
#define LUPEX_RGB32_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/rgb32_kernels.def"
#undef LUPEX_RGB32_KERNEL
#define LUPEX_RGB16_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/rgb16_kernels.def"
#undef LUPEX_RGB16_KERNEL
#define LUPEX_PLANAR_KERNEL(name, shape, ...) LUPEX_DEFINE_KERNEL(name, shape, __VA_ARGS__)
#include "convert/planar_kernels.def"
#undef LUPEX_PLANAR_KERNEL

namespace {

// Entries stand in the order of the .def rows and are looked up by position, so the ids must be
// numbered from 0 in that same order.
constexpr KernelEntry kRgb32[] = {
#define LUPEX_RGB32_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/rgb32_kernels.def"
#undef LUPEX_RGB32_KERNEL
};
// This compares counts only: a row without an id stops the build, but two swapped ids would still
// compile.
static_assert(sizeof kRgb32 / sizeof kRgb32[0] == size_t(Rgb32KernelId::kCount));
constexpr KernelEntry kRgb16[] = {
#define LUPEX_RGB16_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/rgb16_kernels.def"
#undef LUPEX_RGB16_KERNEL
};
static_assert(sizeof kRgb16 / sizeof kRgb16[0] == size_t(Rgb16KernelId::kCount));
constexpr KernelEntry kPlanar[] = {
#define LUPEX_PLANAR_KERNEL(name, shape, ...) Entry(#name, name),
#include "convert/planar_kernels.def"
#undef LUPEX_PLANAR_KERNEL
};
static_assert(sizeof kPlanar / sizeof kPlanar[0] == size_t(PlanarKernelId::kCount));

}  // namespace

const KernelEntry& lupex::convert::Rgb32KernelInfo(Rgb32KernelId id) {
    // The index is not range-checked, so kCount itself would read one past the end.
    return kRgb32[int32_t(id)];
}
const KernelEntry& lupex::convert::Rgb16KernelInfo(Rgb16KernelId id) {
    return kRgb16[int32_t(id)];
}
// The returned reference points into a constant table and stays valid for the whole run.
const KernelEntry& lupex::convert::PlanarKernelInfo(PlanarKernelId id) {
    return kPlanar[int32_t(id)];
}
