// Plane-image records: sub-images, crop rectangles, the engine's allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/otv.h"

namespace {

// The record borrows the memory of store, so store must outlive it and must not be reused for a
// second frame meanwhile. All three planes are set whatever the format, each with the pitch w +
// 16.
OSVLOFFSCREEN Frame(uint32_t format, int32_t w, int32_t h, std::vector<uint8_t>& store) {
    OSVLOFFSCREEN f{};
    f.format = format;
    f.width = w;
    f.height = h;
    const int32_t pitch = w + 16;
    store.assign(size_t(pitch) * h * 3, 0);
    f.plane[0] = store.data();
    f.pitch[0] = pitch;
    f.plane[1] = store.data() + size_t(pitch) * h;
    f.pitch[1] = pitch;
    f.plane[2] = store.data() + size_t(pitch) * h * 2;
    f.pitch[2] = pitch;
    return f;
}

TEST(CheckRect, AcceptsCropsAboveHundredAndRoundsToEven) {
    std::vector<uint8_t> s;
    OSVLOFFSCREEN f = Frame(OSVL_PAF_NV21, 1000, 800, s);
    // The size limit is strict: 101 x 101 passes and 100 x 100 does not.
    MIntRect ok{0, 0, 101, 101}, small{0, 0, 100, 100}, odd{3, 5, 203, 205};
    EXPECT_EQ(Check_Rect(&f, &ok), 1);
    EXPECT_EQ(Check_Rect(&f, &small), 0);
    ASSERT_EQ(Check_Rect(&f, &odd), 1);
    // The rectangle is changed in place and grows outwards: left and top go down to even, right
    // and bottom go up, so 200 x 200 becomes 202 x 202.
    EXPECT_EQ(odd.left, 2);
    EXPECT_EQ(odd.top, 4);
    EXPECT_EQ(odd.right, 204);
    EXPECT_EQ(odd.bottom, 206);
    // One column beyond the 1000 pixel width is enough to be refused.
    MIntRect outside{0, 0, 1001, 500};
    EXPECT_EQ(Check_Rect(&f, &outside), 0);
    EXPECT_EQ(Check_Rect(&f, nullptr), 0);
}

struct SubImageCase {
    // An offset of -1 means that the plane is not checked for this format.
    uint32_t format;
    int64_t plane1Offset;  // for left 10, top 6, pitches P
    int64_t plane2Offset;
};

class SubImage : public ::testing::TestWithParam<SubImageCase> {};

TEST_P(SubImage, AdvancesPlanesByTheLayout) {
    std::vector<uint8_t> s;
    OSVLOFFSCREEN parent = Frame(GetParam().format, 200, 100, s);
    OSVLOFFSCREEN sub{};
    ASSERT_EQ(otvGetInterstedImg(&sub, 10, 6, 110, 56, &parent), &sub);
    const int64_t p = parent.pitch[0];
    EXPECT_EQ(sub.width, 100);
    EXPECT_EQ(sub.height, 50);
    const bool packed = GetParam().format == OSVL_PAF_YUYV || GetParam().format == OSVL_PAF_UYVY;
    // Packed formats take two bytes per pixel, so left 10 becomes 20 bytes. In the two-plane
    // formats the chroma column stays 10 bytes, and in I420 and I422 it halves to 5.
    EXPECT_EQ(sub.plane[0] - parent.plane[0], 6 * p + (packed ? 20 : 10));
    if (GetParam().plane1Offset >= 0)
        EXPECT_EQ(sub.plane[1] - parent.plane[1], GetParam().plane1Offset);
    if (GetParam().plane2Offset >= 0)
        EXPECT_EQ(sub.plane[2] - parent.plane[2], GetParam().plane2Offset);
    EXPECT_EQ(sub.pitch[0], parent.pitch[0]);
}

// Must equal the pitch that Frame gives a 200 pixel wide image, 200 + 16; the expected offsets
// below are built from it.
constexpr int64_t P = 216;
INSTANTIATE_TEST_SUITE_P(Formats, SubImage,
                         ::testing::Values(SubImageCase{OSVL_PAF_NV21, 3 * P + 10, -1},
                                           SubImageCase{OSVL_PAF_NV12, 3 * P + 10, -1},
                                           SubImageCase{OSVL_PAF_NV16, 6 * P + 10, -1},
                                           SubImageCase{OSVL_PAF_I420, 3 * P + 5, 3 * P + 5},
                                           SubImageCase{OSVL_PAF_I422, 6 * P + 5, 6 * P + 5},
                                           SubImageCase{OSVL_PAF_YUYV, -1, -1}),
                         [](const ::testing::TestParamInfo<SubImageCase>& i) {
                             return "x" + std::to_string(i.param.format);
                         });

TEST(ShiftInterstedRect, MovesAgainstTheShiftAndKeepsTheRemainder) {
    MIntRect rect{100, 100, 300, 200}, out{};
    OTV_SHIFT shift{-3, 5};
    // The rectangle may move by even steps, and what is left over goes back into shift.
    // Horizontally, -3 asks for a move of +3, which becomes +4 and leaves -3 + 4 = 1. Vertically,
    // 5 asks for -5, which becomes -4 and leaves 1.
    ShiftInterstedRect(&rect, &out, &shift, 300, 400);
    EXPECT_EQ(out.left, 104);
    EXPECT_EQ(out.top, 96);
    EXPECT_EQ(out.right, 304);
    EXPECT_EQ(out.bottom, 196);
    EXPECT_EQ(shift.dx, 1);
    EXPECT_EQ(shift.dy, 1);

    OTV_SHIFT far{-300, 0};
    // The image is 400 wide, height being passed before width. A move of +300 stops when the right
    // edge reaches 400, after 100 pixels, so the width is kept and -300 + 100 = -200 remains.
    ShiftInterstedRect(&rect, &out, &far, 300, 400);
    EXPECT_EQ(out.left, 200);
    EXPECT_EQ(out.right, 400);
    EXPECT_EQ(far.dx, -200);
}

TEST(GetInterstedRect, CentresTheCrop) {
    MIntRect r{};
    // Zoom 2 keeps 960 x 540 of 1920 x 1080, leaving margins of (1920 - 960) / 2 = 480 and (1080 -
    // 540) / 2 = 270.
    otvGetInterstedRect(&r, 1080, 1920, 2.0f);
    EXPECT_EQ(r.left, 480);
    EXPECT_EQ(r.top, 270);
    EXPECT_EQ(r.right, 1440);
    EXPECT_EQ(r.bottom, 810);
    // A zoom that cannot enlarge is no zoom, not a division by zero.
    for (float z : {0.0f, -1.0f, 0.5f}) {
        otvGetInterstedRect(&r, 1080, 1920, z);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.top, 0);
        EXPECT_EQ(r.right, 1920);
        EXPECT_EQ(r.bottom, 1080);
    }
}

