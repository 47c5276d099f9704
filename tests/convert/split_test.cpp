// Rectangle helpers, the split of a handle's rectangle into core and strips, and
// the bands of transposing passes.
#include "convert/band.h"
#include "convert/split_fusion.h"
#include "convert_test_util.h"

#include <array>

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
            const Image out = Convert(kNV21, w, 30, src, Param(), convert::kRouteChain, &r, 0x33);
            for (int i = 0; i < 2; ++i)
                for (uint8_t b : out.plane(i)) ASSERT_EQ(b, 0x33) << w << " " << Str(r);
        }
        const MIntRect big = {-100, -100, 1000, 1000};
        const Image clipped = Convert(kNV21, w, 30, src, Param(), convert::kRouteChain, &big);
        EXPECT_TRUE(clipped == whole) << w;
        const MIntRect huge = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
        EXPECT_TRUE(Convert(kNV21, w, 30, src, Param(), convert::kRouteChain, &huge) == whole) << w;
    }
}

// Planes with padded pitches, each in a block of its own that ends with its
// last row, starting `lead` bytes into the block: the alignments a caller's
// buffers have.
struct Frame {
    uint32_t id;
    std::array<std::vector<uint8_t>, 3> block;
    uint8_t* p[3] = {nullptr, nullptr, nullptr};
    int32_t pitch[3] = {0, 0, 0};

    // With `quad`, pitches and leads of whole words, as the 4-aligned core needs.
    Frame(uint32_t colorId, int w, int h, Rng* rng, bool quad) : id(colorId) {
        const uint32_t plain = colorId & ~0x3000u;
        const int32_t unit = quad ? 4 : 1;
        const auto pad = [&] { return rng->Below(2) ? 0 : unit * int32_t(rng->Below(9)); };
        const auto lead = [&] { return size_t(rng->Below(3) ? 0 : unit * rng->Below(8)); };
        // Planar chroma planes of one pitch: the ids with exchanged chroma take
        // the second plane by the first pitch.
        const int32_t chromaPad = pad();
        const auto place = [&](int i, int32_t rowBytes, int rows) {
            pitch[i] = rowBytes + (i ? chromaPad : pad());
            const size_t l = lead();
            block[i].resize(l + size_t(pitch[i]) * rows);
            rng->Fill(block[i].data(), block[i].size());
            p[i] = block[i].data() + l;
        };
        if ((plain >> 28) == 7) {
            place(0, w, h);
            place(1, 2 * ((w + 1) / 2), plain == 0x70000004u ? h : (h + 1) / 2);
            const bool vFirst = plain == 0x70000002u;
            p[2] = vFirst ? p[1] : p[1] + 1;
            p[1] = vFirst ? p[1] + 1 : p[1];
            pitch[2] = pitch[1];
        } else if ((plain >> 28) == 5 && (plain & 0x800u)) {
            const int hd = int((plain >> 4) & 0xF) + 1, vd = int(plain & 0xF) + 1;
            place(0, w, h);
            place(1, (w + hd - 1) / hd, (h + vd - 1) / vd);
            place(2, (w + hd - 1) / hd, (h + vd - 1) / vd);
        } else if ((plain >> 28) == 1) {
            place(0, w * (int32_t((plain >> 24) & 0xF) - 3), h);  // 2, 3 or 4 bytes a pixel
        } else {
            place(0, (plain >> 28) == 5 ? 4 * ((w + 1) / 2) : w, h);
        }
    }
    // A copy's planes lie in its own blocks.
    Frame(const Frame& o) : id(o.id), block(o.block) {
        for (int i = 0; i < 3; ++i) {
            pitch[i] = o.pitch[i];
            for (int b = 0; b < 3 && o.p[i]; ++b)
                if (!o.block[b].empty() && o.p[i] >= o.block[b].data() &&
                    o.p[i] < o.block[b].data() + o.block[b].size())
                    p[i] = block[b].data() + (o.p[i] - o.block[b].data());
        }
    }
    Frame& operator=(const Frame&) = delete;
    bool operator==(const Frame& o) const { return block == o.block; }
};

