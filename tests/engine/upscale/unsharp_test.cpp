// The unsharp masks and the Laplacian sharpener against direct models that
// read the untouched input (and OpenCV's separable filter for the 3 x 3
// blur), sub-images of wider parents, packed layouts, tiny planes and bad
// arguments.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

#include "engine/core/thread_split.h"
#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"
#include "tests/engine/upscale/unsharp_model.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::test::FillMixed;
using lupex::test::Model3;
using lupex::test::ModelMask;
using lupex::test::PhotoLuma;
using lupex::test::Plane;
using lupex::test::View;

TEST(Unsharp, ThreeByThreeMaskFollowsTheRuleAndOpenCv) {
    // A single 200 in a plane of 100: 223 at the pixel, 95 beside it.
    Plane dot(9, 7);
    std::fill(dot.bytes.begin(), dot.bytes.end(), 100);
    // The spike is more than one pixel from every edge, so no edge repeat enters the two values
    // checked below.
    dot.at(4, 3) = 200;
    OSVLOFFSCREEN d = View(dot);
    ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
    // The column through the spike blurs to (100 + 400 + 100 + 2) >> 2 = 150 and its neighbours
    // stay 100, so the row blur gives (100 + 300 + 100 + 2) >> 2 = 125 and the pixel becomes 200 +
    // (75 * 5 >> 4) = 223.
    EXPECT_EQ(dot.at(4, 3), 223);
    // Here the blur is (150 + 200 + 100 + 2) >> 2 = 113. The shift rounds towards minus infinity,
    // so -13 * 5 >> 4 is -5, not -4, and the result is 95.
    EXPECT_EQ(dot.at(5, 3), 95);
    // A photograph: the direct model exactly; OpenCV's single-rounding
    // binomial within 1 of the blur, so the output within 1 as well.
    const Plane in = PhotoLuma("camera.png", 317, 211, 5);
    Plane p = in;
    d = View(p);
    ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
    EXPECT_TRUE(p.SamePixels(Model3(in, 0, in.height)));
    EXPECT_TRUE(p.PaddingIntact());
    // cv::Mat takes a non-const pointer and does not copy the pixels, so it wraps a copy of the
    // const input that has to outlive the filter call.
    Plane src = in;
    cv::Mat blur, k = (cv::Mat_<float>(1, 3) << 0.25f, 0.5f, 0.25f);
    // BORDER_REPLICATE matches the repeated edges of the model, and CV_32F keeps the fractions so
    // that the only rounding is the lround below.
    cv::sepFilter2D(cv::Mat(src.height, src.width, CV_8UC1, src.data(), size_t(src.pitch)), blur,
                    CV_32F, k, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    int worst = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int q = in.at(x, y), b = int(std::lround(blur.at<float>(y, x)));
            // Moving b by 1 moves the product by 5, less than the 16 of the shift, so the result
            // moves by at most 1.
            const int ref = std::clamp(q + (((q - b) * 5) >> 4), 0, 255);
            worst = std::max(worst, std::abs(ref - p.at(x, y)));
        }
    EXPECT_LE(worst, 1);
}

TEST(Unsharp, FiveByFiveMaskKeepsPackedChroma) {
    const Plane grey = PhotoLuma("astronaut.png", 151, 97, 3);
    Plane p = grey;
    // View sets only plane[0], so the call has to succeed on the luma with the I420 chroma
    // pointers null.
    OSVLOFFSCREEN d = View(p, OSVL_PAF_I420);
    ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &d), MOK);
    // The taps add up to 16, which the shift of 4 divides out again, so flat areas keep their
    // value.
    EXPECT_TRUE(p.SamePixels(ModelMask(grey, {2, 3, 6, 3, 2}, 4, 0, grey.height)));
    for (uint32_t format : {OSVL_PAF_YUYV, OSVL_PAF_UYVY}) {
        // Luma is every second byte: the even ones in YUYV, the odd ones in UYVY.
        const int offset = format == OSVL_PAF_UYVY ? 1 : 0;
        Plane packed(2 * 75, 60, 4);
        FillMixed(packed, format);
        const Plane before = packed;
        OSVLOFFSCREEN v = View(packed, format);
        // View copied the plane's width of 150 bytes; the image width counts pixels, two bytes
        // each.
        v.width = 75;
        ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &v), MOK);
        const Plane expect = ModelMask(before, {2, 3, 6, 3, 2}, 4, 0, 60, 2, offset, 75);
        // The model starts as a copy of its input and writes luma only, so comparing whole buffers
        // also proves chroma and padding unchanged.
        EXPECT_EQ(packed.bytes, expect.bytes) << "format " << format;
    }
    // Planes of one and two rows, one column.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 2}, std::pair{1, 6}}) {
        Plane t(w, h, 2);
        FillMixed(t, 1);
        const Plane before = t;
        OSVLOFFSCREEN v = View(t);
        ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &v), MOK);
        // The taps reach two pixels out, past these planes. With two rows, row 0 reads rows 0, 0,
        // 0, 1, 1; in the 1 x 1 plane each tap reads the same pixel, which therefore keeps its
        // value.
        EXPECT_TRUE(t.SamePixels(ModelMask(before, {2, 3, 6, 3, 2}, 4, 0, h)));
        EXPECT_TRUE(t.PaddingIntact());
    }
}

