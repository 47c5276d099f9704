// Utilities: allow-lists, one-colour RGB to YUV, the mark, the mask buffer
// and stream copying.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "common/test_util.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/imaging_test_util.h"

namespace {

using lupex::test::imaging::Manager;
using lupex::test::imaging::MemoryStream;

// Checks small imaging helpers by calling each directly and comparing the result with hand-worked
// values, BT.601 equations or a byte pattern laid down beforehand. The tests share no state: each
// builds its own bitmaps, streams or manager, so they can run in any order. Drawing tests fill the
// plane with 0x77 first and take a pixel with a differing byte as written. Several tests end with
// refused arguments, often made by editing the bitmap record while its allocation stays as it was.
TEST(ConvertErrorCode, FiltersThroughTheLists) {
    using namespace lupex::imaging;
    // A status the list does not hold comes back as 2.
    EXPECT_EQ(FilterStatus(0x8010, kSaveAllowList), 2);
    EXPECT_EQ(FilterStatus(0x1007, kSaveAllowList), 0x1007);
    EXPECT_EQ(FilterStatus(0, kMaskAllowList), 0);
    EXPECT_EQ(FilterStatus(4, kMaskAllowList), 2);
    EXPECT_EQ(FilterStatus(0x1006, kLoadAllowList), 0x1006);
    // The lists differ by operation: 0x1007 passes the save list above but turns into 2 here.
    EXPECT_EQ(FilterStatus(0x1007, kLoadAllowList), 2);
    EXPECT_EQ(FilterStatus(0x1001, kFileResizeAllowList), 0x1001);
    EXPECT_EQ(FilterStatus(3, kFormatQueryAllowList), 2);
    EXPECT_EQ(FilterStatus(3, kInfoQueryAllowList), 3);
    EXPECT_EQ(FilterStatus(5, kFillAllowList), 2);
    EXPECT_EQ(FilterStatus(3, kTransformAllowList), 3);
    // The first entry doubles as the replacement. With count 2, 8 is found and kept, while 9 is
    // not and becomes 7. Entry 0 is used even when count is 0, so the list must hold at least one
    // element.
    const int32_t list[] = {7, 8};
    EXPECT_EQ(MdUtilConvertErrorCode(8, list, 0), 7);  // count 0: the replacement
    EXPECT_EQ(MdUtilConvertErrorCode(8, list, 2), 8);
    EXPECT_EQ(MdUtilConvertErrorCode(9, list, 2), 7);
    EXPECT_EQ(MdUtilConvertErrorCode(9, nullptr, 2), MERR_INVALID_PARAM);
}

TEST(Rects, ValidityAndFlip) {
    // Right and bottom are exclusive: right 10 fits a width of 10 and right 11 does not. A
    // rectangle with left equal to right is empty and counts as invalid.
    const MIntRect ok = {0, 0, 10, 5}, empty = {3, 3, 3, 4}, out = {1, 1, 11, 5},
                   neg = {-1, 0, 2, 2};
    EXPECT_TRUE(MdUtilIsRectValid(&ok, 10, 5));
    EXPECT_FALSE(MdUtilIsRectValid(&empty, 10, 5));
    EXPECT_FALSE(MdUtilIsRectValid(&out, 10, 5));
    EXPECT_FALSE(MdUtilIsRectValid(&neg, 10, 5));
    EXPECT_FALSE(MdUtilIsRectValid(nullptr, 10, 5));
    MIntRect r = {1, 2, 3, 7};
    // Flipping swaps the edges as it mirrors them: the new top is 10 - 7 = 3 and the new bottom 10
    // - 2 = 8, so the height stays 5.
    MdUtilFlipUpDownRect(10, &r);
    EXPECT_EQ(r.top, 3);
    EXPECT_EQ(r.bottom, 8);
}

// Against the BT.601 equations: full range (JFIF) for MdUtilRGB2YUV_YCbCr
// within 1; video range for MdUtilRGB2YUV within 2, as the conversion
// engine's video-range tables scale by 219/256 where the equations take
// 219/255.
TEST(RgbToYuv, AgreesWithBt601) {
    Manager m;
    lupex::test::Rng rng(5);
    // The fixed colours are the corners of the RGB cube, where rounding and clamping show most,
    // plus mid grey. The seeded generator adds the same 200 colours on each run.
    std::vector<std::array<int, 3>> colours = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},
                                               {0, 255, 0},   {0, 0, 255},     {255, 255, 0},
                                               {0, 255, 255}, {255, 0, 255},   {128, 128, 128}};
    for (int i = 0; i < 200; ++i)
        colours.push_back({int(rng.Below(256)), int(rng.Below(256)), int(rng.Below(256))});
    for (const auto& [r, g, b] : colours) {
        uint32_t y, u, v;
        ASSERT_EQ(MdUtilRGB2YUV(m.get(), uint8_t(r), uint8_t(g), uint8_t(b), &y, &u, &v), MOK);
        // The three weights sum to 219, so white gives 16 + 219 = 235. The extra 0.01 in the
        // tolerance absorbs floating-point error at the limit.
        EXPECT_NEAR(y, 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255, 2.01);
        EXPECT_NEAR(u, 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255, 2.01);
        EXPECT_NEAR(v, 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255, 2.01);
        ASSERT_EQ(MdUtilRGB2YUV_YCbCr(m.get(), uint8_t(r), uint8_t(g), uint8_t(b), &y, &u, &v),
                  MOK);
        EXPECT_NEAR(y, 0.299 * r + 0.587 * g + 0.114 * b, 1.01);
        EXPECT_NEAR(u, 128 - 0.168736 * r - 0.331264 * g + 0.5 * b, 1.01);
        // Pure red gives 128 + 127.5 = 255.5, more than a byte can hold; a result of 255 is still
        // within the tolerance.
        EXPECT_NEAR(v, 128 + 0.5 * r - 0.418688 * g - 0.081312 * b, 1.01);
    }
    uint32_t y = 77;
    EXPECT_EQ(MdUtilRGB2YUV(nullptr, 1, 2, 3, &y, nullptr, nullptr), MERR_INVALID_PARAM);
    // The refused call must leave the output as it was.
    EXPECT_EQ(y, 77u);
}

