// Super clarity and the integer-factor stage: roads by scale, composition of
// the stages, bad input against the handle, and thread splits that give the
// bytes of a one-thread run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/thread_split.h"
#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::test::OwnedImage;

// Starts from the defaults that OSC_GetDefaultParam writes for argument 2 and overrides only the
// path, so a test that needs another gain or chroma setting changes the returned copy itself.
OSC_PARAM Params(int32_t path = 2) {
    OSC_PARAM p{};
    OSC_GetDefaultParam(2, &p);
    p.path = path;
    return p;
}

// A smooth picture with some edges, so that the trained path has work.
void Scene(OwnedImage& img, uint64_t seed) {
    // The seed alone decides the noise, so a scene can be rebuilt exactly from the same seed and
    // dimensions.
    lupex::test::Rng rng(seed);
    const OSVLOFFSCREEN& d = img.d;
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            // The ramp gives 60 to 149, the bright cells below lift it to at most 239, and the
            // noise adds 0 to 8. The peak is therefore 247 and the cast to uint8_t cannot wrap.
            int v = 60 + (x * 3 + y * 2) % 90;
            // Cells are 9 pixels wide and 7 high, and one in three along each row of cells is
            // brightened, which gives steps of about 90 in both directions. For example x=18, y=7
            // gives 2 + 1 = 3 and is bright, while x=9, y=0 gives 1 and is not.
            if (((x / 9) + (y / 7)) % 3 == 0) v += 90;
            img.Y(x, y) = uint8_t(v + int(rng.Below(9)));
        }
    // The fill goes by each buffer's own size, so the same loop serves semi-planar and planar
    // formats.
    for (int p = 1; p < 3; ++p) rng.Fill(img.planes[p].data(), img.planes[p].size());
}

// Runs one image through a handle made just for it, so no state carries over between calls. A
// failed init returns its status at once with dst untouched. After a successful init the handle is
// released whatever the processing call answers, and that call's status is what the caller sees.
MStatus Enlarge(uint32_t format, int sw, int sh, int dw, int dh, const OSC_PARAM& p,
                OwnedImage& src, OwnedImage& dst) {
    OSC_HANDLE* h = nullptr;
    MStatus st = OSC_InitSuperClarity(nullptr, &h, format, sw, sh, dw, dh);
    if (st) return st;
    st = OSC_SuperClarity(h, &src.d, &dst.d, &p);
    OSC_UninitSuperClarity(nullptr, &h);
    // Release takes the address of the handle and must clear it, so a caller cannot go on using a
    // stale pointer. EXPECT rather than ASSERT is needed here, because a fatal assertion cannot be
    // used in a function that returns a value.
    EXPECT_EQ(h, nullptr);
    return st;
}

class ExactDouble : public ::testing::TestWithParam<uint32_t> {};

// The grid keeps every source pixel exactly; chroma doubling keeps every
// source sample at the even positions.
TEST_P(ExactDouble, KeepsTheSourceSamplesOnTheGrid) {
    const uint32_t f = GetParam();
    OwnedImage src(f, 320, 240), dst(f, 640, 480);
    Scene(src, 1);
    ASSERT_EQ(Enlarge(f, 320, 240, 640, 480, Params(), src, dst), MOK);
    // Source pixel (5, 3) must reappear unchanged at (10, 6). The pixels between the grid points
    // are interpolated and are not checked here.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) ASSERT_EQ(dst.Y(2 * x, 2 * y), src.Y(x, y)) << x << "," << y;
    // This shortcut holds only for the formats instantiated below: whatever is not I420 or I422
    // among them keeps its chroma interleaved in plane 1. Adding a packed format to the list would
    // break it.
    const bool semi = f != OSVL_PAF_I420 && f != OSVL_PAF_I422;
    // The 4:2:0 formats have half as many chroma rows as luma rows, 120 of 240, while the 4:2:2
    // formats keep all 240. The chroma width is 160 samples in both cases.
    const int rows = (f == OSVL_PAF_I420 || f == OSVL_PAF_NV12 || f == OSVL_PAF_NV21) ? 120 : 240;
    for (int p = 1; p <= (semi ? 1 : 2); ++p)
        for (int y = 0; y < rows; ++y)
            for (int j = 0; j < 160; ++j)
                for (int c = 0; c < (semi ? 2 : 1); ++c) {
                    const int ch = semi ? 2 : 1;
                    // Sample j moves to position 2j and an interleaved pair moves as a unit. With
                    // two channels, j=3 and c=1 reads source byte 7 and expects it at byte 13;
                    // with one channel, byte 3 goes to byte 6.
                    ASSERT_EQ(dst.d.plane[p][size_t(2 * y) * dst.d.pitch[p] + 2 * j * ch + c],
                              src.d.plane[p][size_t(y) * src.d.pitch[p] + j * ch + c]);
                }
}

