// The colour converter: engine choice, the post-processor it asks the cache
// for, band conversion on both engines (which must agree where both can
// convert), setters, the format utilities and bad input. Post-processor
// creation is observed through the --wrap counter.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/test_util.h"
#include "imaging/cc_converter.h"
#include "imaging/imaging_test_util.h"
#include "imaging/lines/cc_process_at.h"
#include "imaging/mpp_counter.h"
#include "imaging/pp_wrapper.h"

namespace {

using lupex::test::Rng;
using lupex::test::imaging::Manager;
using lupex::test::imaging::Mpp;

// The size record the codec objects pass: one post-processor for any band.
constexpr MIntRect kAnySize = {0, 0, 25600, 25600};

// Owns one converter for the length of a scope. The constructor takes the source format before the
// destination, while MCC_Init takes the destination first, so the two are swapped in the call. A
// refused pair leaves mcc null, and callers must test for that.
struct Mcc {
    Mcc(OMCM_CMgr* manager, uint32_t s, uint32_t d, int argb = 0, int patch = 0, uint32_t space = 0,
        uint32_t alpha = 255) {
        // The options are a local of the constructor and are gone once it returns; fields other
        // than alpha are zero.
        MCC_OPTIONS options{};
        options.alpha = alpha;
        mcc = MCC_Init(manager, &options, &kAnySize, &d, &kAnySize, &s, patch, space, argb);
    }
    // Also runs for a refused converter, since MCC_Release accepts null.
    ~Mcc() { MCC_Release(mcc); }
    Mcc(const Mcc&) = delete;
    Mcc& operator=(const Mcc&) = delete;
    MCC* mcc = nullptr;
};

// None stands for a pair that MCC_Init refused.
enum class Engine { None, Line, PostProcessor };

// A line-converter MCC answers 3 to MCC_Align, a post-processor one maps
// the rectangle.
Engine EngineOf(MCC* mcc) {
    if (!mcc) return Engine::None;
    MIntRect src = {0, 0, 8, 8}, dst = {};
    const MStatus status = MCC_Align(mcc, &src, &dst);
    if (status == MERR_UNSUPPORTED) return Engine::Line;
    // A status other than MOK or MERR_UNSUPPORTED fails the test but is still classed as the
    // post-processor, because this function has to return something.
    EXPECT_EQ(status, MOK);
    return Engine::PostProcessor;
}

TEST(ColourConverterChoice, EngineByPair) {
    struct Case {
        uint32_t s, d;
        int argb;
        Engine want;
    };
    // The argb flag moves some pairs only: 1 to 36 goes from the line converter to the
    // post-processor when it is set, while 25 to 36 and 29 to 37 stay on the line converter. Equal
    // formats are no rule either, as 29 to 29 is a line pair and 1 to 1 is not.
    const Case cases[] = {
        {15, 15, 0, Engine::PostProcessor},
        {29, 29, 0, Engine::Line},
        {1, 1, 0, Engine::PostProcessor},
        {1, 5, 0, Engine::Line},
        {17, 5, 0, Engine::PostProcessor},
        {1, 36, 1, Engine::PostProcessor},
        {25, 36, 1, Engine::Line},
        {29, 37, 1, Engine::Line},
        {1, 36, 0, Engine::Line},
        {15, 37, 1, Engine::PostProcessor},
        {15, 2, 0, Engine::PostProcessor},
        {2, 15, 0, Engine::PostProcessor},
        {1, 30, 0, Engine::None},
        {5, 5, 0, Engine::PostProcessor},
        {MD_COLOR_NV21, MD_OLD_COLOR_I420, 0, Engine::PostProcessor},
    };
    Manager mgr;
    for (const Case& c : cases) {
        Mcc m(mgr.get(), c.s, c.d, c.argb);
        EXPECT_EQ(EngineOf(m.mcc), c.want) << c.s << "->" << c.d << " argb " << c.argb;
    }
}

TEST(ColourConverterChoice, PostProcessorRequest) {
    Manager mgr;
    // The counter is shared by the whole process, so it is cleared before the indices below can
    // start at 0.
    Mpp().Reset();
    {
        // The patch flag is 1 here, and the colour space passed with it is expected in the source
        // id.
        Mcc m(mgr.get(), MD_OLD_COLOR_I420, MD_COLOR_NV21, 0, 1, MD_COLOR_SPACE_BT709_FULL, 77);
        ASSERT_NE(m.mcc, nullptr);
        ASSERT_EQ(Mpp().sources.size(), 1u);
        // Only the planar YUV side takes the colour space.
        EXPECT_EQ(Mpp().sources[0].colorId, MD_COLOR_I420 | MD_COLOR_SPACE_BT709_FULL);
        EXPECT_EQ(Mpp().destinations[0].colorId, MD_COLOR_NV21);
        EXPECT_EQ(Mpp().sources[0].width, 25600);
        EXPECT_EQ(Mpp().destinations[0].height, 25600);
        EXPECT_EQ(Mpp().params[0].interpolation, MPP_INTERP_NEAREST);
        EXPECT_EQ(Mpp().params[0].mode, MPP_MODE_SPLIT);
    }
    {
        // With patch 0 and no colour space the same source is requested as full-range I420. The
        // request differs from the first one, so a second creation is recorded.
        Mcc unpatched(mgr.get(), MD_OLD_COLOR_I420, MD_OLD_COLOR_RGB24);
        ASSERT_EQ(Mpp().sources.size(), 2u);
        EXPECT_EQ(Mpp().sources[1].colorId, MD_COLOR_I420_FULL);
    }
    // Makes the next creation fail. It takes effect only if a creation happens, so the pair below
    // must be one that this manager has not been asked for yet.
    Mpp().failNext = MERR_UNSUPPORTED;
    Mcc refused(mgr.get(), 15, 6);  // a request the cache does not hold
    EXPECT_EQ(refused.mcc, nullptr);
    // 15 to 2 is a pair the post-processor accepts, so each null result below comes from the one
    // bad argument in its call.
    uint32_t s = 15, d = 2;
    EXPECT_EQ(MCC_Init(nullptr, nullptr, &kAnySize, &d, &kAnySize, &s, 0, 0, 0), nullptr);
    EXPECT_EQ(MCC_Init(mgr.get(), nullptr, nullptr, &d, &kAnySize, &s, 0, 0, 0), nullptr);
    // A width of 40000 is refused, whereas the 25600 of kAnySize was accepted above.
    const MIntRect tooBig = {0, 0, 40000, 10};
    EXPECT_EQ(MCC_Init(mgr.get(), nullptr, &tooBig, &d, &kAnySize, &s, 0, 0, 0), nullptr);
    EXPECT_EQ(MCC_Init(mgr.get(), nullptr, &kAnySize, nullptr, &kAnySize, &s, 0, 0, 0), nullptr);
    // The line converter reads neither options nor sizes.
    s = 1;
    // 1 to 2 is a line pair, so even the manager may be null.
    MCC* line = MCC_Init(nullptr, nullptr, nullptr, &d, nullptr, &s, 0, 0, 0);
    EXPECT_EQ(EngineOf(line), Engine::Line);
    MCC_Release(line);
}

// rect {10, 5, 30, 8}: three rows of twenty pixels from the given pointers.
TEST(ColourConverterProcess, LineBandStartsAtThePlanes) {
    Mcc m(nullptr, 1, 2);
    ASSERT_NE(m.mcc, nullptr);
    // With a negative pitch the destination pointer names the last of the four buffer rows, at
    // byte 270. Rows 0, 1 and 2 of the band land in buffer rows 3, 2 and 1, and buffer row 0 must
    // stay untouched.
    const int32_t srcPitch = 100, dstPitch = -90;  // a bottom-up destination
    std::vector<uint8_t> src(srcPitch * 4), dst(90 * 4, 0xEE);
    Rng rng(5);
    rng.Fill(src.data(), src.size());
    uint8_t* srcPlanes[3] = {src.data(), nullptr, nullptr};
    uint8_t* dstPlanes[3] = {dst.data() + 90 * 3, nullptr, nullptr};
    const int32_t srcPitches[3] = {srcPitch, 0, 0}, dstPitches[3] = {dstPitch, 0, 0};
    // Only the extent counts for the line converter: left 10 and top 5 do not move either pointer.
    const MIntRect rect = {10, 5, 30, 8};
    ASSERT_EQ(MCC_Process(m.mcc, dstPlanes, &rect, dstPitches, nullptr, srcPlanes, srcPitches),
              MOK);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 90; ++x) {
            const uint8_t got = dst[(3 - r) * 90 + x];
            // Twenty pixels of three bytes fill the first 60 bytes of a row. The index reverses
            // the bytes inside each pixel: x = 3 reads source byte 5, x = 4 reads 4 and x = 5
            // reads 3.
            if (r < 3 && x < 60)
                EXPECT_EQ(got, src[r * srcPitch + (x / 3) * 3 + 2 - x % 3]) << r << "," << x;
            else
                EXPECT_EQ(got, 0xEE) << r << "," << x;
        }
}

