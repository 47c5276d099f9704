// The unsharp masks and the Laplacian sharpener against direct models that
// read the untouched input (and OpenCV's separable filter for the 3 x 3
// blur), the two-thread mask against its halves, sub-images of wider parents,
// packed layouts, tiny planes and bad arguments.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

#include "engine/core/thread_split.h"
#include "engine/upscale/osr_filters.h"
#include "tests/engine/upscale/filter_test_util.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

using lupex::test::FillMixed;
using lupex::test::OwnedImage;
using lupex::test::PhotoLuma;
using lupex::test::Plane;

OSVLOFFSCREEN View(Plane& p, uint32_t format = OSVL_PAF_NV21) {
    OSVLOFFSCREEN d{};
    d.format = format;
    d.width = p.width;
    d.height = p.height;
    d.plane[0] = p.data();
    d.pitch[0] = p.pitch;
    return d;
}

// The mask over rows [y0, y0 + rows) as an image of its own: column blur
// rounded, row blur rounded, p + ((p - b) x 5 >> 4), edges repeated.
Plane ModelMask(const Plane& in, const std::vector<int>& taps, int shift, int y0, int rows,
                int stride = 1, int offset = 0, int width = -1) {
    Plane out = in;
    const int w = width < 0 ? in.width : width, r = int(taps.size()) / 2;
    auto s = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, rows - 1);
        return int(in.bytes[size_t(y0 + y) * in.pitch + stride * x + offset]);
    };
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x) {
            auto column = [&](int cx) {
                int v = 1 << (shift - 1);
                for (int k = -r; k <= r; ++k) v += taps[k + r] * s(cx, y + k);
                return v >> shift;
            };
            int b = 1 << (shift - 1);
            for (int k = -r; k <= r; ++k) b += taps[k + r] * column(std::clamp(x + k, 0, w - 1));
            b >>= shift;
            const int p = s(x, y);
            out.bytes[size_t(y0 + y) * in.pitch + stride * x + offset] =
                uint8_t(std::clamp(p + (((p - b) * 5) >> 4), 0, 255));
        }
    return out;
}

Plane Model3(const Plane& in, int y0, int rows) {
    return ModelMask(in, {1, 2, 1}, 2, y0, rows);
}

TEST(Unsharp, ThreeByThreeMaskFollowsTheRuleAndOpenCv) {
    // A single 200 in a plane of 100: 223 at the pixel, 95 beside it.
    Plane dot(9, 7);
    std::fill(dot.bytes.begin(), dot.bytes.end(), 100);
    dot.at(4, 3) = 200;
    OSVLOFFSCREEN d = View(dot);
    ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
    EXPECT_EQ(dot.at(4, 3), 223);
    EXPECT_EQ(dot.at(5, 3), 95);
    // A photograph: the direct model exactly; OpenCV's single-rounding
    // binomial within 1 of the blur, so the output within 1 as well.
    const Plane in = PhotoLuma("camera.png", 317, 211, 5);
    Plane p = in;
    d = View(p);
    ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
    EXPECT_TRUE(p.SamePixels(Model3(in, 0, in.height)));
    EXPECT_TRUE(p.PaddingIntact());
    Plane src = in;
    cv::Mat blur, k = (cv::Mat_<float>(1, 3) << 0.25f, 0.5f, 0.25f);
    cv::sepFilter2D(src.Mat(), blur, CV_32F, k, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    int worst = 0;
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const int q = in.at(x, y), b = int(std::lround(blur.at<float>(y, x)));
            const int ref = std::clamp(q + (((q - b) * 5) >> 4), 0, 255);
            worst = std::max(worst, std::abs(ref - p.at(x, y)));
        }
    EXPECT_LE(worst, 1);
}