// Where the core pass covers a split handle's whole rectangle, every byte and
// every status is what the core and the edge strips give through their own
// passes, over random jobs: formats, orientations, both interpolations, scales,
// origins, clips, rectangles, padded pitches and plane alignments.
TEST(Split, FusedRoutesGiveTheBytesOfTheStripsApart) {
    const uint32_t ids[] = {kI420, kNV21, kNV12, kNV21, kI420, kYV12,
                            kI422, kI444, kGrey, kNV16, kYUYV, 0x70000002u};
    // YUYV (full and video range) and 4:2:0 into 32-bit RGB with R high and R low.
    const uint32_t toRgbIds[] = {kYUYV, 0x50000010u, kI420, kNV21, kNV12},
                   rgbIds[] = {kRGB32, 0x17001777u};
    Rng rng(77);
    int fused[4] = {0, 0, 0, 0};
    const int jobs = kSanitized ? 1200 : 6000;
    for (int n = 0; n < jobs; ++n) {
        // The camera's pairs, mostly, and its bilinear halving; frames to show.
        const uint32_t kind = rng.Below(7);
        const bool road = kind < 4, halving = kind == 3, toRgb = kind == 6;
        const uint32_t srcId = road    ? (rng.Below(2) || halving ? kNV21 : kI420)
                               : toRgb ? toRgbIds[rng.Below(5)]
                                       : ids[rng.Below(12)];
        const uint32_t dstId = road    ? (rng.Below(2) || halving ? kNV21 : kI420)
                               : toRgb ? rgbIds[rng.Below(2)]
                                       : ids[rng.Below(12)];
        MPP_PARAM p = Param(rng.Below(2) || halving ? MPP_INTERP_BILINEAR : 0,
                            rng.Below(4) || halving ? 0u : rng.Below(8));
        if (rng.Below(6) == 0) p.passType = int32_t(rng.Below(6));
        int sw = 1 + int(rng.Below(rng.Below(4) ? 40 : 90)), sh = 1 + int(rng.Below(40));
        // Planes on words and sizes of whole blocks, as a camera's frames.
        // Frames to show of whole blocks on planes off their words, too.
        const bool quad = (road || toRgb) && rng.Below(2);
        if (quad || (toRgb && rng.Below(2))) {
            sw = 4 * (1 + sw / 4);
            sh = 4 * (1 + sh / 4);
        }
        int dw = sw, dh = sh;
        const uint32_t scale = halving                 ? 1 + rng.Below(2)
                               : toRgb && rng.Below(2) ? 0
                                                       : rng.Below(4);
        if (scale == 1) {
            sw = 2 * dw;
            sh = 2 * dh;
        } else if (scale == 2) {
            dw = 1 + int(rng.Below(40));
            dh = 1 + int(rng.Below(40));
        }
        if (p.orientation & MPP_ORIENT_SWAPXY) std::swap(dw, dh);
        if (rng.Below(3) == 0) {
            p.srcOrgX = int32_t(rng.Below(4));
            p.srcOrgY = int32_t(rng.Below(4));
            p.dstOrgX = int32_t(rng.Below(6));
            p.dstOrgY = int32_t(rng.Below(6));
        }
        if (rng.Below(6) == 0)
            p.srcClip = {p.srcOrgX + int32_t(rng.Below(2)), p.srcOrgY + int32_t(rng.Below(3)),
                         p.srcOrgX + sw, p.srcOrgY + sh - int32_t(rng.Below(2))};
        Handle h(Desc(dstId, dw, dh), Desc(srcId, sw, sh), p);
        Handle apart(Desc(dstId, dw, dh), Desc(srcId, sw, sh), p);
        ASSERT_EQ(h.status(), apart.status());
        if (h.status() != MOK) continue;
        apart.SetRoute(convert::kRouteChainApart);
        Frame src(srcId, p.srcOrgX + sw, p.srcOrgY + sh, &rng, quad);
        Frame dst(dstId, p.dstOrgX + dw, p.dstOrgY + dh, &rng, quad);
        Frame want = dst;
        MIntRect r = {0, 0, 0, 0};
        const bool whole = rng.Below(quad ? 2 : 3) == 0;
        if (!whole) {
            r.left = int32_t(rng.Below(uint32_t(p.dstOrgX + dw + 2))) - 1;
            r.top = int32_t(rng.Below(uint32_t(p.dstOrgY + dh + 2))) - 1;
            r.right = r.left + int32_t(rng.Below(uint32_t(p.dstOrgX + dw + 3)));
            r.bottom = r.top + int32_t(rng.Below(uint32_t(p.dstOrgY + dh + 3)));
        }
        const MIntRect* rect = whole ? nullptr : &r;
        const MIntRect given = whole ? convert::PassArea(h.get()->pass1) : r;
        const convert::SplitPlan plan =
            convert::PlanSplit(h.get(), given, dst.p, dst.pitch, src.p, src.pitch);
        ++fused[int(convert::ChooseSplitRoute(h.get(), given, plan))];
        ASSERT_EQ(MPProcess(h.get(), dst.p, rect, dst.pitch, src.p, src.pitch),
                  MPProcess(apart.get(), want.p, rect, want.pitch, src.p, src.pitch));
        ASSERT_TRUE(dst == want) << std::hex << srcId << " to " << dstId << std::dec << " " << sw
                                 << "x" << sh << " to " << dw << "x" << dh << " orientation "
                                 << p.orientation << " interpolation " << p.interpolation
                                 << " rect " << Str(given) << " origins " << p.srcOrgX << ","
                                 << p.srcOrgY << " " << p.dstOrgX << "," << p.dstOrgY << " clip "
                                 << Str(p.srcClip);
    }
    // Every fused route ran, and the split apart.
    EXPECT_GT(fused[int(convert::SplitRoute::kWhole)], 0);
    EXPECT_GT(fused[int(convert::SplitRoute::kWholeThenStripChroma)], 0);
    EXPECT_GT(fused[int(convert::SplitRoute::kWholeByQuad)], 0);
    EXPECT_GT(fused[int(convert::SplitRoute::kApart)], 0);
}

}  // namespace
}  // namespace lupex::test