TEST(ColourConverterProcess, GreyCopy) {
    Mcc m(nullptr, 29, 29);
    std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6}, dst(6);
    uint8_t* sp[3] = {src.data()};
    uint8_t* dp[3] = {dst.data()};
    // The rows are packed, three bytes for three pixels, so one pitch array serves both sides.
    const int32_t pitches[3] = {3, 0, 0};
    const MIntRect rect = {0, 0, 3, 2};
    ASSERT_EQ(MCC_Process(m.mcc, dp, &rect, pitches, nullptr, sp, pitches), MOK);
    EXPECT_EQ(dst, src);
}

// A rectangle converted into a buffer that starts at it equals the same
// rectangle of the whole image's conversion, on both engines, odd corners
// (a chroma pair split) included.
TEST(ColourConverterProcess, RectangleIntoABufferAtItsCorner) {
    Manager mgr;
    // Both dimensions are even, so each chroma plane is exactly 12 by 9.
    constexpr int W = 24, H = 18;
    Rng rng(9);
    std::vector<uint8_t> y(W * H), u(W / 2 * H / 2), v(W / 2 * H / 2);
    rng.Fill(y.data(), y.size());
    rng.Fill(u.data(), u.size());
    rng.Fill(v.data(), v.size());
    struct Case {
        uint32_t source;
        int planes;
    };
    // Format 15 has three planes and takes the post-processor; format 29 has a single plane, so
    // its chroma pointers and pitches are cleared.
    for (const Case c : {Case{15, 3}, Case{29, 1}}) {
        Mcc m(mgr.get(), c.source, 2);
        ASSERT_NE(m.mcc, nullptr);
        uint8_t* sp[3] = {y.data(), c.planes == 3 ? u.data() : nullptr,
                          c.planes == 3 ? v.data() : nullptr};
        const int32_t spitch[3] = {W, c.planes == 3 ? W / 2 : 0, c.planes == 3 ? W / 2 : 0};
        std::vector<uint8_t> whole(W * 3 * H);
        uint8_t* wp[3] = {whole.data(), nullptr, nullptr};
        const int32_t wpitch[3] = {W * 3, 0, 0};
        const MIntRect all = {0, 0, W, H};
        // The point says which image pixel the destination buffer starts at. It is (0, 0) for the
        // whole image and the rectangle's own corner for the partial buffer below.
        ASSERT_EQ(lupex::imaging::MccProcessAt(m.mcc, wp, MIntPoint{0, 0}, all, wpitch, sp, spitch),
                  MOK);
        // Left 5 and top 3 are odd, so the first column and the first row each begin in the middle
        // of a chroma pair. The rectangle is 13 pixels wide and 9 high.
        const MIntRect rect = {5, 3, 18, 12};
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        std::vector<uint8_t> part(w * 3 * h, 0xEE);
        uint8_t* pp[3] = {part.data(), nullptr, nullptr};
        const int32_t ppitch[3] = {w * 3, 0, 0};
        ASSERT_EQ(lupex::imaging::MccProcessAt(m.mcc, pp, MIntPoint{rect.left, rect.top}, rect,
                                               ppitch, sp, spitch),
                  MOK);
        // Row r of the part is compared with row 3 + r of the whole image from byte 15 on, 39
        // bytes at a time.
        for (int r = 0; r < h; ++r)
            ASSERT_EQ(0, std::memcmp(&part[r * w * 3],
                                     &whole[(rect.top + r) * W * 3 + rect.left * 3], w * 3))
                << c.source << " row " << r;
    }
}

