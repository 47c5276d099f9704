// Bitmap transforms: RGB24 at 1:1 against ImageMagick, NV21 and I420
// rotations and mirrors against libyuv, and the argument rules.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "imaging/imaging_test_util.h"
#include "imaging/mpp_counter.h"
#include "imaging/pp_wrapper.h"

namespace {

using lupex::test::Rng;
using lupex::test::imaging::Manager;
using lupex::test::imaging::Mpp;

// A bitmap allocated by the library, freed with the object.
class Bitmap {
  public:
    // MdBitmapAlloc works from the id and size set here; the rest starts at zero. A constructor
    // cannot use ASSERT, so a failed allocation is reported and the test runs on.
    Bitmap(uint32_t id, int32_t w, int32_t h) {
        std::memset(&b_, 0, sizeof b_);
        b_.colorId = id;
        b_.width = w;
        b_.height = h;
        EXPECT_EQ(MdBitmapAlloc(&b_), MOK);
    }
    ~Bitmap() { MdBitmapFree(&b_); }
    // A copy would free the same block twice.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    MdBitmap* get() { return &b_; }
    MdBitmap* operator->() { return &b_; }
    // Plane k's rows of `bytes` bytes, packed.
    std::vector<uint8_t> Rows(int k, int32_t bytes, int32_t rows) const {
        // Leaves out the padding between the row's end and the pitch, so the result compares
        // directly with the tightly packed output of ImageMagick and libyuv.
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < rows; ++y)
            out.insert(out.end(), b_.plane[k] + int64_t(y) * b_.pitch[k],
                       b_.plane[k] + int64_t(y) * b_.pitch[k] + bytes);
        return out;
    }
    // The data must consist of whole rows, since every step copies the full `bytes`. Padding in
    // the bitmap is left as it was.
    void SetRows(int k, int32_t bytes, const std::vector<uint8_t>& data) {
        for (size_t y = 0; y * bytes < data.size(); ++y)
            std::memcpy(b_.plane[k] + y * b_.pitch[k], data.data() + y * bytes, bytes);
    }
    // Random bytes over the whole block (RGB24, I420 and NV21 layouts).
    void Fill(uint64_t seed) {
        // Height rounded up to a multiple of 16, so 12 gives 16 and 32 stays 32. The planar sizes
        // below count rows / 2 chroma rows after the start of plane 2, which assumes one block
        // with plane 2's rows at its end.
        const int64_t rows = (b_.height + 15) & ~15;
        int64_t size = int64_t(b_.pitch[0]) * b_.height;
        if (b_.colorId == MD_COLOR_I420)
            size = b_.plane[2] - b_.plane[0] + int64_t(b_.pitch[2]) * rows / 2;
        else if (b_.colorId == MD_COLOR_NV21)
            size = b_.plane[2] - b_.plane[0] + int64_t(b_.pitch[1]) * rows / 2;
        Rng(seed).Fill(b_.plane[0], size_t(size));
    }

  private:
    MdBitmap b_;
};

class Transforms : public testing::Test {
  protected:
    // The tests read the counter's totals and its last recorded parameters, so nothing may be left
    // over from an earlier test.
    void SetUp() override { Mpp().Reset(); }
    Manager manager_;
};