TEST(CreatImage, LaysOutPlanesAndFillsGrey) {
    for (uint32_t f : {OSVL_PAF_I420, OSVL_PAF_NV21, OSVL_PAF_NV12}) {
        OSVLOFFSCREEN* img = nullptr;
        // Odd sizes are rounded down to even, 103 x 51 to 102 x 50, and the pitch is then padded
        // up to 104.
        ASSERT_EQ(Creat_Image(nullptr, &img, 103, 51, f), MOK);
        EXPECT_EQ(img->width, 102);
        EXPECT_EQ(img->height, 50);
        EXPECT_EQ(img->pitch[0], 104);
        EXPECT_EQ(img->plane[1], img->plane[0] + 104 * 50);
        if (f == OSVL_PAF_I420) {
            EXPECT_EQ(img->pitch[1], 52);
            EXPECT_EQ(img->plane[2], img->plane[1] + 52 * 25);
            // This is the last byte of the plane, and it lies past the 51 chroma samples of its
            // row, so the grey fill must cover the padding too.
            EXPECT_EQ(img->plane[2][51 + 52 * 24], 128);
        } else {
            EXPECT_EQ(img->pitch[1], 104);
            EXPECT_EQ(img->plane[1][104 * 25 - 1], 128);
        }
        Release_Image(nullptr, &img);
        // Release_Image clears the caller's pointer, which guards against a second use.
        EXPECT_EQ(img, nullptr);
    }
    OSVLOFFSCREEN* img = nullptr;
    EXPECT_EQ(Creat_Image(nullptr, nullptr, 10, 10, OSVL_PAF_I420), MERR_INVALID_PARAM);
    EXPECT_EQ(Creat_Image(nullptr, &img, 0, 10, OSVL_PAF_I420), MERR_INVALID_PARAM);
    // A width of 1 rounds down to 0, so it is refused like an empty image.
    EXPECT_EQ(Creat_Image(nullptr, &img, 1, 10, OSVL_PAF_I420), MERR_INVALID_PARAM);
    // 60000 * 60000 is 3.6 billion, more than a signed 32-bit size can hold, and must be refused
    // rather than wrap to a small allocation.
    EXPECT_EQ(Creat_Image(nullptr, &img, 60000, 60000, OSVL_PAF_NV21), MERR_INVALID_PARAM);
    EXPECT_EQ(Creat_Image(nullptr, &img, 10, 10, OSVL_PAF_YUYV), MERR_UNSUPPORTED);
    EXPECT_EQ(img, nullptr);
}

