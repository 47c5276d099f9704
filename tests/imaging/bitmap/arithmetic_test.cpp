// Colour depth, zoom and fit arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/test_util.h"
#include "imaging/imaging.h"

namespace {

TEST(ColorDepth, OldIdsAndArgbIds) {
    const struct {
        uint32_t id;
        int32_t bits;
    } cases[] = {{1, 24},
                 {4, 24},
                 {5, 16},
                 {17, 16},
                 {31, 16},
                 {33, 16},
                 {22, 1},
                 {23, 2},
                 {24, 4},
                 {25, 8},
                 {26, 1},
                 {28, 4},
                 {29, 8},
                 {30, 16},
                 {34, 32},
                 {37, 32},
                 {7, 0},
                 {15, 0},
                 {21, 0},
                 {38, 0},
                 {0, 0},
                 {MD_COLOR_ARGB32, 32},
                 {MD_COLOR_BGRA32, 32},
                 {MD_COLOR_RGB32, 0}};
    for (const auto& c : cases) EXPECT_EQ(MdUtilsGetColorDepth(c.id), c.bits) << c.id;
}

TEST(ReadU16LE, LittleEndian) {
    const uint8_t bytes[] = {0x34, 0x12};
    EXPECT_EQ(MdUtilsReadU16LE(bytes), 0x1234);
}

TEST(Zoom, RoundsHalfUpAndKeepsSizesPositive) {
    MIntRect r = {1, 2, 10, 15};
    MdUtilsCalcZoomRegion(&r, 0.5);
    EXPECT_EQ(r.left, 1);  // 0.5 + 0.5 truncates to 1
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, 8);  // 7.5 + 0.5
    int32_t w = 1, h = 3;
    MdUtilsCalcZoomSize(&w, &h, 0.1);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    w = 1000, h = 0;
    MdUtilsCalcZoomSize(&w, &h, 1e12);
    EXPECT_EQ(w, INT32_MAX);  // saturated, never undefined
    EXPECT_EQ(h, 1);
}

struct FitCase {
    int32_t boxW, boxH, w, h;
    int32_t inW, inH;
    double inScale;
    int32_t outW, outH;
    double outScale;
};

TEST(Fit, DocumentedCases) {
    const FitCase cases[] = {
        {1000, 1000, 4000, 3000, 1000, 750, 0.25, 1333, 1000, 0.33325},
        {1000, 1000, 500, 800, 500, 800, 1.0, 500, 800, 1.0},  // already inside
        {100, 100, 200, 200, 100, 100, 0.5, 100, 100, 0.5},    // equal ratios
        {0, 100, 200, 200, 200, 200, 1.0, 200, 200, 1.0},      // no box
    };
    for (const FitCase& c : cases) {
        int32_t w = c.w, h = c.h;
        double s = 0;
        MdUtilsCalcFitinSize(c.boxW, c.boxH, &w, &h, &s);
        EXPECT_EQ(w, c.inW);
        EXPECT_EQ(h, c.inH);
        EXPECT_DOUBLE_EQ(s, c.inScale);
        w = c.w, h = c.h;
        MdUtilsCalcFitoutSize(c.boxW, c.boxH, &w, &h, &s);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
        EXPECT_DOUBLE_EQ(s, c.outScale);
    }
    int32_t w = 10, h = 10;
    MdUtilsCalcFitinSize(5, 5, &w, &h, nullptr);
    EXPECT_EQ(w, 5);
}

// Against the real-valued fit: the box side is met exactly and the other side
// is within the 10-bit ratio's error of the exact scale; fit-inside stays in
// the box and fit-around covers it.
TEST(Fit, AgreesWithExactScale) {
    lupex::test::Rng rng(7);
    for (int i = 0; i < 2000; ++i) {
        // Images at least 1/16 of the box each way keep the ratios above 64,
        // so the fixed-point error stays within 1/64 of a dimension.
        const int32_t boxW = 16 + rng.Below(2000), boxH = 16 + rng.Below(2000);
        const int32_t w = boxW / 16 + 1 + rng.Below(8000), h = boxH / 16 + 1 + rng.Below(8000);
        for (bool inside : {true, false}) {
            int32_t fw = w, fh = h;
            double s = 0;
            (inside ? MdUtilsCalcFitinSize : MdUtilsCalcFitoutSize)(boxW, boxH, &fw, &fh, &s);
            if (w <= boxW && h <= boxH) {
                EXPECT_EQ(fw, w);
                EXPECT_EQ(fh, h);
                continue;
            }
            const double exact = inside ? std::min(double(boxW) / w, double(boxH) / h)
                                        : std::max(double(boxW) / w, double(boxH) / h);
            const double tol = 2 + std::max(fw, fh) / 64.0;
            EXPECT_NEAR(fw, w * exact, tol) << w << "x" << h << " in " << boxW << "x" << boxH;
            EXPECT_NEAR(fh, h * exact, tol) << w << "x" << h << " in " << boxW << "x" << boxH;
            EXPECT_TRUE(fw == boxW || fh == boxH);
            // The truncated 10-bit ratios may overshoot the box by its 1/1024th.
            if (inside) {
                EXPECT_LE(fw, boxW + boxW / 1024 + 1);
                EXPECT_LE(fh, boxH + boxH / 1024 + 1);
            } else {
                EXPECT_GE(fw, boxW - boxW / 1024 - 1);
                EXPECT_GE(fh, boxH - boxH / 1024 - 1);
            }
        }
    }
}

TEST(Fit, ThinImagesAndHugeSizesStayDefined) {
    int32_t w = 1, h = 5000;
    double s = 0;
    MdUtilsCalcFitoutSize(2000, 1000, &w, &h, &s);  // a width ratio that truncates to 0
    EXPECT_EQ(w, 2000);
    EXPECT_GT(h, 1000);
    w = INT32_MAX, h = INT32_MAX;
    MdUtilsCalcFitinSize(100, 50, &w, &h, &s);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 50);
}

}  // namespace