INSTANTIATE_TEST_SUITE_P(Formats, ExactDouble,
                         ::testing::Values(OSVL_PAF_NV21, OSVL_PAF_NV12, OSVL_PAF_I420,
                                           OSVL_PAF_I422, OSVL_PAF_NV16),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, and names must be unique within the suite. The
                             // decimal format code meets both rules.
                             return "x" + std::to_string(i.param);
                         });

// A scale of 2.5 runs factor 3 and a bilinear reduction of the luma; chroma
// is resized straight from the source. Rebuilt from the stages alone.
TEST(SuperClarity, FitIsTheComposedStages) {
    const uint32_t f = OSVL_PAF_NV21;
    OwnedImage src(f, 320, 240), dst(f, 800, 600), mid(f, 960, 720);
    Scene(src, 2);
    const OSC_PARAM p = Params();
    ASSERT_EQ(Enlarge(f, 320, 240, 800, 600, p, src, dst), MOK);

    // The integer stage runs on its own handle at 3 x 320 by 3 x 240, and its luma then becomes
    // the input of the reduction to 800 x 600.
    OSC_NX* nx = nullptr;
    ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, f, 320, 240, 960, 720), MOK);
    ASSERT_EQ(OSC_SuperClarity_nX(nx, &src.d, &mid.d, &p), MOK);  // luma only: no owner
    OSC_UninitSuperClarity_nX(nullptr, &nx);
    EXPECT_EQ(nx, nullptr);
    OwnedImage expect(f, 800, 600);
    BL_RESIZE_TABLE* t = nullptr;
    ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, 960, 720, 1, 800, 600, &t), MOK);
    ASSERT_EQ(ImageResize_BL(mid.d.plane[0], 960, 720, mid.d.pitch[0], 1, expect.d.plane[0], 800,
                             600, 0, 600, expect.d.pitch[0], &t),
              MOK);
    // The interleaved chroma is resized as a 160 x 120 image of two channels, so the two
    // components are never mixed. It reads from src, not mid, because the integer stage above
    // produced luma only.
    ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, 160, 120, 2, 400, 300, &t), MOK);
    ASSERT_EQ(ImageResize_BL(src.d.plane[1], 160, 120, src.d.pitch[1], 2, expect.d.plane[1], 400,
                             300, 0, 300, expect.d.pitch[1], &t),
              MOK);
    MMemFree(nullptr, t);
    EXPECT_EQ(dst.Luma(), expect.Luma());
    // Only the 800 meaningful bytes of each chroma row, 400 pairs of two, are compared. Row
    // padding may differ between the two images without failing the test.
    for (int y = 0; y < 300; ++y)
        ASSERT_EQ(std::memcmp(dst.d.plane[1] + size_t(y) * dst.d.pitch[1],
                              expect.d.plane[1] + size_t(y) * expect.d.pitch[1], 800),
                  0);
}

// Scales: 4.0 (factor 3 then an enlarging fit), 2.0 x 1.9 (factor 2 and a fit),
// a reduction by two (the non-centred bilinear mapping samples every second pixel).
TEST(SuperClarity, RoadsByScale) {
    const uint32_t f = OSVL_PAF_NV12;
    {
        OwnedImage src(f, 64, 48), dst(f, 256, 192);
        Scene(src, 3);
        ASSERT_EQ(Enlarge(f, 64, 48, 256, 192, Params(), src, dst), MOK);
    }
    {
        OwnedImage src(f, 100, 100), dst(f, 200, 190);
        Scene(src, 4);
        ASSERT_EQ(Enlarge(f, 100, 100, 200, 190, Params(), src, dst), MOK);
        // The origin is the one pixel sure to survive here: the doubling keeps source (0, 0) on
        // its grid, and the non-centred fit maps output (0, 0) to exactly that point with no
        // fraction.
        EXPECT_EQ(dst.Y(0, 0), src.Y(0, 0));
    }
    {
        OwnedImage src(f, 640, 480), dst(f, 320, 240);
        Scene(src, 5);
        ASSERT_EQ(Enlarge(f, 640, 480, 320, 240, Params(), src, dst), MOK);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) ASSERT_EQ(dst.Y(x, y), src.Y(2 * x, 2 * y));
    }
}