// Converts a W x H block through an MCC: post-processor planes address pixel
// (0, 0) and the rectangle is the block; line planes point at it directly.
std::vector<uint8_t> ConvertBlock(MCC* mcc, const std::vector<uint8_t>& src, int32_t srcPitch,
                                  int32_t dstPitch, int32_t w, int32_t h) {
    std::vector<uint8_t> dst(size_t(dstPitch) * h, 0);
    // The plane array has no const form, so the cast is needed to pass the source.
    uint8_t* sp[3] = {const_cast<uint8_t*>(src.data()), nullptr, nullptr};
    uint8_t* dp[3] = {dst.data(), nullptr, nullptr};
    const int32_t spitch[3] = {srcPitch, 0, 0}, dpitch[3] = {dstPitch, 0, 0};
    // With the corner at (0, 0) both ways of addressing the planes mean the same pixel, so one
    // call serves either engine.
    const MIntRect rect = {0, 0, w, h};
    EXPECT_EQ(MCC_Process(mcc, dp, &rect, dpitch, nullptr, sp, spitch), MOK);
    return dst;
}

// The colour bytes agree; the alpha byte does not: the line converter makes
// 24-bit pixels opaque, the post-processor leaves the alpha of a 24-bit
// source at 0.
TEST(ColourConverterEngines, AgreeOnArgbFromRgb24) {
    Manager mgr;
    const int32_t w = 37, h = 11;
    std::vector<uint8_t> src(size_t(w) * 3 * h);
    Rng rng(9);
    rng.Fill(src.data(), src.size());
    for (const uint32_t s : {1u, 2u})
        for (const uint32_t d : {36u, 37u}) {
            // The pair is the same and only the argb flag differs, which is what selects the
            // engine.
            Mcc line(mgr.get(), s, d, 0), pp(mgr.get(), s, d, 1);
            // Without these two checks the comparison could pass by running one engine against
            // itself.
            ASSERT_EQ(EngineOf(line.mcc), Engine::Line);
            ASSERT_EQ(EngineOf(pp.mcc), Engine::PostProcessor);
            const std::vector<uint8_t> a = ConvertBlock(line.mcc, src, w * 3, w * 4, w, h);
            const std::vector<uint8_t> b = ConvertBlock(pp.mcc, src, w * 3, w * 4, w, h);
            for (size_t k = 0; k < a.size(); ++k) {
                // Every fourth byte is alpha. Only the line converter's value is checked there,
                // and the post-processor's is left out of the comparison.
                if (k % 4 == 3)
                    ASSERT_EQ(a[k], 255);
                else
                    ASSERT_EQ(a[k], b[k]) << s << "->" << d << " byte " << k;
            }
        }
}

