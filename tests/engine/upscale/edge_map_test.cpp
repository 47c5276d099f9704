// Edge byte map, the plain path's sharpening, and the dilated edge bitmap.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/upscale/edge_map.h"
#include "engine/upscale/osc.h"
#include "tests/engine/upscale/upscale_test_util.h"

namespace {

// A source plane with its context at factor 2 (or 3).
struct Stage {
    int sw, sh, n, edgePitch, stride;
    std::vector<uint8_t> src, dst, map, bitmap;
    OSR_CONTEXT c;
    Stage(int w, int h, int factor = 2)
        : sw(w),
          sh(h),
          n(factor),
          edgePitch((w + 3) & ~3),
          stride(((edgePitch - 4) >> 3) + 2),
          src(size_t(w) * h, 100),
          dst(size_t(factor * w) * factor * h, 0),
          map(size_t(edgePitch) * h, 0),
          bitmap(size_t(edgePitch) * h, 0),
          c(lupex::upscale::LumaJob(src.data(), w, h, w, dst.data(), factor * w, factor,
                                    OSVL_PAF_NV21, sr_param_data, map.data(), bitmap.data(),
                                    edgePitch)) {}
    bool Bit(int x, int y) const {
        return (bitmap[size_t(y) * stride + ((x + 6) >> 3)] >> ((x + 6) & 7)) & 1;
    }
};

TEST(EdgeMap, FlatImageHasNoEdgesAndTheGridHoldsTheSource) {
    Stage s(20, 10, 3);
    for (size_t i = 0; i < s.src.size(); ++i) s.src[i] = 90;
    OSR_PreProcess_EdgeDetection_NoGain(&s.c);
    OSR_PreProcess_EdgeDilation_Bit(&s.c);
    EXPECT_EQ(s.map, std::vector<uint8_t>(s.map.size(), 0));
    EXPECT_EQ(s.bitmap, std::vector<uint8_t>(s.bitmap.size(), 0));
    for (int y = 0; y < s.sh; ++y)
        for (int x = 0; x < s.sw; ++x) ASSERT_EQ(s.dst[size_t(3 * y) * 60 + 3 * x], 90);
}

TEST(EdgeMap, LaplacianThresholdAndBorders) {
    Stage s(12, 8);
    s.src[3 * 12 + 5] = 106;  // |L| = 24 at (5, 3), 6 at its neighbours
    s.src[5 * 12 + 8] = 105;  // |L| = 20: not an edge
    s.src[0 * 12 + 4] = 250;  // first row: never tested itself, only seen from row 1
    s.src[6 * 12 + 0] = 250;  // first column likewise
    OSR_PreProcess_EdgeDetection_NoGain(&s.c);
    for (int y = 0; y < s.sh; ++y)
        for (int x = 0; x < s.sw; ++x) {
            const bool edge = (x == 5 && y == 3) || (x == 4 && y == 1) || (x == 1 && y == 6);
            EXPECT_EQ(s.map[size_t(y) * s.edgePitch + x], edge ? 1 : 0) << x << "," << y;
        }
}

TEST(EdgeMap, SharpeningVariant) {
    Stage s(12, 8);
    s.src[3 * 12 + 5] = 103;  // |L| = 12 > 3: sharpened
    s.src[5 * 12 + 8] = 255;  // strong response: clamped
    s.src[5 * 12 + 9] = 0;
    s.src[6 * 12 + 2] = 102;  // |L| = 8 at (2, 6), 2 at its neighbours: left alone
    OSR_PreProcess_EdgeDetection(&s.c, 0.5f);
    auto grid = [&](int x, int y) { return s.dst[size_t(2 * y) * 24 + 2 * x]; };
    // G = 0.125 in Q16: 103 + 0.5 x (103 - 100) = 104.5, rounded.
    EXPECT_EQ(grid(5, 3), 105);
    EXPECT_EQ(grid(8, 5), 255);
    EXPECT_EQ(grid(9, 5), 0);
    EXPECT_EQ(grid(3, 6), 100);  // neighbour with |L| = 2
    s.src[6 * 12 + 2] = 100;
    OSR_PreProcess_EdgeDetection(&s.c, 0.0f / 0.0f);  // NaN sharpens nothing
    EXPECT_EQ(grid(5, 3), 103);
}

// The bitmap rule on a hand-made byte map.
struct BitmapCase {
    std::vector<std::pair<int, int>> marks;
    int x, y;
    bool flagged;
};

TEST(EdgeBitmap, DensityTestAndDilation) {
    const std::vector<BitmapCase> cases = {
        {{{6, 4}}, 6, 4, false},                                         // window sum 1
        {{{4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}}, 6, 4, false},         // a line: sum 5
        {{{4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {6, 5}}, 6, 4, true},  // sum 6
    };
    for (const BitmapCase& k : cases) {
        Stage s(24, 10);
        for (auto [x, y] : k.marks) s.map[size_t(y) * s.edgePitch + x] = 1;
        OSR_PreProcess_EdgeDilation_Bit(&s.c);
        EXPECT_EQ(s.Bit(k.x, k.y), k.flagged);
        if (k.flagged) {
            EXPECT_TRUE(s.Bit(k.x - 1, k.y) && s.Bit(k.x + 1, k.y) && s.Bit(k.x, k.y - 1) &&
                        s.Bit(k.x, k.y + 1));
            EXPECT_FALSE(s.Bit(k.x - 1, k.y - 1));
        }
    }
}

TEST(EdgeBitmap, BitLayoutAndTestedColumns) {
    Stage s(16, 10);
    for (int y = 3; y <= 5; ++y)
        for (int x = 1; x <= 3; ++x) s.map[size_t(y) * s.edgePitch + x] = 1;
    OSR_PreProcess_EdgeDilation_Bit(&s.c);
    // The flagged pixel x = 2 sets its left neighbour (bit 7 of byte 0) and
    // bits 0 and 1 of byte 1.
    EXPECT_EQ(s.bitmap[size_t(4) * s.stride + 0], 0x80);
    EXPECT_EQ(s.bitmap[size_t(4) * s.stride + 1] & 0x03, 0x03);
    // srcW = 16: pixels 10 .. 13 are never tested.
    Stage r(16, 10);
    for (int y = 2; y <= 6; ++y)
        for (int x = 8; x <= 13; ++x) r.map[size_t(y) * r.edgePitch + x] = 1;
    OSR_PreProcess_EdgeDilation_Bit(&r.c);
    EXPECT_TRUE(r.Bit(9, 4));
    for (int x = 11; x <= 13; ++x) EXPECT_FALSE(r.Bit(x, 4)) << x;
}

// The trained path's two-way edge map and its seam-first bitmap split give the
// whole-image forms' map and bitmap (which the trainer's sampler uses).
TEST(EdgeBitmap, SplitFormsEqualWholeImageForms) {
    for (int sh : {6, 8, 30, 64}) {
        Stage s(70, sh);
        lupex::test::Rng rng(41);
        for (auto& v : s.src) v = uint8_t(rng.Below(4) == 0 ? rng.Next() : 100);
        Stage whole = s;
        whole.c.src = whole.src.data();
        whole.c.dst = whole.dst.data();
        whole.c.edgeMap = whole.map.data();
        whole.c.edgeBitmap = whole.bitmap.data();
        OSC_PARAM p{};
        OSC_GetDefaultParam(2, &p);
        ASSERT_EQ(OSR_VideoLumUpscaler(&s.c, &p), MOK);
        OSR_PreProcess_EdgeDetection_NoGain(&whole.c);
        OSR_PreProcess_EdgeDilation_Bit(&whole.c);
        EXPECT_EQ(s.map, whole.map) << sh;
        EXPECT_EQ(s.bitmap, whole.bitmap) << sh;
    }
}

}  // namespace