TEST(SuperClarity, EqualSizesCopyAndLeaveChromaWhenAskedTo) {
    const uint32_t f = OSVL_PAF_I420;
    // The destination is prefilled with 0x5A, so a chroma plane that was never written can be told
    // from one that was. The whole buffer is compared afterwards, padding included.
    OwnedImage src(f, 64, 32), dst(f, 64, 32, 8, 0x5A);
    Scene(src, 6);
    OSC_PARAM p = Params();
    p.processChroma = 0;
    ASSERT_EQ(Enlarge(f, 64, 32, 64, 32, p, src, dst), MOK);
    EXPECT_EQ(dst.Luma(), src.Luma());
    EXPECT_EQ(dst.planes[1], std::vector<uint8_t>(dst.planes[1].size(), 0x5A));
    p.processChroma = 1;
    ASSERT_EQ(Enlarge(f, 64, 32, 64, 32, p, src, dst), MOK);
    // 32 bytes are the width of an I420 chroma plane for 64 luma pixels, so this looks at the
    // first row of the last plane only.
    EXPECT_EQ(std::memcmp(dst.d.plane[2], src.d.plane[2], 32), 0);
}

TEST(SuperClarity, DefaultsAndRefusals) {
    OSC_PARAM p{};
    // The value 9 marks fields that a refused call must leave alone. The refusal is not a complete
    // no-op, though: path and reserved2 are still set, as the checks below require.
    p.level = 9.0f;
    p.edgeGain = 9.0f;
    EXPECT_EQ(OSC_GetDefaultParam(7, &p), MERR_INVALID_PARAM);
    EXPECT_EQ(p.level, 9.0f);
    EXPECT_EQ(p.edgeGain, 9.0f);
    EXPECT_EQ(p.path, 2);
    EXPECT_EQ(p.reserved2, 8);
    EXPECT_EQ(OSC_GetDefaultParam(2, nullptr), MERR_INVALID_PARAM);
    ASSERT_EQ(OSC_GetDefaultParam(4, &p), MOK);
    EXPECT_EQ(p.level, 1.0f);

    OSC_HANDLE* h = nullptr;
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, nullptr, OSVL_PAF_NV21, 320, 240, 640, 480),
              MERR_INVALID_PARAM);
    // The next four calls each spoil one argument of an otherwise valid 320 x 240 to 640 x 480
    // request: an odd source width, an odd target height, a packed format and a zero width. YUYV
    // is refused by this handle even though the integer stage accepts it on its own.
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, 321, 240, 640, 480),
              MERR_UNSUPPORTED);
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, 320, 240, 640, 481),
              MERR_UNSUPPORTED);
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_YUYV, 320, 240, 640, 480),
              MERR_UNSUPPORTED);
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, 0, 240, 640, 480), MERR_UNSUPPORTED);
    EXPECT_EQ(h, nullptr);
    OSC_NX* nx = nullptr;
    // A factor of 4 is a whole number but still refused by the integer stage. The fitted handle
    // reaches 4.0 by running factor 3 and then a bilinear enlargement.
    EXPECT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_NV21, 320, 240, 1280, 960),
              MERR_UNSUPPORTED);
    EXPECT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_NV21, 320, 240, 641, 480),
              MERR_UNSUPPORTED);
    EXPECT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, 0x105, 320, 240, 640, 480), MERR_UNSUPPORTED);
    EXPECT_EQ(nx, nullptr);
    // Sizes beyond what the bilinear tables can index are refused, leaving nothing.
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &h, OSVL_PAF_NV21, 40000, 2, 70000, 4),
              MERR_INVALID_PARAM);
    EXPECT_EQ(h, nullptr);
    // Release has to accept a null address as well as the address of a null handle, so cleanup
    // code needs no checks after a failed init.
    OSC_UninitSuperClarity(nullptr, nullptr);
    OSC_UninitSuperClarity(nullptr, &h);
}