// The line converter's 5-6-5 packing against the post-processor's, from a
// cached post-processor of the same pair.
TEST(ColourConverterEngines, AgreeOnRgb565FromRgb24) {
    Manager mgr;
    const int32_t w = 41, h = 9;
    std::vector<uint8_t> src(size_t(w) * 3 * h);
    Rng rng(13);
    rng.Fill(src.data(), src.size());
    for (const auto& [s, d] :
         {std::pair{2u, 5u}, std::pair{1u, 5u}, std::pair{2u, 6u}, std::pair{1u, 6u}}) {
        Mcc line(mgr.get(), s, d);
        ASSERT_EQ(EngineOf(line.mcc), Engine::Line);
        MPP_IMAGE_DESC dst{}, srcDesc{};
        // The post-processor uses the new colour ids, so the old numbers of the pair are
        // translated first.
        dst.colorId = MdUtilsOldColorID2New(d);
        srcDesc.colorId = MdUtilsOldColorID2New(s);
        // Source and destination have the same size, so only the pixel format changes and no
        // scaling enters the comparison.
        dst.width = srcDesc.width = w;
        dst.height = srcDesc.height = h;
        MPP_PARAM param{};
        MdPPWrapper* wrapper = nullptr;
        MPP_HANDLE handle = nullptr;
        ASSERT_EQ(MdPPWrapperCreateEx(mgr.get(), &wrapper, &dst, &srcDesc, &param, &handle), MOK);
        std::vector<uint8_t> want(size_t(w) * 2 * h);
        uint8_t* sp[3] = {src.data(), nullptr, nullptr};
        uint8_t* dp[3] = {want.data(), nullptr, nullptr};
        const int32_t spitch[3] = {w * 3, 0, 0}, dpitch[3] = {w * 2, 0, 0};
        // Has to run before the wrapper is destroyed, because the handle was obtained through it.
        ASSERT_EQ(MPProcess(handle, dp, nullptr, dpitch, sp, spitch), MOK);
        MdPPWrapperDestroy(wrapper);
        // The two-byte pixels are compared as whole buffers with a packed pitch of 82 bytes, so
        // any difference in rounding or bit order would fail.
        EXPECT_EQ(ConvertBlock(line.mcc, src, w * 3, w * 2, w, h), want) << s << "->" << d;
    }
}

