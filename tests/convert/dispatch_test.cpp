// The 24-bit RGB and to-YUYV dispatchers against a table of their rules: each
// job (formats, sizes, orientation, interpolation, block mode) names the
// kernel its dispatcher chooses or that it declines. Jobs are passes the pass
// builder made; a row may force a block mode the builder would lower, to reach
// the cells of the tables that no handle keeps.
#include "convert/rgb24_dispatch.h"
#include "convert/yuyv_dispatch.h"
#include "convert_test_util.h"

namespace lupex::test {
namespace {

constexpr uint32_t kBGR24 = 0x16000777u, kRGBOrder24 = 0x16001777u, kNV21v = 0x70000002u;

enum Family { kRgb24, kYuyv };
enum : uint32_t { S = 1, M = 2, F = 4 };

struct DispatchCase {
    Family family;
    uint32_t src, dst;
    int sw, sh, dw, dh;
    uint32_t orientation;
    int32_t interpolation;
    int32_t block;       // the handle's block mode
    int32_t force;       // 0, or the block mode set on the pass afterwards
    int32_t brightness;  // non-zero gives I420 to NV21 an adjust table
    int32_t bandWidth;   // 0: the whole area, else a band from its left edge
    const char* kernel;  // nullptr: declined
};

constexpr int32_t N = MPP_INTERP_NEAREST, B = MPP_INTERP_BILINEAR;

// clang-format off
const DispatchCase kCases[] = {
    // 24-bit RGB. Neither side of 24 bits.
    {kRgb24, kI420, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    // Planar YUV to either byte order, 1:1, bilinear and nearest.
    {kRgb24, kI420, kBGR24, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "YUV2RGBFast_NORESAMPLE"},
    {kRgb24, kI422, kBGR24, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "YUV2RGBFast_NORESAMPLE"},
    {kRgb24, kI420, kBGR24, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "YUV2RGBFast"},
    {kRgb24, kI420, kBGR24, 32, 32, 64, 64, M, N, 1, 0, 0, 0, "YUV2RGBFast_R8G8B8_Nearest"},
    {kRgb24, kI420, kRGBOrder24, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "YUV2RGBFast_NORESAMPLE_B8G8R8"},
    {kRgb24, kI420, kRGBOrder24, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "YUV2RGBFast_B8G8R8"},
    {kRgb24, kI420, kRGBOrder24, 32, 32, 16, 16, 0, N, 1, 0, 0, 0, "YUV2RGBFast_B8G8R8_Nearest"},
    // B, G, R to B, G, R.
    {kRgb24, kBGR24, kBGR24, 32, 32, 32, 32, S | M | F, N, 3, 0, 0, 0, "RGB2RGBFast_NORESAMPLE"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_2x2"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB2RGBFast"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, 0, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4_R0"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, F, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4_VERTICAL"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, S, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4_SwapXY"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, S | F, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4_R270"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, M, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4"},
    {kRgb24, kBGR24, kBGR24, 32, 32, 64, 64, S | M | F, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4"},
    // R, G, B to R, G, B: 1:1 and bilinear outside block 2 declined.
    {kRgb24, kRGBOrder24, kRGBOrder24, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb24, kRGBOrder24, kRGBOrder24, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_2x2"},
    {kRgb24, kRGBOrder24, kRGBOrder24, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kRgb24, kRGBOrder24, kRGBOrder24, 32, 32, 64, 64, 0, N, 3, 3, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE_4x4"},
    {kRgb24, kRGBOrder24, kRGBOrder24, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "RGB2RGBFast_RGB888_N_RESIZE"},
    // R, G, B to B, G, R only scaled by nearest in block 3; the other way never.
    {kRgb24, kRGBOrder24, kBGR24, 32, 32, 64, 64, 0, N, 3, 3, 0, 0, "BGR2RGBFast_RGB888_N_RESIZE_4x4"},
    {kRgb24, kRGBOrder24, kBGR24, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb24, kRGBOrder24, kBGR24, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb24, kBGR24, kRGBOrder24, 32, 32, 64, 64, 0, N, 3, 3, 0, 0, nullptr},
    // B, G, R to planar YUV: the 4 x 4 member only unturned into I420 in block 3.
    {kRgb24, kBGR24, kI420, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4"},
    {kRgb24, kBGR24, kI420, 32, 32, 32, 32, F, N, 3, 0, 0, 0, "RGB2YUVFast_NORESAMPLE"},
    {kRgb24, kBGR24, kI422, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB2YUVFast_NORESAMPLE"},
    {kRgb24, kBGR24, kI420, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "RGB2YUVFast_NORESAMPLE"},
    {kRgb24, kBGR24, kI420, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB2YUVFast"},
    {kRgb24, kBGR24, kI420, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb24, kRGBOrder24, kI420, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    // 32 to 24 bits at 1:1 only; NV21 at 1:1, a flip allowed, no mirror.
    {kRgb24, kRGB32, kBGR24, 32, 32, 32, 32, M, N, 1, 0, 0, 0, "RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE"},
    {kRgb24, kRGB32, kBGR24, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb24, kNV21, kBGR24, 32, 32, 32, 32, F, N, 1, 0, 0, 0, "NV21_To_RGB888_NoResample_1x1"},
    {kRgb24, kNV21, kBGR24, 32, 32, 32, 32, M, N, 1, 0, 0, 0, nullptr},
    {kRgb24, kNV21, kBGR24, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},

    // To YUYV, 1:1: the main table's columns by block mode and orientation.
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, 0, N, 2, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "I420toYUYVFast_NORESAMPLE"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, F, N, 3, 0, 0, 0, "I420toYUYVFast_NORESAMPLE"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "I420_To_YUYV_NOREAMPLE_ROTATE_Fast"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, M, N, 2, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2_MLR"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, M | F, N, 3, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2_R180"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, S, N, 2, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2_SXY"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, S | F, N, 3, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2_R270"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, S | M, N, 2, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2_R90"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "I420toYUYVFast_NORESAMPLE_90"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, S | M | F, N, 3, 0, 0, 0, "I420toYUYVFast_NORESAMPLE_90"},
    {kYuyv, kI422, kYUYV, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "I420_To_YUYV_Fast_NORESAMPLE_2x2_R90"},
    {kYuyv, kI420, kYUYV, 32, 32, 32, 32, S | M | F, N, 1, 0, 0, 0, "I420_To_YUYV_NOREAMPLE_ROTATE_Fast"},
    // An aligned band of an odd-width area: mirrored, its destination pairs
    // fall across the kernel's, and it takes the one-pixel member.
    {kYuyv, kI420, kYUYV, 33, 32, 33, 32, M, N, 2, 0, 0, 32, "I420_To_YUYV_NOREAMPLE_ROTATE_Fast"},
    {kYuyv, kI420, kYUYV, 33, 32, 33, 32, 0, N, 2, 0, 0, 32, "I420_To_YUYV_Fast_NORESAMPLE_2x2"},
    {kRgb24, kBGR24, kBGR24, 33, 32, 66, 64, M, N, 3, 3, 0, 64, "RGB2RGBFast_RGB888_N_RESIZE"},
    // Scaled by nearest; bilinear declined.
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, 0, N, 2, 0, 0, 0, "I420_To_YUYV_Fast_2x2"},
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, M | F, N, 2, 0, 0, 0, "I420_To_YUYV_Fast_2x2_R180"},
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, 0, N, 3, 3, 0, 0, "I420toYUYVFast_RESAMPLE"},
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, F, N, 3, 3, 0, 0, "I420_To_YUYV_Fast_2x2"},
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, S | M, N, 3, 0, 0, 0, "I420_To_YUYV_Fast_2x2_R90"},
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, S, N, 1, 0, 0, 0, "I420_To_YUYV_Fast"},
    {kYuyv, kI420, kYUYV, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, nullptr},
    {kYuyv, kGrey, kYUYV, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    // The RGB gate takes B, G, R only; grey.
    {kYuyv, kBGR24, kYUYV, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "RGB24_To_YUYV_NOREAMPLE_ROTATE_Fast"},
    {kYuyv, kBGR24, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB24toYUYVFast_NORESAMPLE"},
    {kYuyv, kRGBOrder24, kYUYV, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kYuyv, kGrey, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "GraytoYUYVFast_NORESAMPLE"},
    {kYuyv, kGrey, kYUYV, 32, 32, 64, 64, S | F, N, 2, 0, 0, 0, "Gray_To_YUYV_Fast_2x2_R270"},
    // YUYV to YUYV: 1:1 in block 3, four orientations.
    {kYuyv, kYUYV, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YUYVtoYUYVFast_NORESAMPLE"},
    {kYuyv, kYUYV, kYUYV, 32, 32, 32, 32, M | F, N, 3, 0, 0, 0, "YUYVtoYUYVFast_NORESAMPLE_180"},
    {kYuyv, kYUYV, kYUYV, 32, 32, 32, 32, S | F, N, 3, 0, 0, 0, "YUYVtoYUYVFast_NORESAMPLE_270"},
    {kYuyv, kYUYV, kYUYV, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "YUYVtoYUYVFast_NORESAMPLE_90"},
    {kYuyv, kYUYV, kYUYV, 32, 32, 32, 32, F, N, 3, 0, 0, 0, nullptr},
    {kYuyv, kYUYV, kYUYV, 32, 32, 32, 32, 0, N, 2, 0, 0, 0, nullptr},
    {kYuyv, kYUYV, kYUYV, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    // I420 to NV21 through an adjust table: any block mode, no orientation.
    {kYuyv, kI420, kNV21v, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "YUV2NV21_LookupTable_R0"},
    {kYuyv, kI420, kNV21v, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YUV2NV21_LookupTable_R0"},
    {kYuyv, kI420, kNV21v, 32, 32, 64, 64, 0, N, 2, 0, 0, 0, "YUV2NV21_LookupTable_Nearest_RESAMPLE_R0_1x1"},
    {kYuyv, kI420, kNV21v, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "YUV2NV21_LookupTable_BILINEAR_NOROTATE_Fast"},
    {kYuyv, kI420, kNV21v, 32, 32, 32, 32, F, N, 1, 0, 0, 0, nullptr},
    {kYuyv, kI420, kNV21, 32, 32, 32, 32, 0, N, 1, 0, 20, 0, "YUV2NV21_LookupTable_R0"},
    {kYuyv, kI420, kNV21, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kYuyv, kI422, kNV21v, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
};
// clang-format on

TEST(Dispatch, RulesGiveEachJobItsKernel) {
    for (const DispatchCase& c : kCases) {
        MPP_PARAM p = Param(c.interpolation, c.orientation, c.block);
        p.brightness = c.brightness;
        const std::string what =
            std::to_string(&c - kCases) + ": " + (c.kernel ? c.kernel : "declined");
        const DispatchJob job = DispatchJobOf(c, p, what);
        ASSERT_TRUE(job.made) << what;
        const MPP_CONVERT_CONTEXT& ctx = job.ctx;
        const MIntRect& band = job.band;
        const char* got = nullptr;
        if (c.family == kRgb24) {
            convert::Rgb24Dispatch d;
            if (convert::ChooseRgb24Kernel(&band, &ctx, &d))
                got = convert::Rgb24KernelInfo(d.id).name;
        } else {
            convert::YuyvDispatch d;
            if (convert::ChooseYuyvKernel(&band, &ctx, &d))
                got = convert::YuyvKernelInfo(d.id).name;
        }
        EXPECT_STREQ(got, c.kernel) << what;
    }
}

}  // namespace
}  // namespace lupex::test