class Mark : public testing::TestWithParam<uint32_t> {};

// The mark stays inside its 62 x 20 box, writes only black or the mark
// colour into the colour bytes and never touches alpha.
TEST_P(Mark, StampsInsideItsBoxAndKeepsAlpha) {
    const uint32_t id = GetParam();
    uint32_t bits = 0;
    ASSERT_EQ(MdUtilsFormatColorIDEx(id, nullptr, nullptr, &bits, nullptr, nullptr), MOK);
    const int bpp = int(bits / 8);
    MdBitmap b = {};
    b.colorId = id;
    // One pixel more than the mark each way, the smallest size that is accepted: the next test
    // shows that a width of 62 or a height of 20 is refused.
    b.width = 63;
    b.height = 21;
    ASSERT_EQ(MdBitmapAlloc(&b), MOK);
    std::memset(b.plane[0], 0x77, size_t(b.pitch[0]) * 21);
    ASSERT_EQ(MdUtilsAddLogo(&b, 100, 100), MOK);  // moved to (1, 1)
    // Alpha byte positions: byte 3 of B,G,R,A and R,G,B,A; byte 0 of the others.
    const int alpha = id == MD_COLOR_ARGB32 || id == MD_COLOR_ABGR32   ? 3
                      : id == MD_COLOR_RGBA32 || id == MD_COLOR_BGRA32 ? 0
                                                                       : -1;
    int changed = 0;
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 63; ++x) {
            const uint8_t* p = b.plane[0] + y * b.pitch[0] + x * bpp;
            bool touched = false;
            // One differing byte is enough, so a change to alpha alone would also count as touched
            // and then fail the alpha check.
            for (int k = 0; k < bpp; ++k) touched |= p[k] != 0x77;
            if (!touched) continue;
            ++changed;
            // The bound is tighter than the box. From (1, 1) the box reaches x = 62 and y = 20,
            // but its last two columns and rows are expected to stay unwritten.
            EXPECT_TRUE(x >= 1 && x < 61 && y >= 1 && y < 19) << x << "," << y;
            if (alpha >= 0) EXPECT_EQ(p[alpha], 0x77) << "alpha at " << x << "," << y;
        }
    // Without this, a call that drew nothing would pass the checks in the loop.
    EXPECT_GT(changed, 100);
    MdBitmapFree(&b);
}