// Images that do not match the handle, missing planes and short pitches are
// refused before anything is read or written.
// A context whose n-fold width only matches after a 32-bit wrap is refused.
TEST(SuperClarity, TrainedDriversRefuseContextsThatMatchOnlyAfterAWrap) {
    std::vector<uint8_t> dst(64, 0xAB), bits(64, 0xFF);
    OSR_CONTEXT c{};
    c.srcWidth = 0x55555556;
    c.srcHeight = 4;
    c.dstWidth = 2;  // 3 x 0x55555556 wraps to 2
    // The height really is 3 x 4, which leaves the width as the only dimension that does not
    // match.
    c.dstHeight = 12;
    c.dstPitch = 64;
    c.dst = dst.data();
    // Every bit is set, marking all pixels as edges. An untouched output therefore cannot be
    // explained by there being nothing to refine.
    c.edgeBitmap = bits.data();
    c.table = sr_param_data_3x_13;
    c.edgePitch = 0x55555556;
    c.factor = 3;
    c.format = OSVL_PAF_NV12;
    OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(&c, 0, 12);
    for (uint8_t v : dst) ASSERT_EQ(v, 0xAB);
}

TEST(SuperClarity, RefusesImagesThatDoNotMatchTheHandle) {
    const uint32_t f = OSVL_PAF_NV21;
    OSC_HANDLE* h = nullptr;
    ASSERT_EQ(OSC_InitSuperClarity(nullptr, &h, f, 64, 48, 128, 96), MOK);
    const OSC_PARAM p = Params();
    // Each image is valid in itself and differs from what the handle expects in one respect. The
    // I420 image has the right size, so only its format is wrong and it gets MERR_UNSUPPORTED,
    // while wrong sizes get MERR_INVALID_PARAM.
    OwnedImage src(f, 64, 48), dst(f, 128, 96), big(f, 128, 96), wrong(OSVL_PAF_I420, 64, 48);
    EXPECT_EQ(OSC_SuperClarity(h, &big.d, &dst.d, &p), MERR_INVALID_PARAM);
    EXPECT_EQ(OSC_SuperClarity(h, &src.d, &src.d, &p), MERR_INVALID_PARAM);
    EXPECT_EQ(OSC_SuperClarity(h, &wrong.d, &dst.d, &p), MERR_UNSUPPORTED);
    EXPECT_EQ(OSC_SuperClarity(h, &src.d, &dst.d, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OSC_SuperClarity(nullptr, &src.d, &dst.d, &p), MERR_INVALID_PARAM);
    // Copying the descriptor copies pointers and pitches, not pixels. Spoiling a field in the copy
    // leaves dst usable for the later calls, and the same holds for the src copies below.
    OSVLOFFSCREEN noChroma = dst.d;
    noChroma.plane[1] = nullptr;
    EXPECT_EQ(OSC_SuperClarity(h, &src.d, &noChroma, &p), MERR_INVALID_PARAM);
    OSVLOFFSCREEN shortPitch = src.d;
    // A pitch of 32 bytes is less than the 64 luma bytes in a row, so rows would overlap.
    shortPitch.pitch[0] = 32;
    EXPECT_EQ(OSC_SuperClarity(h, &shortPitch, &dst.d, &p), MERR_INVALID_PARAM);
    OSVLOFFSCREEN noLuma = src.d;
    noLuma.plane[0] = nullptr;
    EXPECT_EQ(OSC_SuperClarity(h, &noLuma, &dst.d, &p), MERR_INVALID_PARAM);
    // The same handle must still work after all the refusals, which shows that a rejected call
    // leaves no damage behind in it.
    EXPECT_EQ(OSC_SuperClarity(h, &src.d, &dst.d, &p), MOK);
    OSC_UninitSuperClarity(nullptr, &h);

    OSC_NX* nx = nullptr;
    ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, f, 64, 48, 192, 144), MOK);
    OwnedImage small(f, 128, 96);
    EXPECT_EQ(OSC_SuperClarity_nX(nx, &src.d, &small.d, &p), MERR_INVALID_PARAM);
    EXPECT_EQ(OSC_SuperClarity_nX(nx, nullptr, &small.d, &p), MERR_INVALID_PARAM);
    OSC_UninitSuperClarity_nX(nullptr, &nx);
    EXPECT_EQ(OSR_VideoLumUpscaler(nullptr, &p), MERR_INVALID_PARAM);
}

