// Table-driven bilinear resizing against OpenCV's corner-aligned bilinear warp
// (its 1/32 positions against our Q7 weights: at most 2 apart on steep
// content), band splits, the table format and its limits.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "engine/upscale/osc.h"
#include "tests/common/test_util.h"

namespace {

// OpenCV is the oracle here; its own worker threads are not needed.
const int kOpenCvThreads = (cv::setNumThreads(0), 0);

// Sizes in pixels; channels is 1 or 2 because the test turns it into CV_8UC1 or CV_8UC2.
struct Case {
    int sw, sh, dw, dh, channels;
};

class Bilinear : public ::testing::TestWithParam<Case> {};

TEST_P(Bilinear, MatchesOpenCvAndSplitsAnywhere) {
    const Case c = GetParam();
    lupex::test::Rng rng(21);
    cv::Mat src(c.sh, c.sw, c.channels == 1 ? CV_8UC1 : CV_8UC2);
    // x counts bytes, so the two channels of a pixel follow different phases. The sine spans 28 to
    // 228 and the noise adds -4 to 4, so the sum stays within 24 to 232 and the cast does not
    // wrap.
    for (int y = 0; y < c.sh; ++y)
        for (int x = 0; x < c.sw * c.channels; ++x)
            src.ptr(y)[x] =
                uint8_t(128 + 100 * std::sin(0.3 * x + 0.2 * y) + int(rng.Below(9)) - 4);
    BL_RESIZE_TABLE* t = nullptr;
    ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, c.sw, c.sh, c.channels, c.dw, c.dh, &t), MOK);
    cv::Mat ours(c.dh, c.dw, src.type()), split(c.dh, c.dw, src.type());
    ASSERT_EQ(ImageResize_BL(src.ptr(), c.sw, c.sh, int(src.step), c.channels, ours.ptr(), c.dw,
                             c.dh, 0, c.dh, int(ours.step), &t),
              MOK);
    // Each cut makes the bands [0, k) and [k, dh), at 1, 200 and 301 for 600 rows. Both calls pass
    // the pointer to row 0 of the destination, not to the band's first row, and share one table.
    for (int k : {1, c.dh / 3, c.dh / 2 + 1}) {
        ASSERT_EQ(ImageResize_BL(src.ptr(), c.sw, c.sh, int(src.step), c.channels, split.ptr(),
                                 c.dw, c.dh, 0, k, int(split.step), &t),
                  MOK);
        ASSERT_EQ(ImageResize_BL(src.ptr(), c.sw, c.sh, int(src.step), c.channels, split.ptr(),
                                 c.dw, c.dh, k, c.dh, int(split.step), &t),
                  MOK);
        ASSERT_EQ(cv::norm(ours, split, cv::NORM_INF), 0) << "split at " << k;
    }
    MMemFree(nullptr, t);
    cv::Mat ref;
    // Maps destination to source, hence WARP_INVERSE_MAP, with no half-pixel shift: for 320 to 800
    // the factor is 0.4, so column 5 reads source column 2. Column 799 lands at 319.6, past the
    // last sample, where BORDER_REPLICATE supplies the neighbour.
    const cv::Matx23d m(double(c.sw) / c.dw, 0, 0, 0, double(c.sh) / c.dh, 0);
    cv::warpAffine(src, ref, m, ours.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    EXPECT_LE(cv::norm(ours, ref, cv::NORM_INF), 2.0);
    // total() counts pixels, so the channel factor makes this a mean per byte.
    EXPECT_LT(cv::norm(ours, ref, cv::NORM_L1) / double(ours.total() * ours.channels()), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Bilinear,
                         ::testing::Values(Case{320, 240, 800, 600, 1}, Case{960, 720, 800, 600, 1},
                                           Case{160, 120, 400, 300, 2}, Case{64, 48, 61, 97, 2},
                                           Case{31, 17, 31, 40, 1}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             const Case& c = i.param;
                             return std::to_string(c.sw) + "x" + std::to_string(c.sh) + "_to_" +
                                    std::to_string(c.dw) + "x" + std::to_string(c.dh) + "_c" +
                                    std::to_string(c.channels);
                         });

TEST(Bilinear, ColumnEntriesOfTwoToFour) {
    BL_RESIZE_TABLE* t = nullptr;
    ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, 2, 2, 1, 4, 4, &t), MOK);
    const int32_t* words = reinterpret_cast<const int32_t*>(t);
    // The column entries follow one leading word and 2 x 4 further words.
    const int32_t* cols = words + 1 + 2 * 4;
    EXPECT_EQ(words[0], 2);  // the first column clamped to the last source column
    EXPECT_EQ(cols[0], 0);
    // Column 1 lies at source 0.5: index 0 in the low 16 bits, weight 64 of 128 above them. Column
    // 3 lies at 1.5 but has no right neighbour, so it holds index 1 with weight 0.
    EXPECT_EQ(cols[1], 0 | (64 << 16));
    EXPECT_EQ(cols[2], 1);
    EXPECT_EQ(cols[3], 1);
    const uint8_t src[4] = {10, 50, 90, 130};
    uint8_t dst[16];
    ASSERT_EQ(ImageResize_BL(src, 2, 2, 2, 1, dst, 4, 4, 0, 4, 4, &t), MOK);
    EXPECT_EQ(dst[0], 10);
    EXPECT_EQ(dst[1], 30);
    EXPECT_EQ(dst[2], 50);
    EXPECT_EQ(dst[3], 50);
    EXPECT_EQ(dst[15], 130);  // last rows take the last source row alone
    MMemFree(nullptr, t);
}