INSTANTIATE_TEST_SUITE_P(Ids, Mark,
                         testing::Values(MD_COLOR_RGB565, MD_COLOR_BGR565, MD_COLOR_RGB24,
                                         MD_COLOR_BGR24, MD_COLOR_ARGB32, MD_COLOR_ABGR32,
                                         MD_COLOR_RGBA32, MD_COLOR_BGRA32));

// A plain test can reuse the suite name because the parameterised ones are registered under the
// prefix Ids/.
TEST(Mark, ColoursAndRefusals) {
    MdBitmap b = {};
    b.colorId = MD_COLOR_RGB24;
    b.width = 70;
    b.height = 30;
    ASSERT_EQ(MdBitmapAlloc(&b), MOK);
    std::memset(b.plane[0], 0x77, size_t(b.pitch[0]) * 30);
    // The negative x is moved to 0. The y of 3 is kept, since a mark 20 high fits in 30 rows from
    // there.
    ASSERT_EQ(MdUtilsAddLogo(&b, -5, 3), MOK);
    // Every written pixel is black or the mark colour, stored B, G, R.
    int black = 0, colour = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 70; ++x) {
            const uint8_t* p = b.plane[0] + y * b.pitch[0] + 3 * x;
            if (p[0] == 0x77 && p[1] == 0x77 && p[2] == 0x77) continue;
            EXPECT_LT(x, 60);
            EXPECT_GE(y, 3);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0)
                ++black;
            else if (p[0] == 45 && p[1] == 16 && p[2] == 246)
                ++colour;
            else
                ADD_FAILURE() << "pixel " << x << "," << y;
        }
    EXPECT_GT(black, 0);
    EXPECT_GT(colour, 0);
    // Only the record shrinks; the planes stay allocated for 70 x 30. The bitmap must be strictly
    // larger than the mark, so an exact fit is refused.
    b.width = 62;
    EXPECT_EQ(MdUtilsAddLogo(&b, 0, 0), MERR_INVALID_PARAM);
    b.width = 70;
    b.height = 20;
    EXPECT_EQ(MdUtilsAddLogo(&b, 0, 0), MERR_INVALID_PARAM);
    b.height = 30;
    b.colorId = MD_COLOR_I420;  // not drawn on
    EXPECT_EQ(MdUtilsAddLogo(&b, 0, 0), MOK);
    EXPECT_EQ(MdUtilsAddLogo(nullptr, 0, 0), MERR_INVALID_PARAM);
    int32_t w = 0, h = 0;
    EXPECT_EQ(MdUtilsGetLogoSize(&w, &h), MOK);
    EXPECT_EQ(w, 62);
    EXPECT_EQ(h, 20);
    EXPECT_EQ(MdUtilsGetLogoSize(nullptr, &h), MERR_INVALID_PARAM);
    // The 16-bit formats can borrow this buffer because they need two bytes a pixel where it has
    // three.
    for (uint32_t id : {MD_COLOR_RGB565, MD_COLOR_BGR565, MD_COLOR_RGB24, MD_COLOR_BGR24}) {
        b.colorId = id;
        EXPECT_EQ(MdUtilAddLogoEx(&b), MOK);
    }
    b.colorId = MD_COLOR_ARGB32;
    // Unlike MdUtilsAddLogo, this entry point does not take 32-bit formats.
    EXPECT_EQ(MdUtilAddLogoEx(&b), MERR_UNSUPPORTED);
    EXPECT_EQ(MdUtilAddLogoEx(nullptr), MERR_INVALID_PARAM);
    // Puts back the format the planes were allocated with before the record is freed.
    b.colorId = MD_COLOR_RGB24;
    MdBitmapFree(&b);
}