TEST(Unsharp, LaplacianClampsInsteadOfWrapping) {
    Plane in(40, 30, 3);
    FillMixed(in, 2);
    in.at(10, 10) = 250;  // brighter than its neighbours: 250 + L goes past 255
    Plane p = in;
    OSVLOFFSCREEN d = View(p);
    Image_Laplacian_Sharpen(nullptr, &d);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            int expect = in.at(x, y);
            // The outermost rows and columns must come through unchanged. Inside, neighbours are
            // read from the untouched input, so a filter that reads back its own output fails.
            if (x > 0 && y > 0 && x < in.width - 1 && y < in.height - 1)
                expect = std::clamp(5 * expect - in.at(x - 1, y) - in.at(x + 1, y) -
                                        in.at(x, y - 1) - in.at(x, y + 1),
                                    0, 255);
            ASSERT_EQ(p.at(x, y), expect) << x << "," << y;
        }
    EXPECT_TRUE(p.PaddingIntact());
}

// A sub-image of a wider parent: only the image's own bytes change.
TEST(Unsharp, SubImagesLeaveTheirParentAlone) {
    Plane parent(300, 50, 0);
    FillMixed(parent, 4);
    // A pitch of 120 + 180 = 300 equals the parent's, so its bytes can be copied over whole and
    // columns 120 to 299 count as padding.
    Plane sub(120, 50, 180);
    sub.bytes = parent.bytes;
    const Plane before = sub;
    OSVLOFFSCREEN d = View(sub);
    ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
    ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &d), MOK);
    Image_Laplacian_Sharpen(nullptr, &d);
    // PaddingIntact does not fit here because the padding holds parent pixels, so those columns
    // are compared with the copy, once for all three filters.
    for (int y = 0; y < 50; ++y)
        for (int x = 120; x < 300; ++x) ASSERT_EQ(sub.at(x, y), before.at(x, y));
}

TEST(Unsharp, RefusesBadImagesAndReportsExhaustedMemory) {
    Plane p(64, 16);
    FillMixed(p, 5);
    const Plane before = p;
    OSVLOFFSCREEN d = View(p);
    EXPECT_EQ(otvImage_Sharpen3x3(nullptr, nullptr), MERR_INVALID_PARAM);
    // Each case starts from the valid d and spoils one field, so the refusal can only come from
    // that field.
    OSVLOFFSCREEN bad = d;
    bad.pitch[0] = 63;
    EXPECT_EQ(otvImage_Sharpen3x3(nullptr, &bad), MERR_INVALID_PARAM);
    bad = d;
    bad.plane[0] = nullptr;
    EXPECT_EQ(otvImage_Sharpen5x5(nullptr, &bad), MERR_INVALID_PARAM);
    bad = d;
    bad.format = OSVL_PAF_YUYV;  // a packed row of 64 pixels needs 128 bytes
    EXPECT_EQ(otvImage_Sharpen5x5(nullptr, &bad), MERR_INVALID_PARAM);
    Image_Laplacian_Sharpen(nullptr, nullptr);
    EXPECT_EQ(thread_Image_sharpen(nullptr, p.data(), 64, 16, p.pitch), MERR_INVALID_PARAM);
    EXPECT_EQ(thread_Image_sharpen3X3(nullptr), 0);
    std::vector<uint8_t> block(1024);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    // One row of 2000 bytes is already larger than the whole 1024-byte pool.
    Plane wide(2000, 4);
    OSVLOFFSCREEN w = View(wide);
    EXPECT_EQ(otvImage_Sharpen3x3(pool, &w), MERR_NO_MEMORY);
    EXPECT_EQ(otvImage_Sharpen5x5(pool, &w), MERR_NO_MEMORY);
    OTV_ENGINE e{};
    // An engine without this value is refused as a bad argument, as the closed one below, before
    // memory matters.
    e.magic = 988;
    EXPECT_EQ(Image_Gaussian_Sharpen(pool, &e, &w), MERR_NO_MEMORY);
    Image_Laplacian_Sharpen(pool, &w);
    EXPECT_TRUE(wide.PaddingIntact());
    EXPECT_TRUE(std::all_of(wide.bytes.begin(), wide.bytes.end(),
                            [](uint8_t v) { return v == lupex::test::kCanary; }));
    OTV_ENGINE closed{};
    EXPECT_EQ(Image_Gaussian_Sharpen(nullptr, &closed, &d), MERR_INVALID_PARAM);
    EXPECT_EQ(Image_Gaussian_Sharpen(nullptr, nullptr, &d), MERR_INVALID_PARAM);
    // d and the copies with only a changed pitch or format point into p, so one comparison covers
    // all these refused calls.
    EXPECT_TRUE(p.SamePixels(before));
}

}  // namespace