// Packed YUYV through the integer-factor stage alone: luma on the grid, the
// source chroma on the even pairs, both paths; factor 3 and UYVY are refused.
TEST(SuperClarityNx, PackedFormats) {
    const int sw = 64, sh = 32;
    OwnedImage src(OSVL_PAF_YUYV, sw, sh), dst(OSVL_PAF_YUYV, 2 * sw, 2 * sh);
    lupex::test::Rng rng(12);
    rng.Fill(src.planes[0].data(), src.planes[0].size());
    OSC_NX* nx = nullptr;
    ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_YUYV, sw, sh, 2 * sw, 2 * sh), MOK);
    BL_RESIZE_TABLE* t1 = nullptr;
    BL_RESIZE_TABLE* t2 = nullptr;
    // A non-null slot address is what turns chroma processing on, even while the slot itself holds
    // null. The handle keeps these addresses, so t1 and t2 must outlive every run that uses them.
    nx->chromaTable1 = &t1;  // an owner's slots: chroma is processed
    nx->chromaTable2 = &t2;
    for (int path : {2, 3}) {
        OSC_PARAM p = Params(path);
        p.edgeGain = 0.0f;
        ASSERT_EQ(OSC_SuperClarity_nX(nx, &src.d, &dst.d, &p), MOK) << path;
        // YUYV stores two bytes per pixel with luma first. Source pixel x sits at byte 2x and its
        // output pixel 2x at byte 4x, so x=5 compares byte 10 with byte 20.
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                ASSERT_EQ(dst.d.plane[0][size_t(2 * y) * dst.d.pitch[0] + 4 * x],
                          src.d.plane[0][size_t(y) * src.d.pitch[0] + 2 * x]);
        // One chroma pair spans two pixels, or four bytes, with its samples at offsets 1 and 3.
        // Pair j moves to pair 2j: for j=5 and c=3, source byte 23 is expected at byte 43.
        for (int y = 0; y < sh; ++y)
            for (int j = 0; j < sw / 2; ++j)
                for (int c : {1, 3})
                    ASSERT_EQ(dst.d.plane[0][size_t(2 * y) * dst.d.pitch[0] + 8 * j + c],
                              src.d.plane[0][size_t(y) * src.d.pitch[0] + 4 * j + c]);
    }
    OSC_UninitSuperClarity_nX(nullptr, &nx);
    // Init accepts a packed format at factor 3, and the refusal comes only from the processing
    // call. A caller cannot take a successful init as proof that the combination is supported.
    ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_YUYV, sw, sh, 3 * sw, 3 * sh), MOK);
    OwnedImage big(OSVL_PAF_YUYV, 3 * sw, 3 * sh);
    const OSC_PARAM p = Params();
    EXPECT_EQ(OSC_SuperClarity_nX(nx, &src.d, &big.d, &p), MERR_UNSUPPORTED);
    OSC_UninitSuperClarity_nX(nullptr, &nx);
    // Tiny packed planes take both paths without leaving their rows.
    for (auto [tw, th] : {std::pair{2, 2}, std::pair{4, 2}, std::pair{2, 6}, std::pair{12, 10}}) {
        // Zero padding makes each row end where the next begins and the last row end with the
        // buffer, so an overrun has no slack to hide in.
        OwnedImage ts(OSVL_PAF_YUYV, tw, th, 0), td(OSVL_PAF_YUYV, 2 * tw, 2 * th, 0);
        ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_YUYV, tw, th, 2 * tw, 2 * th),
                  MOK);
        nx->chromaTable1 = &t1;
        for (int path : {2, 3}) {
            const OSC_PARAM tp = Params(path);
            EXPECT_EQ(OSC_SuperClarity_nX(nx, &ts.d, &td.d, &tp), MOK) << tw << "x" << th;
        }
        OSC_UninitSuperClarity_nX(nullptr, &nx);
    }
    ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, OSVL_PAF_UYVY, sw, sh, 2 * sw, 2 * sh), MOK);
    OwnedImage usrc(OSVL_PAF_UYVY, sw, sh), udst(OSVL_PAF_UYVY, 2 * sw, 2 * sh);
    EXPECT_EQ(OSC_SuperClarity_nX(nx, &usrc.d, &udst.d, &p), MERR_UNSUPPORTED);
    OSC_UninitSuperClarity_nX(nullptr, &nx);
}