TEST(MaskBuffer, DistanceAlongTheFirstDifferingChannel) {
    MdBitmap src = {}, mask = {};
    src.colorId = MD_COLOR_RGB24;
    mask.colorId = MD_COLOR_GRAY8;
    src.width = mask.width = 6;
    src.height = mask.height = 1;
    ASSERT_EQ(MdBitmapAlloc(&src), MOK);
    ASSERT_EQ(MdBitmapAlloc(&mask), MOK);
    // Pixel bytes are compared with the colours' bits 16-23, 8-15, 0-7.
    const uint8_t pixels[6][3] = {{128, 0, 0}, {255, 255, 255}, {0, 0, 0},
                                  {64, 9, 9},  {255, 0, 0},     {0, 255, 255}};
    std::memcpy(src.plane[0], pixels, sizeof pixels);
    ASSERT_EQ(MdGetMaskBuffer(&src, 0xFFFFFF, 0x000000, &mask), MOK);
    // The mask is 255 - w, where w = 255 * (p - second) / (first - second), clamped to 0..255. For
    // byte 128 w is 128 and the mask 127. Only byte 0 counts here, as the colours already differ
    // in bits 16-23: {0, 255, 255} gives 255.
    const uint8_t expected[6] = {127, 0, 255, 191, 0, 255};
    EXPECT_EQ(std::memcmp(mask.plane[0], expected, 6), 0);
    // Outside the span between the colours both ways.
    const uint8_t outside[2][3] = {{50, 0, 0}, {250, 0, 0}};
    std::memcpy(src.plane[0], outside, sizeof outside);
    ASSERT_EQ(MdGetMaskBuffer(&src, 0xC80000, 0x640000, &mask), MOK);
    // The colours' channels are 200 and 100, so byte 50 gives 255 * (50 - 100) / 100 = -127 after
    // truncation. Clamping w to 0 makes the mask 255.
    EXPECT_EQ(mask.plane[0][0], 255);  // w = -127
    EXPECT_EQ(mask.plane[0][1], 0);    // w = 382
    // Equal colours have no differing channel to measure along, and their span would be a zero
    // divisor.
    EXPECT_EQ(MdGetMaskBuffer(&src, 0x123456, 0x123456, &mask), MERR_INVALID_PARAM);
    mask.colorId = MD_COLOR_GRAY8_FULL;
    EXPECT_EQ(MdGetMaskBuffer(&src, 1, 2, &mask), MERR_UNSUPPORTED);
    mask.colorId = MD_COLOR_GRAY8;
    // The mask must match the source's size; 5 against 6 is refused.
    mask.width = 5;
    EXPECT_EQ(MdGetMaskBuffer(&src, 1, 2, &mask), MERR_INVALID_PARAM);
    EXPECT_EQ(MdGetMaskBuffer(nullptr, 1, 2, &mask), MERR_INVALID_PARAM);
    MdBitmapFree(&src);
    MdBitmapFree(&mask);
}

TEST(CopyStream, WholeStreamsAndFailures) {
    std::vector<uint8_t> data(200000);
    lupex::test::Rng(9).Fill(data.data(), data.size());
    MemoryStream src(data);
    // Starts the source away from 0 to show that the copy takes the whole stream, not just the
    // rest from the current position.
    MStreamSeek(src.get(), MSTREAM_SEEK_START, 1234);
    MStream* dst = MStreamOpenFromMemoryBlock(nullptr, 0);
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(MdUtilCopyStream(src.get(), dst), MOK);
    ASSERT_EQ(MStreamGetSize(dst), int32_t(data.size()));
    std::vector<uint8_t> back(data.size());
    // The read must start at the first byte, wherever the copy left the position.
    MStreamSeek(dst, MSTREAM_SEEK_START, 0);
    ASSERT_EQ(MStreamRead(dst, back.data(), int32_t(back.size())), int32_t(back.size()));
    EXPECT_EQ(back, data);
    MStreamClose(dst);
    // A null output counts as success, whereas a null input, at the end of this test, is an error.
    EXPECT_EQ(MdUtilCopyStream(src.get(), nullptr), MOK);
    // An output that cannot take the data is a write failure, not success.
    std::vector<uint8_t> small(1000);
    MemoryStream full(small);
    EXPECT_EQ(MdUtilCopyStream(src.get(), full.get()), MERR_WRITE);
    // An empty stream copies nothing.
    MemoryStream empty(nullptr, 0);
    MemoryStream out(small);
    EXPECT_EQ(MdUtilCopyStream(empty.get(), out.get()), MOK);
    EXPECT_EQ(MdUtilCopyStream(nullptr, out.get()), MERR_INVALID_PARAM);
}

}  // namespace
