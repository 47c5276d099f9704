// The 32-bit RGB, 16-bit RGB, planar-YUV and grey dispatchers against a table
// of their rules: each job (formats, sizes, orientation, interpolation, block
// mode, dithering) names the kernel its dispatcher chooses or that it
// declines. Jobs are passes the pass builder made; a row may force a block
// mode the builder would lower (it keeps 2 x 2 blocks from some bilinear and
// dithered passes), to reach the cells no handle keeps.
#include "convert/pixel_dispatch.h"
#include "convert_test_util.h"

namespace lupex::test {
namespace {

// kRGBOrder24 has red in its first byte and kRGB24 has blue, so the two match different 32-bit and
// 16-bit layouts. kGreyV is grey of another range than kGrey, which turns a plain grey copy into a
// remapping.
constexpr uint32_t kBGR32 = 0x17001777u, kBGR565 = 0x15001454u, kRGB555 = 0x15000444u,
                   kRGBOrder24 = 0x16001777u, kYUYVv = 0x50000010u, kGreyV = 0x64000000u;
// 32-bit RGB with alpha in the low byte and colour above it (R at bit 24, or R
// at bit 8), and with alpha at the top, which converts as the R-at-16 layout.
constexpr uint32_t kTopRGB32 = 0x37004777u, kTopBGR32 = 0x37005777u, kAlphaTop32 = 0x37000777u;

// Selects the dispatcher that Choose asks. A null in a row speaks for that dispatcher alone: I444
// to RGB32 at 1:1 in block 1 is declined under kYuvRgb32 but gets I444_TO_RGB32Fast_NORESAMPLE
// under kRgb32.
enum Family { kYuvRgb32, kYuyvRgb32, kRgb32, kRgb16, kPlanar, kGreyFamily };
// Orientation bits, joined with |. In the RGB32 to YUYV rows S | M leads to the _90 kernel, M | F
// to _180 and S | F to _270.
enum : uint32_t { S = 1, M = 2, F = 4 };

// One row is one question to one dispatcher. The fields up to dither describe the pass to build,
// bandWidth the part of it asked about, and kernel the answer. Rows are written by position, so a
// new field or a change of order has to be carried through the whole table.
struct DispatchCase {
    Family family;
    // Source first, the reverse of Handle's arguments. The direction matters: with orientation F
    // at 1:1 in block 1, I420 to RGB32 has a kernel, and RGB32 to YUYV in block 3 has one where
    // the way back has another.
    uint32_t src, dst;
    // Equal sizes make a 1:1 job, and the others enlarge. The 32 x 64 destinations scale one axis
    // only, which separates two formats: in block 1 NV12 to RGB565 still gets the nearest kernel,
    // while NV21 is declined.
    int sw, sh, dw, dh;
    uint32_t orientation;
    int32_t interpolation;
    // The suffix of a kernel name is no sure guide to this mode. RGB32 to RGB32 enlarged
    // bilinearly in mode 2 names a _4x4 kernel, and I420 to RGB565 enlarged by nearest in mode 3
    // names a _2x2 one.
    int32_t block;       // the handle's block mode
    // Where a row sets this, it repeats the requested mode, so the dispatcher sees that mode even
    // if the builder lowered it. NV21 to RGB565 with S | F and dithering has a kernel when 2 is
    // forced and none when 3 is.
    int32_t force;       // 0, or the block mode set on the pass afterwards
    // Dithering can change the kernel or rule one out. I420 to RGB565 at 1:1 in block 3 moves to
    // the _4x4_Dither member, but the same job to BGR565 is declined.
    int32_t dither;      // the handle's dithering
    // A band can lose a kernel that the whole area would get. I420 to RGB32 at 1:1 takes the
    // NORESAMPLE kernel over 32 columns; over 12 columns, a multiple of 4 but not of 8, it falls
    // back to the Any_Fast_1x1 kernel.
    int32_t bandWidth;   // 0: the whole area, else a band from its left edge
    // Null is an expected answer here and not an error: the dispatcher must report that it has no
    // kernel for the job.
    const char* kernel;  // nullptr: declined
};

constexpr int32_t N = MPP_INTERP_NEAREST, B = MPP_INTERP_BILINEAR;

// clang-format off
const DispatchCase kCases[] = {
    // YUV and grey to 32-bit RGB.
    {kYuvRgb32, kI420, kBGR32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "I420toBGR32_Fast_NORESAMPLE"},
    {kYuvRgb32, kI420, kBGR32, 32, 32, 32, 32, M, N, 3, 0, 0, 0, "I420toBGR32_Any_Fast_1x1"},
    {kYuvRgb32, kI420, kBGR32, 32, 32, 64, 64, S | M, B, 1, 0, 0, 0, "I420toBGR32_Fast_BilNear"},
    {kYuvRgb32, kI420, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I420toBGR32_Fast_4x4"},
    {kYuvRgb32, kI422, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I420toBGR32_Any_Fast_1x1"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "I420toRGB32_Fast_NORESAMPLE_90"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 32, 32, S | M | F, N, 3, 0, 0, 0, "I420toRGB32_Fast_NORESAMPLE_90"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "I420toRGB32_Fast_NORESAMPLE"},
    // A 4-aligned band whose edges are not multiples of 8.
    {kYuvRgb32, kI420, kRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 12, "I420toRGB32_Any_Fast_1x1"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "I420toRGB32_Fast_NORESAMPLE_1x1"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 32, 32, F, N, 1, 0, 0, 0, "I420toRGB32_Any_Fast_1x1"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I420toRGB32_Fast"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "I420toRGB32_Fast_1x1"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, 0, B, 3, 0, 0, 0, "I420toRGB32_R0_Fast_BilNear_4x4"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, F, B, 3, 0, 0, 0, "I420toRGB32_Fast_BilNear"},
    {kYuvRgb32, kI422, kRGB32, 32, 32, 64, 64, S | M, B, 1, 0, 0, 0, "I420toRGB32_Fast_BilNear"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, S | M, N, 3, 0, 0, 0, "I420toRGB32_Fast_90"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, S | M, N, 1, 0, 0, 0, "I420toRGB32_Fast_90_1x1"},
    {kYuvRgb32, kI420, kRGB32, 32, 32, 64, 64, M, N, 1, 0, 0, 0, "I420toRGB32_Any_Fast_1x1"},
    {kYuvRgb32, kI440, kRGB32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I420toRGB32_Any_Fast_1x1"},
    {kYuvRgb32, kGrey, kBGR32, 32, 32, 64, 64, S, N, 1, 0, 0, 0, "GreytoBGR32_Fast_BilNear"},
    {kYuvRgb32, kGrey, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kYV12, kRGB32, 32, 32, 32, 32, F, N, 3, 0, 0, 0, "I420toRGB32_Any_Fast_1x1"},
    {kYuvRgb32, kYV12, kRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YV12toRGB32_Fast_NORESAMPLE_4x4"},
    {kYuvRgb32, kYV12, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "YV12toRGB32_Fast_NORESAMPLE_1x1"},
    {kYuvRgb32, kYV12, kRGB32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kYV12, kBGR32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kI444, kBGR32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "I444toRGB32_Any_Fast_1x1"},
    {kYuvRgb32, kI444, kBGR32, 32, 32, 32, 32, F, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kI444, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kNV21, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    // One 32-bit resize: same layout, not R at bit 0, 4-aligned pass.
    {kYuvRgb32, kRGB32, kRGB32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "RGB2RGBFast_RGBA_N_RESIZE_4x4"},
    {kYuvRgb32, kRGB32, kRGB32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kBGR32, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kYuvRgb32, kRGB32, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    // Only the two byte layouts with the top byte free; colour in the top
    // bytes is the generic converter's.
    {kYuvRgb32, kI420, kAlphaTop32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "I420toRGB32_Fast_NORESAMPLE"},
    {kYuvRgb32, kI420, kTopRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kYuvRgb32, kI420, kTopRGB32, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kI422, kTopBGR32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kGrey, kTopBGR32, 32, 32, 64, 64, S, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kYV12, kTopRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kYuvRgb32, kI444, kTopBGR32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kYuvRgb32, kTopRGB32, kTopRGB32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kYuvRgb32, kTopBGR32, kTopBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},

    // 32-bit RGB and YUYV at 1:1 in block 3.
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB32toYUYV_Fast_NORESAMPLE"},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "RGB32toYUYV_Fast_NORESAMPLE_90"},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, S | M | F, N, 3, 0, 0, 0, "RGB32toYUYV_Fast_NORESAMPLE_90"},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, M | F, N, 3, 0, 0, 0, "RGB32toYUYV_Fast_NORESAMPLE_180"},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, S | F, N, 3, 0, 0, 0, "RGB32toYUYV_Fast_NORESAMPLE_270"},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, M, N, 3, 0, 0, 0, nullptr},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 32, 32, 0, N, 2, 0, 0, 0, nullptr},
    {kYuyvRgb32, kBGR32, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kYuyvRgb32, kRGB32, kYUYV, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kYuyvRgb32, kYUYV, kRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YUYVtoRGB32_Fast_NORESAMPLE"},
    {kYuyvRgb32, kYUYV, kRGB32, 32, 32, 32, 32, F, N, 3, 0, 0, 0, nullptr},
    {kYuyvRgb32, kYUYV, kBGR32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kYuyvRgb32, kTopRGB32, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kYuyvRgb32, kYUYV, kTopRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},

    // 32- and 24-bit RGB resizes and repacks; semi-planar and 4:4:4 to 32 bits.
    {kRgb32, kBGR32, kBGR32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "RGB2RGBFast_BGR32_N_RESIZE_1x1"},
    {kRgb32, kBGR32, kBGR32, 32, 32, 64, 64, M, N, 3, 0, 0, 0, "RGB2RGBFast_BGR32_N_RESIZE_4x4"},
    {kRgb32, kBGR32, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "RGB2RGBFast_BGR32_N_RESIZE_4x4_R0"},
    {kRgb32, kRGB32, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kRGB32, kRGB32, 32, 32, 64, 64, S, N, 1, 0, 0, 0, "RGB2RGBFast_RGB32_N_RESIZE"},
    {kRgb32, kRGB32, kRGB32, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4"},
    {kRgb32, kRGB32, kRGB32, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1"},
    {kRgb32, kBGR32, kBGR32, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kRgb32, kRGB24, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial"},
    {kRgb32, kRGB24, kRGB32, 32, 32, 32, 32, S | M, N, 2, 0, 0, 0, "RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2"},
    {kRgb32, kRGB24, kRGB32, 32, 32, 32, 32, S | M, N, 1, 0, 0, 0, "RGB2RGBFast_RGB24_TO_RGB32__NoResample"},
    {kRgb32, kRGB24, kRGB32, 32, 32, 32, 32, S | M | F, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kRGBOrder24, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4"},
    {kRgb32, kRGB24, kRGB32, 32, 32, 64, 64, S | M, B, 3, 0, 0, 0, "RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1"},
    {kRgb32, kRGB24, kRGB32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kBGR32, kRGBOrder24, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4"},
    {kRgb32, kRGB32, kRGB24, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2"},
    {kRgb32, kRGB32, kRGB24, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1"},
    {kRgb32, kNV21, kRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "NV12_TO_RGB32Fast_NORESAMPLE_4x4"},
    {kRgb32, kNV12, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "NV12_TO_RGB32Fast_NORESAMPLE"},
    {kRgb32, kNV21, kRGB32, 32, 32, 32, 32, F, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kNV21, kBGR32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kI444, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "I444_TO_RGB32Fast_NORESAMPLE"},
    {kRgb32, kI444, kBGR32, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "I444toBGR32_Fast_BilNear"},
    {kRgb32, kI444, kRGB32, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    // Colour in the top bytes of either 32-bit side.
    {kRgb32, kTopRGB32, kTopRGB32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kTopRGB32, kTopRGB32, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, nullptr},
    {kRgb32, kTopBGR32, kTopBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kRGB32, kTopRGB32, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kTopBGR32, kBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kRGB24, kTopRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kRGB24, kTopRGB32, 32, 32, 64, 64, S | M, B, 3, 0, 0, 0, nullptr},
    {kRgb32, kRGBOrder24, kTopBGR32, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kTopRGB32, kRGB24, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, nullptr},
    {kRgb32, kTopBGR32, kRGBOrder24, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kNV21, kTopRGB32, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb32, kI444, kTopRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb32, kI444, kTopBGR32, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kRgb32, kAlphaTop32, kAlphaTop32, 32, 32, 64, 64, S, N, 1, 0, 0, 0, "RGB2RGBFast_RGB32_N_RESIZE"},

    // 16-bit RGB: YUV to 565.
    {kRgb16, kI420, kBGR565, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YUV2RGBFast_NORESAMPLE_B5G6R5_4x4"},
    {kRgb16, kI420, kBGR565, 32, 32, 32, 32, 0, N, 3, 0, 1, 0, nullptr},
    {kRgb16, kI420, kBGR565, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "YUV2RGBFast_NORESAMPLE_B5G6R5"},
    {kRgb16, kI420, kBGR565, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "YUV2RGBFast_B5G6R5_Nearest"},
    {kRgb16, kI420, kBGR565, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "YUV2RGBFast_B5G6R5"},
    {kRgb16, kI420, kRGB565, 32, 32, 32, 32, 0, N, 3, 0, 1, 0, "YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither"},
    {kRgb16, kI420, kRGB565, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YUV2RGBFast_NORESAMPLE_R5G6B5_4x4"},
    {kRgb16, kI420, kRGB565, 32, 32, 32, 32, 0, N, 2, 0, 1, 0, "YUV2RGBFast_NORESAMPLE_R5G6B5"},
    {kRgb16, kI420, kRGB565, 32, 32, 64, 64, 0, N, 3, 0, 1, 0, nullptr},
    {kRgb16, kI420, kRGB565, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "YUV2RGBFast_R5G6B5_Nearest_2x2"},
    {kRgb16, kI420, kRGB565, 32, 32, 64, 64, M, N, 3, 0, 0, 0, "YUV2RGBFast_R5G6B5_Nearest"},
    {kRgb16, kI420, kRGB565, 32, 32, 64, 64, 0, B, 2, 0, 1, 0, "YUV2RGBFast_R5G6B5"},
    {kRgb16, kI420, kRGB565, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "YUV2RGBFast_R5G6B5_NODither_2x2"},
    {kRgb16, kI420, kRGB565, 32, 32, 64, 64, F, B, 2, 0, 0, 0, "YUV2RGBFast_R5G6B5_NODither"},
    // 5-5-5: the kernel that packs by the destination's fields at 1:1 only.
    {kRgb16, kI420, kRGB555, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "YUV2RGBFast_NORESAMPLE_R5G6B5"},
    {kRgb16, kI420, kRGB555, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    // NV21 and NV12.
    {kRgb16, kNV21, kBGR565, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, F, N, 2, 0, 0, 0, "NV21_To_RGB565_NoResample_2x2"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "NV21_To_RGB565_NoResample_1x1"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, 0, N, 2, 0, 1, 0, "NV21_To_RGB565_NoResample_2x2_Dither"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, 0, N, 1, 0, 1, 0, nullptr},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, S | F, N, 3, 3, 0, 0, "NV21_To_RGB565_NoResample_4x4_R270"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, S | F, N, 2, 0, 0, 0, "NV21_To_RGB565_NoResample_2x2_R270"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, S | F, N, 2, 2, 1, 0, "NV21_To_RGB565_NoResample_2x2_R270_Dither"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, S | F, N, 3, 3, 1, 0, nullptr},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, nullptr},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 32, M | F, N, 3, 0, 0, 0, nullptr},
    {kRgb16, kNV21, kRGB565, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "NV21_TO_RGBFast_R5G6B5_Nearest"},
    {kRgb16, kNV21, kRGB565, 32, 32, 32, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb16, kNV12, kRGB565, 32, 32, 32, 64, 0, N, 1, 0, 0, 0, "NV21_TO_RGBFast_R5G6B5_Nearest"},
    {kRgb16, kNV12, kRGB565, 32, 32, 64, 64, 0, N, 2, 0, 0, 0, "NV21_TO_RGBFast_R5G6B5_Nearest_2x2"},
    {kRgb16, kNV12, kRGB565, 32, 32, 32, 32, 0, N, 2, 0, 0, 0, "NV21_TO_RGBFast_R5G6B5_NoResample_2x2"},
    {kRgb16, kNV12, kRGB565, 32, 32, 32, 32, F, N, 1, 0, 0, 0, "NV21_TO_RGBFast_R5G6B5_NoResample"},
    {kRgb16, kNV12, kRGB565, 32, 32, 32, 32, M, N, 1, 0, 0, 0, nullptr},
    // 16-bit RGB to 16-bit RGB.
    {kRgb16, kBGR565, kBGR565, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb16, kBGR565, kBGR565, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB2RGBFast_R5G6B5_BILINAR_RESIZE_2x2"},
    {kRgb16, kBGR565, kBGR565, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kRgb16, kBGR565, kBGR565, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "RGB2RGBFast_R5G6B5_N_RESIZE_4x4"},
    {kRgb16, kBGR565, kBGR565, 32, 32, 64, 64, F, N, 3, 0, 0, 0, "RGB2RGBFast_R5G6B5_N_Resize"},
    {kRgb16, kRGB565, kBGR565, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb16, kRGB565, kRGB565, 32, 32, 32, 32, S | M, N, 2, 0, 0, 0, "RGB2RGBFast_NORESAMPLE_R5G6B5_2x2_R90"},
    {kRgb16, kRGB565, kRGB565, 32, 32, 32, 32, S | M | F, N, 2, 0, 0, 0, "RGB2RGBFast_NORESAMPLE_R5G6B5"},
    {kRgb16, kRGB565, kRGB565, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB2RGBFast_R5G6B5"},
    {kRgb16, kRGB565, kRGB565, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "RGB2RGBFast_R5G6B5_N_Resize"},
    {kRgb16, kRGB555, kRGB555, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    // 16-bit RGB to planar YUV and YUYV.
    {kRgb16, kRGB565, kI420, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4"},
    {kRgb16, kRGB565, kI420, 32, 32, 32, 32, 0, N, 2, 0, 0, 0, "RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_2x2"},
    {kRgb16, kRGB565, kI422, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB2YUVFast_NORESAMPLE_R5G6B5"},
    {kRgb16, kRGB565, kI420, 32, 32, 32, 32, S | M, N, 3, 0, 0, 0, "RGB2YUVFast_NORESAMPLE_R5G6B5"},
    {kRgb16, kRGB565, kI420, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB2YUVFast_R5G6B5"},
    {kRgb16, kRGB565, kI420, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb16, kBGR565, kI420, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kRgb16, kRGB565, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4"},
    {kRgb16, kRGB565, kYUYV, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "RGB2YUYVFast_NORESAMPLE_R5G6B5"},
    {kRgb16, kBGR565, kYUYV, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, "BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4"},
    {kRgb16, kBGR565, kYUYV, 32, 32, 32, 32, 0, N, 2, 0, 0, 0, "BGR2YUYVFast_NORESAMPLE_B5G6R5"},
    {kRgb16, kRGB565, kYUYV, 32, 32, 32, 32, F, N, 1, 0, 0, 0, nullptr},
    // 24-bit RGB to 16-bit RGB: B, G, R bytes to RGB565, R, G, B to BGR565.
    {kRgb16, kRGB24, kRGB565, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, "RGB888Fast_NORESAMPLE_R5G6B5"},
    {kRgb16, kRGB24, kRGB565, 32, 32, 32, 32, 0, N, 1, 0, 1, 0, "RGB888Fast_NORESAMPLE_R5G6B5_Dither"},
    {kRgb16, kRGB24, kRGB565, 32, 32, 32, 32, M, N, 1, 0, 0, 0, nullptr},
    {kRgb16, kRGB24, kRGB565, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "RGB888Fast_R5G6B5"},
    {kRgb16, kRGB24, kRGB565, 32, 32, 64, 64, S, N, 3, 0, 0, 0, "RGB888Fast_R5G6B5_Resample_4x4"},
    {kRgb16, kRGB24, kRGB565, 32, 32, 64, 64, S, N, 1, 0, 0, 0, "RGB888Fast_R5G6B5_Resample"},
    {kRgb16, kRGB24, kRGB565, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB888Fast_R5G6B5_Resample_BILINEAR_2x2"},
    {kRgb16, kRGB24, kRGB565, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, "RGB888Fast_R5G6B5_Resample_BILINEAR_1x1"},
    {kRgb16, kRGB24, kBGR565, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb16, kRGBOrder24, kBGR565, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "RGB888Fast_R5G6B5_Resample_4x4"},
    {kRgb16, kRGBOrder24, kBGR565, 32, 32, 64, 64, 0, B, 2, 0, 0, 0, "RGB888Fast_R5G6B5_Resample_BILINEAR_2x2"},
    {kRgb16, kRGBOrder24, kBGR565, 32, 32, 32, 32, 0, N, 3, 0, 0, 0, nullptr},
    {kRgb16, kRGBOrder24, kRGB565, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "BGR888Fast_R5G6B5_Resample_4x4"},
    {kRgb16, kRGBOrder24, kRGB565, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    // Neither side 16 bits.
    {kRgb16, kI420, kRGB32, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},

    // Planar YUV to planar YUV.
    {kPlanar, kI420, kI422, 32, 32, 32, 32, S | M, N, 1, 0, 0, 0, "I420_To_I422_Fast_NORESAMPLE_90"},
    {kPlanar, kI420, kI440, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kPlanar, kI420, kI422, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "I420_To_I422_Fast_90"},
    {kPlanar, kI420, kI440, 32, 32, 64, 64, S | M | F, N, 1, 0, 0, 0, "I420_To_I422_Fast_90"},
    {kPlanar, kI420, kI422, 32, 32, 64, 64, M, N, 1, 0, 0, 0, nullptr},
    {kPlanar, kI420, kI422, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kPlanar, kI420, kI420, 32, 32, 32, 32, S, N, 1, 0, 0, 0, "YUV_To_YUV_NOREAMPLE_ROTATE_Fast"},
    {kPlanar, kI420, kI420, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I420_To_I420_REAMPLE_NOROTATE_Fast"},
    {kPlanar, kI420, kI420, 32, 32, 64, 64, F, N, 3, 0, 0, 0, nullptr},
    {kPlanar, kI420, kI420, 32, 32, 64, 64, 0, B, 2, 2, 0, 0, "I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast"},
    {kPlanar, kI420, kI420, 32, 32, 64, 64, 0, B, 3, 3, 0, 0, nullptr},
    {kPlanar, kI420, kI420, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, nullptr},
    {kPlanar, kI420, kI444, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
    {kPlanar, kI422, kI422, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I422H_To_I422H_REAMPLE_NOROTATE_Fast"},
    {kPlanar, kI422, kI422, 32, 32, 64, 64, 0, B, 2, 2, 0, 0, "I422H_To_I422H_REAMPLE_NOROTATE_BILINEAR_Fast"},
    {kPlanar, kI440, kI440, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I422V_To_I422V_REAMPLE_NOROTATE_Fast"},
    {kPlanar, kI440, kI440, 32, 32, 64, 64, 0, B, 2, 2, 0, 0, "I422V_To_I422V_REAMPLE_BILINEAR_NOROTATE_Fast"},
    {kPlanar, kI444, kI444, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "I444_To_I444_REAMPLE_NOROTATE_Fast"},
    {kPlanar, kI444, kI444, 32, 32, 64, 64, 0, B, 2, 2, 0, 0, nullptr},
    {kPlanar, kI444, kI444, 32, 32, 32, 32, M | F, N, 1, 0, 0, 0, "YUV_To_YUV_NOREAMPLE_ROTATE_Fast"},

    // Grey.
    {kGreyFamily, kGrey, kGrey, 32, 32, 32, 32, S | M | F, N, 3, 0, 0, 0, "Gray2Gray_C_NORESAMPLE_FAST"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, 0, B, 2, 2, 0, 0, "Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, F, B, 2, 2, 0, 0, "Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, M, B, 2, 2, 0, 0, "Gray_To_Gray_BILINEAR_Fast"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, 0, B, 3, 3, 0, 0, "Gray_To_Gray_BILINEAR_Fast"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, 0, N, 3, 0, 0, 0, "Gray2Gray_C_RESAMPLE_NOROTATE_FAST"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, S, N, 3, 0, 0, 0, "Gray_To_Gray_Nearest_Fast"},
    {kGreyFamily, kGrey, kGrey, 32, 32, 64, 64, 0, N, 1, 0, 0, 0, "Gray_To_Gray_Nearest_Fast"},
    {kGreyFamily, kI420, kGrey, 32, 32, 64, 64, 0, B, 2, 2, 0, 0, "Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST"},
    {kGreyFamily, kI420, kGrey, 32, 32, 64, 64, 0, B, 1, 0, 0, 0, nullptr},
    {kGreyFamily, kI420, kGrey, 32, 32, 64, 64, 0, N, 2, 0, 0, 0, nullptr},
    // Grey of another range: levels remapped, which only the generic converter does.
    {kGreyFamily, kGreyV, kGrey, 32, 32, 32, 32, 0, N, 1, 0, 0, 0, nullptr},
};
// clang-format on

const char* Choose(Family f, const MIntRect& band, const MPP_CONVERT_CONTEXT& ctx) {
    // These start out unset. Each chooser returns whether it found a kernel, and the id is read
    // only after a true result, so a declined job never looks up a name from an unset id.
    convert::Rgb32Dispatch r32;
    convert::Rgb16Dispatch r16;
    convert::PlanarDispatch p;
    // The three 32-bit families share one result type and one name table. The 16-bit family has
    // its own pair, and planar and grey share a third. An id has to be looked up in the table of
    // its own group, since the same number elsewhere would name another kernel.
    switch (f) {
        case kYuvRgb32:
            return convert::ChooseYuvRgb32Kernel(&band, &ctx, &r32)
                       ? convert::Rgb32KernelInfo(r32.id).name
                       : nullptr;
        case kYuyvRgb32:
            return convert::ChooseYuyvRgb32Kernel(&band, &ctx, &r32)
                       ? convert::Rgb32KernelInfo(r32.id).name
                       : nullptr;
        case kRgb32:
            return convert::ChooseRgb32Kernel(&band, &ctx, &r32)
                       ? convert::Rgb32KernelInfo(r32.id).name
                       : nullptr;
        case kRgb16:
            return convert::ChooseRgb16Kernel(&band, &ctx, &r16)
                       ? convert::Rgb16KernelInfo(r16.id).name
                       : nullptr;
        case kPlanar:
            return convert::ChoosePlanarKernel(&band, &ctx, &p)
                       ? convert::PlanarKernelInfo(p.id).name
                       : nullptr;
        // Grey is handled by the default branch, so a family added to the enum without a case here
        // would silently be put to the grey dispatcher.
        default:
            return convert::ChooseGreyKernel(&band, &ctx, &p) ? convert::PlanarKernelInfo(p.id).name
                                                              : nullptr;
    }
}

// Builds the pass of each row, asks the row's dispatcher and compares names; no pixels are
// converted. For example, I420 to RGB565 with dithering in block 3 must name
// YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither at 32 x 32 to 32 x 32, and nothing at 32 x 32 to 64 x
// 64.
TEST(PixelDispatch, RulesGiveEachJobItsKernel) {
    for (const DispatchCase& c : kCases) {
        // The requested block mode goes into the parameters here. The forced one, which belongs on
        // the finished pass, stays in the row that is handed to DispatchJobOf.
        MPP_PARAM p = Param(c.interpolation, c.orientation, c.block);
        p.dither = c.dither;
        // The pointer difference gives the row's index for the failure message. It relies on c
        // being a reference into kCases; a loop over copies would make it meaningless.
        const std::string what =
            std::to_string(&c - kCases) + ": " + (c.kernel ? c.kernel : "declined");
        const DispatchJob job = DispatchJobOf(c, p, what);
        // A job that was not made has no context worth asking about, so this stops the test. The
        // name comparison below only records a failure, and the remaining rows still run.
        ASSERT_TRUE(job.made) << what;
        // EXPECT_STREQ takes null pointers: two nulls are equal, and a null differs from any
        // string. Declined rows therefore need no branch of their own.
        EXPECT_STREQ(Choose(c.family, job.band, job.ctx), c.kernel) << what;
    }
}

// 32-bit sides with colour in the top bytes, which the dispatchers decline:
// the chain gives the forced generic converter's bytes, alpha in the low byte.
TEST(PixelDispatch, TopColourLayoutsAreTheGenericConverters) {
    // The rows put a top-colour layout on the destination alone, on both sides and on the source
    // alone.
    struct Job {
        uint32_t src, dst;
        int sw, sh, dw, dh;
        uint32_t orientation;
        int32_t interpolation, block;
    };
    const Job jobs[] = {
        {kI420, kTopRGB32, 32, 32, 32, 32, 0, N, 3},
        {kI420, kTopBGR32, 32, 32, 64, 64, 0, B, 1},
        {kGrey, kTopBGR32, 32, 32, 64, 64, S, N, 1},
        {kNV21, kTopRGB32, 32, 32, 32, 32, 0, N, 3},
        {kYUYV, kTopRGB32, 32, 32, 32, 32, 0, N, 3},
        {kRGB24, kTopRGB32, 32, 32, 32, 32, 0, N, 1},
        {kTopRGB32, kTopRGB32, 32, 32, 64, 64, 0, N, 3},
        {kTopBGR32, kRGBOrder24, 32, 32, 64, 64, 0, N, 3},
    };
    // A fixed seed repeats the same pixels on every run. The generator runs on from job to job, so
    // inserting a row changes the contents of the sources after it.
    Rng rng(7);
    for (const Job& j : jobs) {
        Image src(j.src, j.sw, j.sh);
        src.Fill(&rng);
        const MPP_PARAM p = Param(j.interpolation, j.orientation, j.block);
        // Both conversions take the same source and parameters and differ in the route alone. If a
        // dispatcher wrongly accepted one of these layouts, its kernel would put colour in the
        // wrong bytes and the images would differ.
        const Image got = Convert(j.dst, j.dw, j.dh, src, p);
        const Image want = Convert(j.dst, j.dw, j.dh, src, p, convert::kRouteGenericPlain);
        const std::string what = std::to_string(&j - jobs);
        EXPECT_TRUE(got == want) << what << ": " << got.FirstDifference(want);
        // A top digit of 3 in the id marks a layout with alpha. The opaque check applies where the
        // destination has alpha and the source has none: kTopRGB32 to kTopRGB32 is skipped,
        // because its random source brings alpha values of its own, and kRGBOrder24 has no alpha
        // to look at.
        if ((j.dst >> 28) != 3 || (j.src >> 28) == 3) continue;
        size_t opaque = 0;
        // Alpha is byte 0 of each four in these layouts, so the loop looks at every fourth byte.
        // It walks the whole plane and expects 255 at each stop, one per pixel: 1024 for a 32 x 32
        // image.
        for (size_t i = 0; i < got.plane(0).size(); i += 4) opaque += got.plane(0)[i] == 255;
        EXPECT_EQ(opaque, got.plane(0).size() / 4) << what;
    }
}

// Block members only on bands whose edges lie on their block: the same job
// on an odd band takes the one-pixel member or is declined.
TEST(PixelDispatch, BlockMembersNeedAlignedBands) {
    MPP_PARAM p = Param(N, 0, 3);
    Handle h(Desc(kRGB565, 32, 32), Desc(kI420, 32, 32), p);
    ASSERT_EQ(h.status(), MOK);
    const MPP_CONVERT_CONTEXT& ctx = *h.get()->pass1->context;
    EXPECT_STREQ(Choose(kRgb16, {0, 0, 32, 32}, ctx), "YUV2RGBFast_NORESAMPLE_R5G6B5_4x4");
    // A right edge at 31 is no multiple of 4, so the 4 x 4 member would run past the band or leave
    // columns undone. The one-pixel member of the same conversion takes over.
    EXPECT_STREQ(Choose(kRgb16, {0, 0, 31, 32}, ctx), "YUV2RGBFast_NORESAMPLE_R5G6B5");
    Handle y(Desc(kYUYV, 32, 32), Desc(kRGB32, 32, 32), p);
    ASSERT_EQ(y.status(), MOK);
    EXPECT_STREQ(Choose(kYuyvRgb32, {0, 0, 32, 32}, *y.get()->pass1->context),
                 "RGB32toYUYV_Fast_NORESAMPLE");
    // 30 columns still divide into the pixel pairs of YUYV but not into blocks of 4, as 7 x 4 =
    // 28. This dispatcher has no smaller member for the job and declines.
    EXPECT_STREQ(Choose(kYuyvRgb32, {0, 0, 30, 32}, *y.get()->pass1->context), nullptr);
}

// The dithered 24-bit member: a red of 8k + 4 alternates k, k + 1 along the
// band and on across the row's end (an odd width), green 4k + 2 likewise;
// white keeps 31, 63, 31; without dithering every pixel is k.
TEST(PixelDither, CarriesAlternateHalfwayValues) {
    // With 33 pixels to a row, pixel 0 of the next row has an odd index. An even width would give
    // each row the same pattern and hide whether the carry goes on or starts afresh.
    const int w = 33, h = 4;
    for (int32_t dither : {1, 0}) {
        Image src(kRGB24, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Rows are addressed through the pitch in bytes and pixels by 3 bytes, because a
                // row may be longer than 3 x 33 = 99 bytes.
                uint8_t* p = src.plane(0).data() + size_t(y) * src.pitches()[0] + 3 * x;
                const bool white = y == 3;
                // The mid-tones leave exactly half a level over: 44 = 5 x 8 + 4, 130 = 32 x 4 + 2
                // and 100 = 12 x 8 + 4. Two pixels in a row thus add up to one whole extra level
                // in each channel.
                p[0] = white ? 255 : 44;   // B = 8 x 5 + 4
                p[1] = white ? 255 : 130;  // G = 4 x 32 + 2
                p[2] = white ? 255 : 100;  // R = 8 x 12 + 4
            }
        MPP_PARAM p = Param(N, 0, 1);
        p.dither = dither;
        MPP_CONVERT_CONTEXT ctx;
        {
            Handle hd(Desc(kRGB565, w, h), Desc(kRGB24, w, h), p);
            ASSERT_EQ(hd.status(), MOK);
            // Copied by value because the handle ends with this scope. After that the copy serves
            // only to find the kernel's name.
            ctx = *hd.get()->pass1->context;
        }
        // Checking the name first ties the pixel values below to the member under test; another
        // kernel might give some of the same values.
        EXPECT_STREQ(Choose(kRgb16, {0, 0, w, h}, ctx), dither
                                                            ? "RGB888Fast_NORESAMPLE_R5G6B5_Dither"
                                                            : "RGB888Fast_NORESAMPLE_R5G6B5");
        // One band over the whole image, as a single kernel call.
        const MIntRect rect = {0, 0, w, h};
        // The rectangle covers the whole image, which fits the index below: it counts pixels
        // across all rows, as one uninterrupted run.
        Image out = Convert(kRGB565, w, h, src, p, convert::kRouteChain, &rect);
        // Puts a 16-bit pixel together from its two bytes, low byte first, so the result depends
        // neither on the byte order of the machine nor on the alignment of the row.
        const auto word = [&](int x, int y) {
            const uint8_t* q = out.plane(0).data() + size_t(y) * out.pitches()[0] + 2 * x;
            return uint32_t(q[0] | q[1] << 8);
        };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < w; ++x) {
                const int i = y * w + x;
                const uint32_t v = word(x, y);
                // With dithering, red starts as 100 >> 3 = 12 and carries 4; the next pixel is 104
                // >> 3 = 13 and carries nothing. Even indexes therefore hold k and odd ones k + 1,
                // as words 0x6405 and 0x6C26. Without dithering up stays 0.
                const int up = dither ? (i & 1) : 0;
                // Dithered output is compared pixel by pixel in the first row only; the start of
                // the second row has a check of its own below. Undithered output is compared in
                // all three mid-tone rows.
                if (y == 0 || !dither) {
                    EXPECT_EQ(v >> 11, uint32_t(12 + up)) << x << "," << y;
                    EXPECT_EQ((v >> 5) & 63, uint32_t(32 + up)) << x << "," << y;
                    EXPECT_EQ(v & 31, uint32_t(5 + up)) << x << "," << y;
                }
            }
        // A carry on top of 255 must not spill over: 255 + 4 = 259, and 259 >> 3 = 32 no longer
        // fits in five bits. The level has to stay at 31, or at 63 for green, for the word to
        // remain 0xFFFF.
        for (int x = 0; x < w; ++x) EXPECT_EQ(word(x, 3), 0xFFFFu) << x;
        // Pixel 0 of the second row has index 33, which is odd, so red is 13. A carry cleared at
        // each row would give 12.
        if (dither) EXPECT_EQ(word(0, 1) >> 11, 13u);  // the carry crosses the row's end
    }
}

// Dithered YUV to RGB565 over flat bands, the quad members included: each
// channel's mean level lies within half a level of the exact value (the
// channel of the undithered 32-bit conversion over 8 or 4); without dithering
// the levels are the truncated ones.
TEST(PixelDither, FlatBandsKeepTheirMean) {
    struct Case {
        uint32_t src;
        uint32_t orientation;
        int32_t block;
        const char* kernel;
    };
    const Case cases[] = {
        {kI420, 0, 3, "YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither"},
        {kI420, 0, 1, "YUV2RGBFast_NORESAMPLE_R5G6B5"},
        {kNV21, 0, 2, "NV21_To_RGB565_NoResample_2x2_Dither"},
        {kNV21, S | F, 2, "NV21_To_RGB565_NoResample_2x2_R270_Dither"},
    };
    // Both sides are multiples of 4, so the whole image can be covered by the 4 x 4 and 2 x 2
    // members.
    const int w = 32, h = 32;
    for (const Case& c : cases)
        for (uint8_t level : {uint8_t(60), uint8_t(100), uint8_t(170)}) {
            Image src(c.src, w, h);
            src.Set(level);
            MPP_PARAM p = Param(N, c.orientation, c.block);
            p.dither = 1;
            Handle hd(Desc(kRGB565, w, h), Desc(c.src, w, h), p);
            ASSERT_EQ(hd.status(), MOK);
            MPP_PASS* pass = hd.get()->pass1;
            // Puts back the mode of the row, which the builder may have lowered for a dithered
            // pass. It has to come before Choose and MPProcess, so that the kernel named is also
            // the one the conversion is asked for.
            pass->context->blockMode = c.block;
            const MIntRect kband = {0, 0, w, h};
            EXPECT_STREQ(Choose(kRgb16, kband, *pass->context), c.kernel);
            Image out(kRGB565, w, h);
            // Clearing the output first makes skipped pixels show: they would count as level 0 and
            // pull the means down.
            out.Set(0);
            const MIntRect rect = {0, 0, w, h};
            ASSERT_EQ(MPProcess(hd.get(), out.planes(), &rect, out.pitches(), src.planes(),
                                src.pitches()),
                      MOK);
            // This conversion uses the same orientation, in block 1 and with 8 bits per channel.
            // The source is flat, so its first pixel stands for the whole image.
            Image exact = Convert(kRGB32, w, h, src, Param(N, c.orientation, 1));
            const uint8_t* e = exact.plane(0).data();
            // The division is done in floating point to keep the fraction that dithering has to
            // reproduce: a byte of 100 is 12.5 levels of red or blue and 25 levels of green.
            const double want[3] = {e[2] / 8.0, e[1] / 4.0, e[0] / 8.0};  // R, G, B levels
            double sum[3] = {0, 0, 0};
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* q = out.plane(0).data() + size_t(y) * out.pitches()[0] + 2 * x;
                    // The word splits as 5, 6 and 5 bits from the top: red is v >> 11, green the
                    // next six bits and blue the low five. The sums use the same R, G, B order as
                    // want, since both are indexed by k.
                    const uint32_t v = uint32_t(q[0] | q[1] << 8);
                    sum[0] += v >> 11;
                    sum[1] += (v >> 5) & 63;
                    sum[2] += v & 31;
                }
            // The sums cover 32 x 32 = 1024 pixels. Plain truncation can miss this bound: a red of
            // 103 is 12.875 levels, and a mean of 12 would be 0.875 away. With a remainder of 4 or
            // less it would still pass, so not every level and channel can show a lost carry.
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(sum[k] / (w * h), want[k], 0.5)
                    << c.kernel << " level " << int(level) << " channel " << k;
        }
}

}  // namespace
}  // namespace lupex::test
