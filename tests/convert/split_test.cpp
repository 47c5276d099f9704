// Rectangle helpers, the split of a handle's rectangle into core and strips, and
// the bands of transposing passes.
#include "convert/band.h"
#include "convert_test_util.h"

namespace lupex::test {
namespace {

bool Same(const MIntRect& a, const MIntRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Str(const MIntRect& r) {
    return "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + "}";
}

TEST(RectHelpers, FlipsSwapsAndMasks) {
    const MIntRect outer = {0, 0, 10, 10};
    MIntRect r = {0, 0, 10, 4};
    EXPECT_EQ(FlipUpDownRect(&outer, &r), 6);
    EXPECT_TRUE(Same(r, {0, 6, 10, 10}));
    const MIntRect wide = {0, 0, 10, 4};
    r = {2, 0, 5, 4};
    EXPECT_EQ(MFlipLeftRightRect(&wide, &r), 5);
    EXPECT_TRUE(Same(r, {5, 0, 8, 4}));
    r = {1, 2, 3, 4};
    EXPECT_TRUE(Same(*MSwapRect(&r), {2, 1, 4, 3}));
    MIntRect c;
    EXPECT_EQ(RectCopy(&c, &r), 4);
    EXPECT_TRUE(Same(c, r));
    EXPECT_EQ(MGetMaskPos(0xF800), 11);
    EXPECT_EQ(MGetMaskSize(0xF800), 5);
    EXPECT_EQ(MGetMaskPos(0), 0);
    EXPECT_EQ(MGetMaskPos(0x7), 0);
    EXPECT_EQ(MGetMaskSize(0), 0);
    MIntRect clip = {-5, 3, 50, 2};
    const MIntRect bounds = {0, 0, 20, 10};
    EXPECT_TRUE(Same(*MPPClipRect(&clip, &bounds), {0, 3, 20, 2}));
}

struct SplitCase {
    MIntRect r;
    int32_t dstPitch;
    int32_t passType;
    int corePass;  // 2 or 3, 0 for none
    MIntRect core;
    std::vector<MIntRect> strips;
};

TEST(Split, CoreAndStrips) {
    const SplitCase cases[] = {
        {{0, 0, 64, 48}, 64, 0, 3, {4, 4, 64, 48}, {{0, 0, 64, 4}, {0, 4, 4, 48}}},
        {{0, 0, 64, 48}, 64, 5, 3, {0, 0, 64, 48}, {}},
        {{0, 0, 64, 48}, 642, 0, 2, {0, 0, 64, 48}, {}},
        {{1, 1, 3, 3}, 64, 0, 0, {0, 0, 0, 0}, {{1, 1, 3, 3}}},
        {{3, 5, 61, 47},
         64,
         0,
         3,
         {4, 8, 60, 44},
         {{3, 5, 61, 8}, {3, 44, 61, 47}, {3, 8, 4, 44}, {60, 8, 61, 44}}},
        // Rounding a left or top edge up must not wrap to a core spanning the plane.
        {{INT32_MAX - 1, 0, INT32_MAX, 16},
         64,
         0,
         0,
         {},
         {{INT32_MAX - 1, 0, INT32_MAX, 4}, {INT32_MAX - 1, 4, INT32_MAX, 16}}},
        {{INT32_MAX, 0, INT32_MAX, 16}, 642, 0, 0, {}, {}},
        {{0, INT32_MAX - 2, 16, INT32_MAX}, 64, 0, 0, {}, {{0, INT32_MAX - 2, 16, INT32_MAX}}},
    };
    std::vector<uint8_t> buf(64 * 16 + 64);
    uint8_t* base =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(buf.data()) + 63) & ~uintptr_t(63));
    uint8_t* planes[3] = {base, base, base};
    for (const SplitCase& c : cases) {
        MPP_PARAM p = Param();
        p.passType = c.passType;
        Handle h(Desc(kNV21, 64, 48), Desc(kI420, 64, 48), p);
        ASSERT_EQ(h.status(), MOK);
        const int32_t dp[3] = {c.dstPitch, c.dstPitch, c.dstPitch}, sp[3] = {64, 32, 32};
        const convert::SplitPlan plan = convert::PlanSplit(h.get(), c.r, planes, dp, planes, sp);
        const MPP_PASS* want = c.corePass == 3   ? h.get()->pass3
                               : c.corePass == 2 ? h.get()->pass2
                                                 : nullptr;
        EXPECT_EQ(plan.corePass, want) << Str(c.r);
        if (want) EXPECT_TRUE(Same(plan.core, c.core)) << Str(plan.core);
        ASSERT_EQ(plan.stripCount, int(c.strips.size())) << Str(c.r);
        for (size_t i = 0; i < c.strips.size(); ++i)
            EXPECT_TRUE(Same(plan.strips[i], c.strips[i]))
                << Str(plan.strips[i]) << " vs " << Str(c.strips[i]);
    }
}

// A transposing pass cuts bands of 32 destination rows, 64 for pass type 4.
TEST(Split, TransposedBands) {
    const struct {
        int rows;
        int32_t passType;
        std::vector<int> heights;
    } cases[] = {{100, 0, {32, 32, 32, 4}},
                 {100, 4, {64, 36}},
                 {32, 0, {32}},
                 {33, 0, {32, 1}},
                 {1, 0, {1}}};
    for (const auto& c : cases) {
        MPP_PARAM p = Param(0, MPP_ROTATE_90, 1);
        p.passType = c.passType;
        Handle h(Desc(kNV21, 40, c.rows), Desc(kNV21, c.rows, 40), p);
        ASSERT_EQ(h.status(), MOK);
        std::vector<int> got;
        int next = 0;
        convert::ForEachBand(h.get()->pass1, {0, 0, 40, c.rows}, [&](const MIntRect& b) {
            EXPECT_EQ(b.top, next);
            next = b.bottom;
            got.push_back(b.bottom - b.top);
        });
        EXPECT_EQ(got, c.heights) << c.rows;
    }
}

// A rectangle outside the destination area converts nothing; one that
// overlaps it is clipped to it.
TEST(Split, RectanglesAreClippedToTheArea) {
    Rng rng(4);
    // Width 40 gives the 4-aligned core, 42 (pitch not a multiple of 4) the 2-aligned one.
    for (const int w : {40, 42}) {
        Image src(kI420, w, 30);
        src.Fill(&rng);
        const Image whole = Convert(kNV21, w, 30, src, Param());
        const MIntRect outside[] = {{50, 0, 60, 10},
                                    {-10, -10, 0, 0},
                                    {5, 5, 5, 9},
                                    {INT32_MAX - 1, 0, INT32_MAX, 16},
                                    {INT32_MAX, 0, INT32_MAX, 16},
                                    {0, INT32_MAX - 1, 16, INT32_MAX},
                                    {INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1}};
        for (const MIntRect& r : outside) {
            const Image out = Convert(kNV21, w, 30, src, Param(), MPP_ROUTE_CHAIN, &r, 0x33);
            for (int i = 0; i < 2; ++i)
                for (uint8_t b : out.plane(i)) ASSERT_EQ(b, 0x33) << w << " " << Str(r);
        }
        const MIntRect big = {-100, -100, 1000, 1000};
        const Image clipped = Convert(kNV21, w, 30, src, Param(), MPP_ROUTE_CHAIN, &big);
        EXPECT_TRUE(clipped == whole) << w;
        const MIntRect huge = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        EXPECT_TRUE(Convert(kNV21, w, 30, src, Param(), MPP_ROUTE_CHAIN, &huge) == whole) << w;
    }
}

}  // namespace
}  // namespace lupex::test