TEST(ColourConverterSetters, LineConverterOnly) {
    Manager mgr;
    Mcc pp(mgr.get(), 15, 2), line(nullptr, 25, 1);
    ASSERT_EQ(EngineOf(pp.mcc), Engine::PostProcessor);
    const uint8_t pal[1024] = {};
    // A post-processor converter and a null one must give the same refusal from every setter.
    for (MCC* m : {pp.mcc, static_cast<MCC*>(nullptr)}) {
        EXPECT_EQ(MCC_SetPalette(m, pal, nullptr), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetFillMode(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetTransColor(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetBackGroundColor(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetbTransColorPng(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetbTransColorGif(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetdwTransColorGif(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetbSupportTransparency(m, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetAlpha(m, 1, 1), MERR_UNSUPPORTED);
        EXPECT_EQ(MCC_SetbTransColorICO(m, 1), MERR_UNSUPPORTED);
    }
    // Forwarded: a GIF palette whose transparent index 2 gets the
    // background, with the trans-colour byte's low byte as alpha.
    Mcc argb(nullptr, 25, 37);
    std::vector<uint8_t> palette(1024, 50);
    EXPECT_EQ(MCC_SetbTransColorGif(argb.mcc, 1), MOK);
    EXPECT_EQ(MCC_SetdwTransColorGif(argb.mcc, 2), MOK);
    // Only the low byte counts as alpha: 0x1234 gives the 0x34 expected below.
    EXPECT_EQ(MCC_SetTransColor(argb.mcc, 0x1234), MOK);
    EXPECT_EQ(MCC_SetBackGroundColor(argb.mcc, 0x00030201u), MOK);
    EXPECT_EQ(MCC_SetbSupportTransparency(argb.mcc, 1), MOK);
    EXPECT_EQ(MCC_SetAlpha(argb.mcc, 0, 0), MOK);
    EXPECT_EQ(MCC_SetPalette(argb.mcc, palette.data(), nullptr), MOK);
    // Fill mode 2 is refused with a different status from the one above, which shows that the call
    // reached the line converter. Mode 1 is accepted at the end.
    EXPECT_EQ(MCC_SetFillMode(argb.mcc, 2), MERR_INVALID_PARAM);
    // Two palette indices. Index 1 takes the plain entry, 50 three times with alpha 255; index 2
    // is the transparent one and takes 1, 2, 3 from the background 0x00030201.
    const std::vector<uint8_t> src = {1, 2};
    EXPECT_EQ(ConvertBlock(argb.mcc, src, 2, 8, 2, 1),
              (std::vector<uint8_t>{50, 50, 50, 255, 1, 2, 3, 0x34}));
    EXPECT_EQ(MCC_SetFillMode(argb.mcc, 1), MOK);
}

// An icon row exists only for some pairs: the others answer 3 instead of
// calling a missing row function.
TEST(ColourConverterProcess, IconBands) {
    Manager mgr;
    // Nine pixels need nine mask bits, so the mask runs into a second byte. Only its top bit is
    // set, which belongs to pixel 0.
    std::vector<uint8_t> src(3 * 9, 7), dst(4 * 9, 0), mask = {0x80, 0x00};
    uint8_t* sp[3] = {src.data()};
    uint8_t* dp[3] = {dst.data()};
    uint8_t* mp[1] = {mask.data()};
    const int32_t pitches[3] = {27, 0, 0}, dpitches[3] = {36, 0, 0}, mpitch[1] = {2};
    const MIntRect rect = {0, 0, 9, 1};
    Mcc noIcon(nullptr, 1, 2), pp(mgr.get(), 15, 37), icon(nullptr, 1, 37);
    // The flag is set here so that the refusal below comes from the pair 1 to 2 having no icon
    // row, not from the flag being off.
    MCC_SetbTransColorICO(noIcon.mcc, 1);
    EXPECT_EQ(MCC_Process_ICO(noIcon.mcc, dp, &rect, dpitches, nullptr, sp, pitches, mp, mpitch),
              MERR_UNSUPPORTED);
    EXPECT_EQ(MCC_Process_ICO(pp.mcc, dp, &rect, dpitches, nullptr, sp, pitches, mp, mpitch),
              MERR_INVALID_PARAM);
    // This pair does have an icon row, but it is refused until the icon flag is set two lines
    // further on.
    EXPECT_EQ(MCC_Process_ICO(icon.mcc, dp, &rect, dpitches, nullptr, sp, pitches, mp, mpitch),
              MERR_UNSUPPORTED);
    ASSERT_EQ(MCC_SetbTransColorICO(icon.mcc, 1), MOK);
    EXPECT_EQ(MCC_Process_ICO(icon.mcc, dp, &rect, dpitches, nullptr, sp, pitches, nullptr, mpitch),
              MERR_INVALID_PARAM);
    ASSERT_EQ(MCC_Process_ICO(icon.mcc, dp, &rect, dpitches, nullptr, sp, pitches, mp, mpitch),
              MOK);
    // The masked pixel 0 becomes transparent and the other eight opaque, including the ninth,
    // whose bit is in the second mask byte.
    for (int p = 0; p < 9; ++p) EXPECT_EQ(dst[4 * p + 3], p == 0 ? 0 : 255);
}

TEST(ColourConverterProcess, BadInput) {
    Manager mgr;
    Mcc line(nullptr, 1, 2), pp(mgr.get(), 15, 2);
    // The fill value lets the test prove that no refused or empty call wrote anything.
    std::vector<uint8_t> buf(64, 0xEE);
    uint8_t* planes[3] = {buf.data(), nullptr, nullptr};
    uint8_t* none[3] = {nullptr, nullptr, nullptr};
    const int32_t pitches[3] = {16, 0, 0};
    const MIntRect rect = {0, 0, 4, 2};
    EXPECT_EQ(MCC_Process(nullptr, planes, &rect, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MCC_Process(line.mcc, nullptr, &rect, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MCC_Process(line.mcc, planes, nullptr, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MCC_Process(line.mcc, none, &rect, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MCC_Process(line.mcc, planes, &rect, nullptr, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    // The width of this rectangle does not fit in 32 bits, so it must be refused before it is used
    // as a signed difference.
    const MIntRect huge = {INT32_MIN, 0, INT32_MAX, 1};
    // The width is 536870912, which fits, but four bytes for each pixel would make 2147483648, one
    // more than INT32_MAX.
    const MIntRect wide = {0, 0, INT32_MAX / 4 + 1, 1};
    EXPECT_EQ(MCC_Process(line.mcc, planes, &wide, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    EXPECT_EQ(MCC_Process(line.mcc, planes, &huge, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    // Empty and inverted rectangles convert nothing.
    for (const MIntRect r : {MIntRect{5, 5, 5, 9}, MIntRect{9, 0, 2, 1}, MIntRect{0, 3, 4, 1}})
        EXPECT_EQ(MCC_Process(line.mcc, planes, &r, pitches, nullptr, planes, pitches), MOK);
    // Covers every line-converter call above, the refused ones as well as the empty rectangles.
    EXPECT_EQ(buf, std::vector<uint8_t>(64, 0xEE));
    EXPECT_EQ(MCC_Process(pp.mcc, none, &rect, pitches, nullptr, planes, pitches),
              MERR_INVALID_PARAM);
    MIntRect a{}, b{};
    EXPECT_EQ(MCC_Align(nullptr, &a, &b), MERR_INVALID_PARAM);
    MCC_Release(nullptr);
}

// ---- Format utilities -------------------------------------------------------

TEST(ColourConverterFormats, PlaneCounts) {
    // The range goes past the last old format id on purpose, so that ids without a plane count, 0
    // included, are checked to give 0.
    for (uint32_t id = 0; id <= 45; ++id) {
        const bool one = (id >= 1 && id <= 6) || id == 17 || id == 18 || (id >= 22 && id <= 37);
        const bool three = id == 15 || id == 19 || id == 20 || id == 21;
        EXPECT_EQ(MUtilsGetColorSpacePanes(id), one ? 1 : three ? 3 : 0) << id;
    }
    // The function knows the old numbers only, so a new-style id gives 0 as well.
    EXPECT_EQ(MUtilsGetColorSpacePanes(MD_COLOR_NV21), 0);
}

TEST(ColourConverterFormats, PixelFormatRecords) {
    MPixel p;
    // Filled with a pattern first, so that a byte the function fails to write shows up in the
    // comparison of the whole record.
    std::memset(&p, 0xAB, sizeof p);
    ASSERT_EQ(MUtilsFormat2MPixel(6, &p), MOK);
    // Format 6 splits 16 bits into five, six and five: 0xF800 is the top five bits, 0x7E0 the
    // middle six and 0x1F the low five.
    const MPixel want6 = {6, 16, {0xF800, 0x7E0, 0x1F}, {0, 0}};
    EXPECT_EQ(std::memcmp(&p, &want6, sizeof p), 0);
    ASSERT_EQ(MUtilsFormat2MPixel(24, &p), MOK);
    EXPECT_EQ(p.bitsPerPixel, 4u);
    EXPECT_EQ(p.mask[2], 0xFFu);
    ASSERT_EQ(MUtilsFormat2MPixel(MD_COLOR_I4H2V4, &p), MOK);
    EXPECT_EQ(p.bitsPerPixel, 0u);
    // An unknown id must also clear the record, so a caller that overlooks the status finds zeros
    // and not old contents.
    for (const uint32_t bad : {0u, 7u, 14u, 16u, 38u, uint32_t(MD_COLOR_I420)}) {
        std::memset(&p, 0xAB, sizeof p);
        EXPECT_EQ(MUtilsFormat2MPixel(bad, &p), MERR_UNSUPPORTED) << bad;
        const MPixel zero{};
        EXPECT_EQ(std::memcmp(&p, &zero, sizeof p), 0);
    }
    EXPECT_EQ(MUtilsFormat2MPixel(6, nullptr), MERR_INVALID_PARAM);
}

}  // namespace