// RGB24 (stored B, G, R) at 1:1 is an exact copy of ImageMagick's geometry.
TEST_F(Transforms, Rgb24MatchesImageMagick) {
    LUPEX_REQUIRE_TOOL("convert");
    lupex::test::TempDir dir;
    const std::string png = (lupex::test::DataDir() / "imaging/chelsea_48x32.png").string();
    // The odd size gives rows of 47 * 3 = 141 bytes, not a multiple of 4, and quarter turns with
    // odd sides.
    for (const auto& [w, h] : {std::pair{48, 32}, std::pair{47, 31}}) {
        const std::string in = dir / "in.bgr";
        // The bgr: format is raw pixels without a header, which is why the size is checked below
        // and given again with -size when the file is read back.
        ASSERT_EQ(lupex::test::Run("convert " + png + " -crop " + std::to_string(w) + "x" +
                                   std::to_string(h) + "+0+0 -depth 8 bgr:" + in)
                      .status,
                  0);
        const std::vector<uint8_t> pixels = lupex::test::ReadFile(in);
        ASSERT_EQ(pixels.size(), size_t(w * h * 3));
        Bitmap src(MD_COLOR_RGB24, w, h);
        src.SetRows(0, w * 3, pixels);

        // One geometry in both notations: ImageMagick's options, and the rectangle, rotation and
        // flags for the library. swaps marks the quarter turns, whose result has width and height
        // exchanged.
        struct Op {
            const char* magick;
            MIntRect srcRect;
            int32_t rotation;
            uint32_t flags;
            bool swaps;
        };
        const MIntRect all = {0, 0, w, h};
        // Rotation is clockwise and the flip comes after it. With 90 and MD_FLIP_LEFT_RIGHT, pixel
        // (x, y) goes to (h - 1 - y, x) and then to (y, x), which is -transpose; flipping first
        // would give -transverse.
        const Op ops[] = {
            {"-rotate 90", all, 90, 0, true},
            {"-rotate 180", all, 180, 0, false},
            {"-rotate 270", all, 270, 0, true},
            {"-flop", all, 0, MD_FLIP_LEFT_RIGHT, false},
            {"-flip", all, 0, MD_FLIP_UP_DOWN, false},
            {"-flip -flop", all, 0, MD_FLIP_LEFT_RIGHT | MD_FLIP_UP_DOWN, false},
            {"-transpose", all, 90, MD_FLIP_LEFT_RIGHT, true},
            {"-transverse", all, 270, MD_FLIP_LEFT_RIGHT, true},
            {"-crop 20x11+5+7 +repage", {5, 7, 25, 18}, 0, 0, false},
            {"-crop 19x11+6+3 +repage -rotate 90", {6, 3, 25, 14}, 90, 0, true},
            {"-crop 19x11+1+1 +repage -flip", {1, 1, 20, 12}, 0, MD_FLIP_UP_DOWN, false},
        };
        for (const Op& op : ops) {
            // Right and bottom are exclusive: {5, 7, 25, 18} is 20 wide and 11 high, the same area
            // as -crop 20x11+5+7.
            const int32_t cw = op.srcRect.right - op.srcRect.left;
            const int32_t ch = op.srcRect.bottom - op.srcRect.top;
            // The destination takes exactly the turned size, so a 19x11 crop at 90 degrees goes
            // into 11x19. Any other size would bring in scaling, and the bytes could not be
            // compared exactly.
            const int32_t dw = op.swaps ? ch : cw, dh = op.swaps ? cw : ch;
            const std::string out = dir / "out.bgr";
            ASSERT_EQ(
                lupex::test::Run("convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                 " -depth 8 bgr:" + in + " " + op.magick + " -depth 8 bgr:" + out)
                    .status,
                0);
            Bitmap dst(MD_COLOR_RGB24, dw, dh);
            const MIntRect dstRect = {0, 0, dw, dh};
            ASSERT_EQ(MdBitmapCropRotFlipResample(manager_.get(), src.get(), dst.get(), &op.srcRect,
                                                  &dstRect, op.rotation, op.flags),
                      MOK)
                << op.magick;
            EXPECT_EQ(dst.Rows(0, dw * 3, dh), lupex::test::ReadFile(out))
                << op.magick << " on " << w << "x" << h;
        }
    }
}

// libyuv's rotations of I420; NV21 through libyuv's NV12 rotation with the
// chroma order exchanged and interleaved again here.
TEST_F(Transforms, YuvRotationsMatchLibyuv) {
    const int32_t w = 48, h = 32, cw = w / 2, ch = h / 2;
    const struct {
        int32_t degrees;
        libyuv::RotationMode mode;
    } rotations[] = {{0, libyuv::kRotate0},
                     {90, libyuv::kRotate90},
                     {180, libyuv::kRotate180},
                     {270, libyuv::kRotate270}};
    Bitmap i420(MD_COLOR_I420, w, h), nv21(MD_COLOR_NV21, w, h);
    i420.Fill(1);
    nv21.Fill(2);
    for (const auto& r : rotations) {
        const bool swaps = r.degrees % 180 != 0;
        // At 90 and 270 degrees the 48x32 source becomes 32x48. libyuv is still given the source
        // size w, h, but the pitches of the turned output.
        const int32_t dw = swaps ? h : w, dh = swaps ? w : h;
        std::vector<uint8_t> y(dw * dh), u(dw * dh / 4), v(dw * dh / 4);

        Bitmap out(MD_COLOR_I420, dw, dh);
        ASSERT_EQ(MdBitmapRotate(manager_.get(), i420.get(), out.get(), r.degrees), MOK);
        libyuv::I420Rotate(i420->plane[0], i420->pitch[0], i420->plane[1], i420->pitch[1],
                           i420->plane[2], i420->pitch[2], y.data(), dw, u.data(), dw / 2, v.data(),
                           dw / 2, w, h, r.mode);
        EXPECT_EQ(out.Rows(0, dw, dh), y) << r.degrees;
        EXPECT_EQ(out.Rows(1, dw / 2, dh / 2), u) << r.degrees;
        EXPECT_EQ(out.Rows(2, dw / 2, dh / 2), v) << r.degrees;

        // NV21 holds V first: libyuv's "U" output is our V plane.
        libyuv::NV12ToI420Rotate(nv21->plane[0], nv21->pitch[0], nv21->plane[2], nv21->pitch[1],
                                 y.data(), dw, v.data(), dw / 2, u.data(), dw / 2, w, h, r.mode);
        std::vector<uint8_t> vu;
        for (size_t i = 0; i < v.size(); ++i) vu.insert(vu.end(), {v[i], u[i]});
        Bitmap outNv21(MD_COLOR_NV21, dw, dh);
        ASSERT_EQ(MdBitmapRotate(manager_.get(), nv21.get(), outNv21.get(), r.degrees), MOK);
        EXPECT_EQ(outNv21.Rows(0, dw, dh), y) << "NV21 " << r.degrees;
        // From plane 2 on, dw bytes hold the dw / 2 pairs of a row, V before U, so one comparison
        // covers both planes.
        EXPECT_EQ(outNv21.Rows(2, dw, dh / 2), vu) << "NV21 " << r.degrees;
        // NV21 into I420 in the same pass.
        Bitmap outI420(MD_COLOR_I420_FULL, dw, dh);
        nv21->colorId = MD_COLOR_NV21;
        ASSERT_EQ(MdBitmapRotate(manager_.get(), nv21.get(), outI420.get(), r.degrees), MOK);
        EXPECT_EQ(outI420.Rows(1, dw / 2, dh / 2), u) << "NV21 to I420 " << r.degrees;
        EXPECT_EQ(outI420.Rows(2, dw / 2, dh / 2), v) << "NV21 to I420 " << r.degrees;
    }
    // Mirror left-right against libyuv's I420Mirror.
    std::vector<uint8_t> y(w * h), u(cw * ch), v(cw * ch);
    libyuv::I420Mirror(i420->plane[0], i420->pitch[0], i420->plane[1], i420->pitch[1],
                       i420->plane[2], i420->pitch[2], y.data(), w, u.data(), cw, v.data(), cw, w,
                       h);
    Bitmap mirrored(MD_COLOR_I420, w, h);
    ASSERT_EQ(MdBitmapFlip(manager_.get(), i420.get(), mirrored.get(), MD_FLIP_LEFT_RIGHT), MOK);
    EXPECT_EQ(mirrored.Rows(0, w, h), y);
    EXPECT_EQ(mirrored.Rows(1, cw, ch), u);
    EXPECT_EQ(mirrored.Rows(2, cw, ch), v);
}

// Crops of NV21 at odd columns keep V and U in their places, on either side.
TEST_F(Transforms, Nv21CropsAtOddColumnsKeepTheChromaOrder) {
    const int32_t w = 32, h = 16;
    Bitmap src(MD_COLOR_NV21, w, h);
    src.Fill(3);
    const MIntRect srcRect = {5, 2, 21, 14};  // 16 x 12 from an odd column
    Bitmap dst(MD_COLOR_NV21, 24, 12);
    // Fills the block with a marker to show later what was not written. The 12 luma rows are
    // counted as 16, and the chroma rows as 8, to cover the rounded-up height.
    std::memset(dst->plane[0], 0x11, size_t(dst->pitch[0]) * 16 + size_t(dst->pitch[1]) * 8);
    // 16 x 12 like the source rectangle, so the pixels are moved without scaling.
    const MIntRect dstRect = {3, 0, 19, 12};  // placed at an odd column
    ASSERT_EQ(MdBitmapCropResample(manager_.get(), src.get(), dst.get(), &srcRect, &dstRect), MOK);
    for (int32_t y = 0; y < 12; ++y)
        EXPECT_EQ(std::memcmp(dst->plane[0] + y * dst->pitch[0] + 3,
                              src->plane[0] + (y + 2) * src->pitch[0] + 5, 16),
                  0)
            << "luma row " << y;
    // The chroma pairs from pair 2 of the source land from pair 1 of the
    // destination: V stays in plane 2's bytes, U in plane 1's.
    for (int32_t y = 0; y < 6; ++y) {
        // Column 5 belongs to pair 5 / 2 = 2, which starts at byte 4, and luma row 2 to chroma row
        // 1. On the destination side column 3 belongs to pair 1, at byte 2. The 16 bytes compared
        // are 8 pairs.
        const uint8_t* s = src->plane[2] + (y + 1) * src->pitch[1] + 2 * 2;
        const uint8_t* d = dst->plane[2] + y * dst->pitch[1] + 2 * 1;
        EXPECT_EQ(std::memcmp(d, s, 16), 0) << "chroma row " << y;
        EXPECT_EQ(dst->plane[2][y * dst->pitch[1]], 0x11) << "left of the rectangle";
    }
}

TEST_F(Transforms, OrientationCodes) {
    Bitmap src(MD_COLOR_RGB24, 8, 8), dst(MD_COLOR_RGB24, 8, 8);
    // A square keeps quarter turns at 1:1 with the same rectangle on both sides.
    const MIntRect r = {0, 0, 8, 8};
    // Different requests can name one geometry and must then give one code: 180 degrees equals
    // both flips (6), and 90 with a left-right flip equals 270 with an up-down flip (1).
    const struct {
        int32_t rotation;
        uint32_t flags, orientation;
    } cases[] = {{90, MD_FLIP_LEFT_RIGHT, 1},
                 {180, MD_FLIP_UP_DOWN, 2},
                 {270, 0, 5},
                 {90, 0, 3},
                 {180, 0, 6},
                 {0, MD_FLIP_LEFT_RIGHT | MD_FLIP_UP_DOWN, 6},
                 {270, MD_FLIP_UP_DOWN, 1},
                 {0, 0, 0}};
    for (const auto& c : cases) {
        Manager fresh;  // an empty cache, so every request makes its post-processor
        ASSERT_EQ(MdBitmapCropRotFlipResample(fresh.get(), src.get(), dst.get(), &r, &r, c.rotation,
                                              c.flags),
                  MOK);
        ASSERT_FALSE(Mpp().params.empty());
        // Parameters pile up over the loop, so back() belongs to this case only because the fresh
        // manager forced a creation.
        EXPECT_EQ(Mpp().params.back().orientation, c.orientation) << c.rotation << " " << c.flags;
        EXPECT_EQ(Mpp().params.back().interpolation, MPP_INTERP_BILINEAR);
    }
}

TEST_F(Transforms, RefusesBadArguments) {
    Bitmap src(MD_COLOR_RGB24, 8, 8), dst(MD_COLOR_RGB24, 8, 8), wide(MD_COLOR_RGB24, 16, 8);
    MdBitmap empty;
    std::memset(&empty, 0, sizeof empty);
    empty.colorId = MD_COLOR_RGB24;
    const MIntRect r = {0, 0, 8, 8}, outside = {0, 0, 9, 8}, backwards = {4, 0, 2, 8};
    OMCM_CMgr* m = manager_.get();
    EXPECT_EQ(MdBitmapRotate(m, src.get(), dst.get(), 45), MERR_INVALID_PARAM);
    // A known format with zero size and no planes is reported as unsupported, not as an invalid
    // parameter.
    EXPECT_EQ(MdBitmapRotate(m, src.get(), &empty, 90), MERR_UNSUPPORTED);
    EXPECT_EQ(MdBitmapRotate(m, nullptr, dst.get(), 90), MERR_INVALID_PARAM);
    // Nine columns fit the 16 wide source; it is the 8 wide destination they do not fit.
    EXPECT_EQ(MdBitmapCrop(m, wide.get(), dst.get(), &outside), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapCrop(m, src.get(), dst.get(), nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(MdBitmapCropResample(m, src.get(), dst.get(), &backwards, &r), MERR_INVALID_PARAM);
    // Colour conversion does not scale, so 16x8 into 8x8 is refused in both forms.
    EXPECT_EQ(MdBitmapColorConvert(m, wide.get(), dst.get()), MERR_UNSUPPORTED);
    EXPECT_EQ(MdBitmapColorConvertEx(m, wide.get(), dst.get(), 1), MERR_UNSUPPORTED);
    EXPECT_EQ(MdBitmapResample(nullptr, src.get(), dst.get()), MERR_INVALID_PARAM);
    // Pitches that cannot hold a row, of either sign, are refused.
    MdBitmap tight = *dst.get();
    // A row of 8 RGB24 pixels takes 24 bytes, so 8 is too short in either direction.
    for (int32_t pitch : {8, -8, 0}) {
        tight.pitch[0] = pitch;
        EXPECT_EQ(MdBitmapResample(m, src.get(), &tight), MERR_INVALID_PARAM) << pitch;
    }
    Bitmap nv21(MD_COLOR_NV21, 8, 8);
    MdBitmap halfChroma = *nv21.get();
    // An NV21 row 8 pixels wide has 4 chroma pairs, which is 8 bytes; a pitch of 4 holds half of
    // that.
    halfChroma.pitch[1] = halfChroma.pitch[2] = 4;
    EXPECT_EQ(MdBitmapRotate(m, nv21.get(), &halfChroma, 90), MERR_INVALID_PARAM);
    // An indexed source has no plane layout the transforms know.
    Bitmap indexed(MD_COLOR_INDEX8, 8, 8);
    EXPECT_EQ(MdBitmapResample(m, indexed.get(), dst.get()), MERR_UNSUPPORTED);
    // All the refusals above came before a post-processor was made.
    EXPECT_EQ(Mpp().created, 0);
    // Heights of different signs cannot be described.
    MPP_PARAM param = {};
    MPP_IMAGE_DESC s = {}, d = {};
    MdBitmap up = *src.get();
    up.height = -8;
    EXPECT_EQ(MdUtilInitPPPara(&up, dst.get(), nullptr, nullptr, &param, &s, &d),
              MERR_INVALID_PARAM);
    // A null source rectangle stands for the whole 8 wide bitmap, while the destination width
    // comes from the rectangle, 8, and not from the 16 wide bitmap.
    EXPECT_EQ(MdUtilInitPPPara(src.get(), wide.get(), nullptr, &r, &param, &s, &d), MOK);
    EXPECT_EQ(s.width, 8);
    EXPECT_EQ(d.width, 8);
    EXPECT_EQ(param.mode, MPP_MODE_SPLIT);
}

// The dithered RGB565 route through a planar temporary writes only the
// destination rectangle.
TEST_F(Transforms, DitheredConversionKeepsPixelsOutsideTheRectangle) {
    Bitmap src(MD_COLOR_RGB24, 16, 16), dst(MD_COLOR_RGB565, 16, 16);
    src.Fill(4);
    std::memset(dst->plane[0], 0x5A, size_t(dst->pitch[0]) * 16);
    // 16x16 goes into 8x8, so this run scales and rotates as well as dithers.
    const MIntRect srcRect = {0, 0, 16, 16}, dstRect = {4, 4, 12, 12};
    ASSERT_EQ(MdBitmapCropRotFlipResampleEx(manager_.get(), src.get(), dst.get(), &srcRect,
                                            &dstRect, 90, 0, 1),
              MOK);
    int changedOutside = 0, changedInside = 0;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            // x counts bytes, two to an RGB565 pixel: columns 4 to 11 are bytes 8 to 23.
            const bool inside = y >= 4 && y < 12 && x >= 8 && x < 24;
            // A written byte can happen to equal the marker. Inside the rectangle the test
            // therefore asks for some change only, while outside it the count must be exactly 0.
            const bool changed = dst->plane[0][y * dst->pitch[0] + x] != 0x5A;
            (inside ? changedInside : changedOutside) += changed;
        }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 0);
    bool dithered = false;
    // The route can use more than one post-processor, so it is enough that one of those recorded
    // had dithering on.
    for (const MPP_PARAM& p : Mpp().params) dithered |= p.dither != 0;
    EXPECT_TRUE(dithered);
}

}  // namespace