TEST(CreatImage, ExhaustedPoolGivesFourAndLeavesNothing) {
    std::vector<uint8_t> block(4096);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    OSVLOFFSCREEN* img = nullptr;
    // The planes alone need 200 * 200 * 3 / 2 = 60000 bytes, far more than the 4096 byte pool,
    // while the small image record could still fit. A failure at the pixel block must therefore
    // undo what came before it.
    EXPECT_EQ(Creat_Image(pool, &img, 200, 200, OSVL_PAF_NV21), MERR_NO_MEMORY);
    EXPECT_EQ(img, nullptr);
    // Everything was given back: the whole pool is free for one large block.
    void* all = MMemAlloc(pool, int32_t(block.size()) - 64);
    EXPECT_NE(all, nullptr);
    MMemFree(pool, all);
}

TEST(ImageDown16, SamplesEverySixteenthPixelWithinTheSource) {
    std::vector<uint8_t> s, d;
    OSVLOFFSCREEN src = Frame(OSVL_PAF_NV21, 40, 40, s), dst = Frame(OSVL_PAF_NV21, 8, 8, d);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) src.plane[0][y * src.pitch[0] + x] = uint8_t(y * 3 + x);
    // A 40 pixel axis has samples at 0, 16 and 32, so three destination pixels per axis are
    // written out of eight.
    Image_down_16(&src, &dst);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dst.plane[0][y * dst.pitch[0] + x], uint8_t(48 * y + 16 * x));
    // Destination pixels with no source sample (16 x 3 = 48 > 40) stay as they were.
    EXPECT_EQ(dst.plane[0][3], 0);
}

TEST(ImageRectCopy, CopiesLumaAndChromaOfTheClippedRectangle) {
    std::vector<uint8_t> s, d;
    OSVLOFFSCREEN src = Frame(OSVL_PAF_NV12, 64, 32, s), dst = Frame(OSVL_PAF_NV12, 16, 8, d);
    // Multiplying by the odd number 7 gives 256 different bytes in a row, so a copy displaced by
    // fewer than 256 bytes cannot match by accident.
    for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(i * 7);
    const MIntRect r{10, 4, 26, 12};
    Image_Rect_Copy(&src, &dst, &r);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(dst.plane[0] + y * dst.pitch[0],
                              src.plane[0] + (4 + y) * src.pitch[0] + 10, 16),
                  0);
    // Luma row 4 corresponds to chroma row 2, while column 10 stays at byte 10 because U and V are
    // interleaved.
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(dst.plane[1] + y * dst.pitch[1],
                              src.plane[1] + (2 + y) * src.pitch[1] + 10, 16),
                  0);
    const MIntRect beyond{60, 28, 200, 200};
    Image_Rect_Copy(&src, &dst, &beyond);  // clipped to 4 x 4, no read past the source
    // Column 63 is the last one of the source, so this checks that the clipping does not cut too
    // much. The first copy left another value here.
    EXPECT_EQ(dst.plane[0][3], src.plane[0][28 * src.pitch[0] + 63]);
}

}  // namespace