TEST(Bilinear, EqualSizesCopyWithoutATableAndRefusals) {
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t dst[8] = {};
    EXPECT_EQ(ImageResize_BL(src, 4, 2, 4, 1, dst, 4, 2, 0, 2, 4, nullptr), MOK);
    EXPECT_EQ(dst[7], 8);
    BL_RESIZE_TABLE* none = nullptr;
    EXPECT_EQ(ImageResize_BL(src, 4, 2, 4, 1, dst, 2, 2, 0, 2, 4, &none), MERR_INVALID_PARAM);
    // The table is null here too, so the channel count has to be refused before the table is
    // looked at.
    EXPECT_EQ(ImageResize_BL(src, 4, 2, 4, 3, dst, 2, 2, 0, 2, 4, &none), MERR_UNSUPPORTED);
    BL_RESIZE_TABLE* t = nullptr;
    // 70000 does not fit the 16-bit source index of a column entry.
    EXPECT_EQ(ImageResize_AllocMem_BL(nullptr, 70000, 2, 1, 4, 4, &t), MERR_INVALID_PARAM);
    EXPECT_EQ(ImageResize_AllocMem_BL(nullptr, 2, 2, 1, 65536, 4, &t), MERR_INVALID_PARAM);
    EXPECT_EQ(ImageResize_AllocMem_BL(nullptr, 2, 2, 3, 4, 4, &t), MERR_UNSUPPORTED);
    EXPECT_EQ(t, nullptr);
    BL_RESIZE_TABLE* from = nullptr;
    ASSERT_EQ(ImageResize_AllocMem_BL(nullptr, 8, 8, 2, 5, 5, &from), MOK);
    ASSERT_EQ(ImageResize_CpyMem_BL(nullptr, 8, 8, 2, 5, 5, &from, &t), MOK);
    // The whole table is compared: 1 + 20 + 5 + 5 = 31 words, or 124 bytes. The copy is a separate
    // allocation with its own free.
    EXPECT_EQ(std::memcmp(from, t, 4 * (1 + 2 * 2 * 5 + 5 + 5)), 0);
    MMemFree(nullptr, from);
    MMemFree(nullptr, t);
}

}  // namespace
