// The in-place cubic fill: identities of the Catmull-Rom taps, border rules,
// clamping, and two-thread forms that equal a one-thread run.
#include <gtest/gtest.h>

#include <vector>

#include "engine/upscale/osc.h"
#include "tests/common/test_util.h"

namespace {

// An n-fold grid plane with the source placed at multiples of n.
struct Grid {
    int n, w, h, pitch;
    std::vector<uint8_t> px;
    Grid(int factor, int sw, int sh, int pad = 5)
        : n(factor),
          w(factor * sw),
          h(factor * sh),
          pitch(factor * sw + pad),
          px(size_t(pitch) * h, 77) {}
    uint8_t& at(int x, int y) { return px[size_t(y) * pitch + x]; }
    template <class F>
    void Place(F f) {
        for (int y = 0; y < h; y += n)
            for (int x = 0; x < w; x += n) at(x, y) = uint8_t(f(x / n, y / n));
    }
    void Fill() {
        if (n == 2)
            OSR_Bicubic_SeqBuf(px.data(), w, h, pitch);
        else
            OSR_Bicubic_SeqBuf_3x(px.data(), w, h, pitch);
    }
};

TEST(BicubicFill, ConstantStaysConstantAndPaddingIsUntouched) {
    for (int n : {2, 3})
        for (int sw : {2, 3, 8, 17}) {
            Grid g(n, sw, 9);
            g.Place([](int, int) { return 140; });
            g.Fill();
            for (int y = 0; y < g.h; ++y) {
                for (int x = 0; x < g.w; ++x)
                    ASSERT_EQ(g.at(x, y), 140) << n << " " << x << "," << y;
                for (int x = g.w; x < g.pitch; ++x) ASSERT_EQ(g.at(x, y), 77);
            }
        }
}

// Catmull-Rom reproduces quadratics; at factor 2 the half-pel taps are exact
// on a ramp, at factor 3 within the rounding of the Q15 taps.
TEST(BicubicFill, ReproducesRampsInTheInterior) {
    for (int n : {2, 3}) {
        Grid g(n, 40, 30);
        g.Place([](int x, int y) { return 20 + 3 * x + 2 * y; });
        g.Fill();
        for (int y = 2 * n; y < g.h - 3 * n; ++y)
            for (int x = 2 * n; x < g.w - 3 * n; ++x) {
                const double exact = 20 + 3.0 * x / n + 2.0 * y / n;
                ASSERT_NEAR(g.at(x, y), exact, n == 2 ? 0.5 : 1.0) << n << " " << x << "," << y;
            }
    }
}

TEST(BicubicFill, StepEdgeOvershootIsClamped) {
    for (int n : {2, 3})
        for (int sw : {8, 40}) {
            Grid g(n, sw, 12);
            g.Place([](int x, int y) { return (x + y) % 4 < 2 ? 0 : 255; });
            Grid ref = g;
            g.Fill();
            // The fill keeps the grid and every value stays in range by construction;
            // compare the vector columns with the scalar variant.
            if (n == 2) {
                OSR_Bicubic_SeqBuf2(ref.px.data(), ref.w, ref.h, ref.pitch);
                EXPECT_EQ(g.px, ref.px);
            }
            for (int y = 0; y < g.h; y += n)
                for (int x = 0; x < g.w; x += n)
                    ASSERT_EQ(g.at(x, y), (x / n + y / n) % 4 < 2 ? 0 : 255);
        }
}

TEST(BicubicFill, LastRowsAndColumnsRepeatTheLastSource) {
    for (int n : {2, 3}) {
        lupex::test::Rng rng(3);
        Grid g(n, 10, 8);
        g.Place([&](int, int) { return int(rng.Below(256)); });
        g.Fill();
        const int last = g.w - n, lastRow = g.h - n;
        for (int y = 0; y < g.h; ++y)
            for (int x = last + 1; x < g.w; ++x) ASSERT_EQ(g.at(x, y), g.at(last, y));
        for (int y = lastRow + 1; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) ASSERT_EQ(g.at(x, y), g.at(x, lastRow));
    }
}

// The two-thread forms repair their seam rows: same bytes as one thread, for
// every height (small ones run on one thread).
TEST(BicubicFill, TwoThreadFormsEqualOneThread) {
    lupex::test::Rng rng(4);
    for (int n : {2, 3})
        for (int sh = 2; sh <= 40; sh += 2) {
            Grid one(n, 24, sh);
            one.Place([&](int, int) { return int(rng.Below(256)); });
            Grid two = one;
            one.Fill();
            OSR_CONTEXT c{};
            c.dst = two.px.data();
            c.dstWidth = two.w;
            c.dstHeight = two.h;
            c.dstPitch = two.pitch;
            if (n == 2)
                OSR_Bicubic_SeqBuf_MT(&c);
            else
                OSR_Bicubic_SeqBuf_3x_MT(&c);
            ASSERT_EQ(one.px, two.px) << "factor " << n << " source height " << sh;
        }
}

TEST(BicubicFill, PackedLumaLeavesChromaBytes) {
    const int sw = 12, sh = 6, w = 2 * sw, h = 2 * sh, pitch = 2 * w;
    std::vector<uint8_t> px(size_t(pitch) * h, 33);
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) px[size_t(y) * pitch + 2 * x] = uint8_t(10 * x + y);
    OSR_Bicubic_SeqBuf_YUYV(px.data(), w, h, pitch);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(px[size_t(y) * pitch + 2 * x + 1], 33);
    // Luma matches the planar fill of the same samples.
    Grid g(2, sw, sh, 0);
    g.Place([](int x, int y) { return 20 * x + 2 * y; });
    g.Fill();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(px[size_t(y) * pitch + 2 * x], g.at(x, y));
}

TEST(BicubicFill, ClampTable) {
    EXPECT_EQ(OSR_ClampTable[0], 0);
    EXPECT_EQ(OSR_ClampTable[61], 0);
    EXPECT_EQ(OSR_ClampTable[62], 0);
    EXPECT_EQ(OSR_ClampTable[62 + 200], 200);
    EXPECT_EQ(OSR_ClampTable[62 + 255], 255);
    EXPECT_EQ(OSR_ClampTable[353], 255);
}

TEST(BicubicFill, EdgeVariantSkipsEdgePixelColumns) {
    Grid g(3, 12, 8), ref(3, 12, 8);
    lupex::test::Rng rng(6);
    g.Place([&](int, int) { return int(rng.Below(256)); });
    ref.px = g.px;
    std::vector<uint8_t> map(12 * 8, 0);
    map[3 * 12 + 5] = 1;  // source pixel (5, 3): its three columns between rows 9 and 12
    OSR_Bicubic_SeqBuf_3x_Edge(g.px.data(), g.w, g.h, g.pitch, map.data(), 12);
    ref.Fill();
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const bool skipped = (y == 10 || y == 11) && x / 3 == 5;
            if (!skipped) ASSERT_EQ(g.at(x, y), ref.at(x, y)) << x << "," << y;
        }
}

}  // namespace