// Planes down to 2 x 2 and thin strips take every road without touching
// anything outside their planes.
TEST(SuperClarity, TinyPlanes) {
    struct Size {
        int sw, sh, dw, dh;
    };
    for (const Size s :
         {Size{2, 2, 4, 4}, Size{2, 2, 6, 6}, Size{4, 2, 8, 4}, Size{2, 8, 6, 24},
          Size{12, 6, 24, 12}, Size{14, 10, 42, 30}, Size{6, 4, 10, 8}, Size{8, 8, 4, 4}}) {
        for (uint32_t f : {OSVL_PAF_NV21, OSVL_PAF_I420}) {
            // The sizes cover factor 2, factor 3, unequal scales (6 to 10 is about 1.67, 4 to 8 is
            // 2) and a reduction. With no padding, a write past the plane leaves the allocation,
            // where a sanitizer can report it.
            OwnedImage src(f, s.sw, s.sh, 0), dst(f, s.dw, s.dh, 0);
            Scene(src, 7);
            for (int path : {2, 3})
                EXPECT_EQ(Enlarge(f, s.sw, s.sh, s.dw, s.dh, Params(path), src, dst), MOK)
                    << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
        }
    }
}

// Random geometries of every accepted format, exact planes (no padding), both
// paths: every call succeeds and the sanitizer run shows nothing outside.
TEST(SuperClarity, RandomGeometries) {
    lupex::test::Rng rng(77);
    const uint32_t formats[] = {OSVL_PAF_I420, OSVL_PAF_I422, OSVL_PAF_NV12,
                                OSVL_PAF_NV21, OSVL_PAF_NV16, OSVL_PAF_NV61};
    const int trials = lupex::test::kSanitized ? 60 : 200;
    for (int t = 0; t < trials; ++t) {
        const uint32_t f = formats[rng.Below(6)];
        // Sizes are forced even because the handle refuses odd ones. Sources run from 2 to 60 and
        // targets from 2 to 120 per side, so enlargements, reductions and mixtures of both all
        // come up.
        const int sw = 2 + 2 * int(rng.Below(30)), sh = 2 + 2 * int(rng.Below(30));
        const int dw = 2 + 2 * int(rng.Below(60)), dh = 2 + 2 * int(rng.Below(60));
        OwnedImage src(f, sw, sh, 0), dst(f, dw, dh, 0);
        // The pixels depend on the trial number alone, but the geometry depends on the draws of
        // all earlier trials. To replay a single failure, use the sizes and format from its
        // message.
        src.Randomize(uint64_t(t));
        for (int path : {2, 3})
            ASSERT_EQ(Enlarge(f, sw, sh, dw, dh, Params(path), src, dst), MOK)
                << std::hex << f << std::dec << " " << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

// The trained path differs from the plain cubic path (gain 0) only inside
// the blocks of source pixels flagged in the edge bitmap, and never in the
// grid pixels.
TEST(SuperClarity, RefinementTouchesOnlyFlaggedBlocks) {
    const uint32_t f = OSVL_PAF_NV21;
    for (int n : {2, 3}) {
        const int sw = 96, sh = 64;
        OwnedImage src(f, sw, sh), trained(f, n * sw, n * sh), plain(f, n * sw, n * sh);
        Scene(src, 8);
        OSC_NX* nx = nullptr;
        ASSERT_EQ(OSC_InitSuperClarity_nX(nullptr, &nx, f, sw, sh, n * sw, n * sh), MOK);
        OSC_PARAM p = Params(3);
        p.edgeGain = 0.0f;
        ASSERT_EQ(OSC_SuperClarity_nX(nx, &src.d, &plain.d, &p), MOK);
        // Only the path changes between the two runs and the gain stays 0, so any difference in
        // the luma comes from the trained refinement.
        p.path = 2;
        ASSERT_EQ(OSC_SuperClarity_nX(nx, &src.d, &trained.d, &p), MOK);
        // Bitmap rows are packed to whole bytes with a little room for the offset of 6 bits used
        // below. An edgePitch of 96, for example, gives (92 >> 3) + 2 = 13 bytes, enough for bits
        // 6 to 101.
        const int stride = ((nx->edgePitch - 4) >> 3) + 2;
        int refined = 0;
        for (int y = 0; y < n * sh; ++y)
            for (int x = 0; x < n * sw; ++x) {
                // Each source pixel owns an n x n block of output. For n=3, output x=7 belongs to
                // source column 2, whose flag is bit 8: byte 1, lowest bit.
                const int sx = x / n, sy = y / n;
                const bool flagged =
                    (nx->edgeBitmap[sy * stride + ((sx + 6) >> 3)] >> ((sx + 6) & 7)) & 1;
                const bool grid = x % n == 0 && y % n == 0;
                if (trained.Y(x, y) != plain.Y(x, y)) {
                    ++refined;
                    ASSERT_TRUE(flagged && !grid) << "n=" << n << " at " << x << "," << y;
                    // The outer two source rows at top and bottom and the first two columns are
                    // never refined, whatever the bitmap says. For a height of 64 that leaves rows
                    // 2 to 61.
                    ASSERT_TRUE(sy >= 2 && sy <= sh - 3 && sx >= 2) << x << "," << y;
                }
            }
        // Without this count the test would also pass if the trained path changed nothing at all.
        EXPECT_GT(refined, 0) << "n=" << n;
        OSC_UninitSuperClarity_nX(nullptr, &nx);
    }
}

// The luma driver's fused fill-and-refine pass gives the bytes of the stages
// one after the other on one thread: whole-image edge map and bitmap, the
// cubic fill, then the refinement of every row.
TEST(SuperClarity, FusedLumaPassEqualsTheStagesInSequence) {
    for (int n : {2, 3})
        for (int sh : {2, 4, 6, 8, 10, 12, 14, 16, 20, 30, 46, 64, 100}) {
            // 58 is not a multiple of four, so the edge pitch below rounds up to 60 and differs
            // from the image width. Code that confuses the two gives itself away.
            const int sw = 58;
            std::vector<uint8_t> src(size_t(sw) * sh);
            lupex::test::Rng rng(uint64_t(sh * 7 + n));
            // Two of every three runs of five bytes stay within 90 to 109 and the third is
            // full-range noise, so the picture holds both quiet stretches and strong edges.
            for (size_t i = 0; i < src.size(); ++i)
                src[i] = uint8_t(((i / 5) % 3) ? 90 + rng.Below(20) : rng.Next());
            const int ep = (sw + 3) & ~3;
            // Both sets of buffers start as identical zeros and are kept apart, so neither run can
            // profit from the maps or pixels of the other.
            std::vector<uint8_t> d1(size_t(n * sw) * n * sh), d2 = d1, m1(size_t(ep) * sh), m2 = m1,
                                                              b1 = m1, b2 = m1;
            auto context = [&](std::vector<uint8_t>& d, std::vector<uint8_t>& m,
                               std::vector<uint8_t>& b) {
                return lupex::upscale::LumaJob(
                    src.data(), sw, sh, sw, d.data(), n * sw, n, OSVL_PAF_NV12,
                    n == 2 ? sr_param_data : sr_param_data_3x_13, m.data(), b.data(), ep);
            };
            OSR_CONTEXT fused = context(d1, m1, b1), staged = context(d2, m2, b2);
            const OSC_PARAM p = Params();
            ASSERT_EQ(OSR_VideoLumUpscaler(&fused, &p), MOK);
            OSR_PreProcess_EdgeDetection_NoGain(&staged);
            // The bitmap is built from the edge map, so it must follow edge detection. Heights 2
            // and 4 skip both the bitmap and the refinement, and the fused driver has to agree by
            // giving the plain cubic fill.
            if (sh >= 6) OSR_PreProcess_EdgeDilation_Bit(&staged);
            if (n == 2) {
                // The fill receives only the destination, no source pointer, so the source samples
                // must already lie on its grid. Refinement follows because it corrects the filled
                // pixels, and running it first would let the fill overwrite its work.
                OSR_Bicubic_SeqBuf(staged.dst, n * sw, n * sh, n * sw);
                if (sh >= 6) OSR_VideoTrainSpatialUpScaler_MF_Bit(&staged, 0, n * sh);
            } else {
                OSR_Bicubic_SeqBuf_3x(staged.dst, n * sw, n * sh, n * sw);
                if (sh >= 6) OSR_VideoTrainSpatialUpScaler_3x_MF_Bit(&staged, 0, n * sh);
            }
            ASSERT_EQ(d1, d2) << "factor " << n << " source height " << sh;
        }
}

// Every split (chroma, edge map, bitmap, cubic fill, refinement, fit) gives
// the bytes of a run whose shares all ran on the calling thread, for every
// count of failed event and thread creations.
TEST(SuperClarity, SplitsGiveTheBytesOfOneThread) {
    struct Case {
        uint32_t f;
        int sw, sh, dw, dh;
    };
    // The cases give exact factors 2 and 3, two fits at 2.5 and, last, a doubling of 122 x 98,
    // whose dimensions are not multiples of four and so divide less evenly into shares.
    for (const Case c :
         {Case{OSVL_PAF_NV21, 160, 120, 320, 240}, Case{OSVL_PAF_NV12, 160, 120, 480, 360},
          Case{OSVL_PAF_I420, 160, 120, 400, 300}, Case{OSVL_PAF_NV16, 96, 80, 240, 200},
          Case{OSVL_PAF_NV21, 122, 98, 244, 196}}) {
        OwnedImage src(c.f, c.sw, c.sh), threaded(c.f, c.dw, c.dh), single(c.f, c.dw, c.dh);
        Scene(src, 9);
        ASSERT_EQ(Enlarge(c.f, c.sw, c.sh, c.dw, c.dh, Params(), src, threaded), MOK);
        lupex::engine::FailNextCreationsForTesting(1000);
        // The status is stored and checked only after the failure count is reset, so a failed
        // assertion cannot leave forced failures armed for later tests.
        const MStatus st = Enlarge(c.f, c.sw, c.sh, c.dw, c.dh, Params(), src, single);
        lupex::engine::FailNextCreationsForTesting(0);
        ASSERT_EQ(st, MOK);
        EXPECT_TRUE(threaded.SameBytes(single))
            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
        // With k at 1, 4 and 7, the first creations fail and later ones may succeed, which mixes
        // shares run by the caller with shares run by threads.
        for (int k = 1; k <= 7; k += 3) {
            OwnedImage partial(c.f, c.dw, c.dh);
            lupex::engine::FailNextCreationsForTesting(k);
            ASSERT_EQ(Enlarge(c.f, c.sw, c.sh, c.dw, c.dh, Params(), src, partial), MOK);
            lupex::engine::FailNextCreationsForTesting(0);
            EXPECT_TRUE(threaded.SameBytes(partial)) << k << " failed creations";
        }
    }
}

// Everything a handle takes from a pool goes back on release.
TEST(SuperClarity, ReleasesEverythingToThePool) {
    std::vector<uint8_t> block(8 << 20);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    const uint32_t f = OSVL_PAF_NV21;
    // With a 320 x 240 source these widths give an exact doubling, a 2.5 fit and an equal-size
    // copy, so handles with different needs share one pool in turn.
    for (int dw : {640, 800, 320}) {
        OSC_HANDLE* h = nullptr;
        ASSERT_EQ(OSC_InitSuperClarity(pool, &h, f, 320, 240, dw, dw * 3 / 4), MOK);
        OwnedImage src(f, 320, 240), dst(f, dw, dw * 3 / 4);
        Scene(src, 10);
        const OSC_PARAM p = Params();
        EXPECT_EQ(OSC_SuperClarity(h, &src.d, &dst.d, &p), MOK);
        OSC_UninitSuperClarity(pool, &h);
    }
    // Asking for all but 128 bytes of the 8 MiB succeeds only if every block came back and the
    // free space is one piece again. A small leak would be enough to make it fail.
    void* all = MMemAlloc(pool, int32_t(block.size()) - 128);
    EXPECT_NE(all, nullptr);
    MMemFree(pool, all);
    // A pool too small for the handle answers 4 and keeps nothing.
    std::vector<uint8_t> tiny(64 << 10);
    // The pool has 65536 bytes, while a full factor 3 luma plane for this fit would be 960 x 720 =
    // 691200.
    MMemHandle small = MMemMgrCreate(tiny.data(), int32_t(tiny.size()));
    OSC_HANDLE* h = nullptr;
    EXPECT_EQ(OSC_InitSuperClarity(small, &h, f, 320, 240, 800, 600), MERR_NO_MEMORY);
    EXPECT_EQ(h, nullptr);
    // The failed init must also return whatever it had obtained before running out, which the same
    // nearly full allocation shows.
    void* again = MMemAlloc(small, int32_t(tiny.size()) - 128);
    EXPECT_NE(again, nullptr);
}

}  // namespace