TEST(Unsharp, FiveByFiveMaskKeepsPackedChroma) {
    const Plane grey = PhotoLuma("astronaut.png", 151, 97, 3);
    Plane p = grey;
    OSVLOFFSCREEN d = View(p, OSVL_PAF_I420);
    ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &d), MOK);
    EXPECT_TRUE(p.SamePixels(ModelMask(grey, {2, 3, 6, 3, 2}, 4, 0, grey.height)));
    for (uint32_t format : {OSVL_PAF_YUYV, OSVL_PAF_UYVY}) {
        const int offset = format == OSVL_PAF_UYVY ? 1 : 0;
        Plane packed(2 * 75, 60, 4);
        FillMixed(packed, format);
        const Plane before = packed;
        OSVLOFFSCREEN v = View(packed, format);
        v.width = 75;
        ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &v), MOK);
        const Plane expect = ModelMask(before, {2, 3, 6, 3, 2}, 4, 0, 60, 2, offset, 75);
        EXPECT_EQ(packed.bytes, expect.bytes) << "format " << format;
    }
    // Planes of one and two rows, one column.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{5, 2}, std::pair{1, 6}}) {
        Plane t(w, h, 2);
        FillMixed(t, 1);
        const Plane before = t;
        OSVLOFFSCREEN v = View(t);
        ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &v), MOK);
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
    Plane sub(120, 50, 180);
    sub.bytes = parent.bytes;
    const Plane before = sub;
    OSVLOFFSCREEN d = View(sub);
    ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
    ASSERT_EQ(otvImage_Sharpen5x5(nullptr, &d), MOK);
    Image_Laplacian_Sharpen(nullptr, &d);
    for (int y = 0; y < 50; ++y)
        for (int x = 120; x < 300; ++x) ASSERT_EQ(sub.at(x, y), before.at(x, y));
}

TEST(Unsharp, RefusesBadImagesAndReportsExhaustedMemory) {
    Plane p(64, 16);
    FillMixed(p, 5);
    const Plane before = p;
    OSVLOFFSCREEN d = View(p);
    EXPECT_EQ(otvImage_Sharpen3x3(nullptr, nullptr), MERR_INVALID_PARAM);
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
    Plane wide(2000, 4);
    OSVLOFFSCREEN w = View(wide);
    EXPECT_EQ(otvImage_Sharpen3x3(pool, &w), MERR_NO_MEMORY);
    EXPECT_EQ(otvImage_Sharpen5x5(pool, &w), MERR_NO_MEMORY);
    OTV_ENGINE e{};
    e.magic = 988;
    EXPECT_EQ(Image_Gaussian_Sharpen(pool, &e, &w), MERR_NO_MEMORY);
    Image_Laplacian_Sharpen(pool, &w);
    EXPECT_TRUE(wide.PaddingIntact());
    EXPECT_TRUE(std::all_of(wide.bytes.begin(), wide.bytes.end(),
                            [](uint8_t v) { return v == lupex::test::kCanary; }));
    OTV_ENGINE closed{};
    EXPECT_EQ(Image_Gaussian_Sharpen(nullptr, &closed, &d), MERR_INVALID_PARAM);
    EXPECT_EQ(Image_Gaussian_Sharpen(nullptr, nullptr, &d), MERR_INVALID_PARAM);
    EXPECT_TRUE(p.SamePixels(before));
}

// The two-thread mask: each half an image of its own (the rows at the seam
// differ from the one-pass mask), an odd last row untouched, the same bytes
// however many threads could be made, and the engine's slots empty after.
TEST(UnsharpThreads, HalvesAreImagesOfTheirOwn) {
    for (int h : {480, 301, 3, 2, 1}) {
        const Plane in = PhotoLuma("chelsea.png", 640, h);
        Plane expect = Model3(in, 0, h / 2);
        expect = Model3(expect, h / 2, h / 2);
        for (int failures = 0; failures <= 4; ++failures) {
            Plane p = in;
            OSVLOFFSCREEN d = View(p);
            OTV_ENGINE e{};
            e.magic = 988;
            e.workerResult1 = e.workerResult2 = 7;
            lupex::engine::FailNextCreationsForTesting(failures);
            const MStatus st = Image_Gaussian_Sharpen(nullptr, &e, &d);
            lupex::engine::FailNextCreationsForTesting(0);
            ASSERT_EQ(st, MOK);
            ASSERT_TRUE(p.SamePixels(expect)) << "height " << h << ", " << failures << " failures";
            EXPECT_EQ(e.workerResult1, 0);
            EXPECT_EQ(e.workerResult2, 0);
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(e.doneEvent[k], nullptr);
                EXPECT_EQ(e.workerThread[k].started, 0);
            }
        }
        if (h == 480) {
            Plane whole = in;
            OSVLOFFSCREEN d = View(whole);
            ASSERT_EQ(otvImage_Sharpen3x3(nullptr, &d), MOK);
            EXPECT_FALSE(whole.SamePixels(expect)) << "the seam rows should differ";
        }
    }
}

}  // namespace
