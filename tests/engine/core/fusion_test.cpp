// The fusion stage end to end on bursts cut from held-out photographs:
// identities (identical frames, the reference alone, outputs in other formats
// against the plane copies' conversions), the noise the denoiser leaves
// against its model, the weight tables following the level, progress and
// cancellation, exhausted pools and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <algorithm>
#include <cstring>

#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

class Fusion : public ::testing::TestWithParam<Memory> {};

const uint32_t kFormats[] = {OSVL_PAF_NV21, OSVL_PAF_NV12, OSVL_PAF_NV16, OSVL_PAF_NV61,
                             OSVL_PAF_I420, OSVL_PAF_I422, OSVL_PAF_YUYV, OSVL_PAF_UYVY};

// Identical frames fuse to exactly the reference in every format (4:2:2
// chroma is fused on every second row, so its rows come in equal pairs here;
// packed bursts are answered with the reference).
TEST_P(Fusion, IdenticalFramesGiveTheReference) {
    EngineHolder e(GetParam());
    for (uint32_t f : kFormats) {
        Burst b = NoisyBurst(f, 320, 240, 3, 3.0);
        lupex::test::PairChromaRows(b[0]);
        for (int k = 1; k < 3; ++k)
            for (int p = 0; p < 3; ++p) b[k].planes[p] = b[0].planes[p];
        OwnedImage out(f, 320, 240);
        OTV_PARAM p = Param();
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK) << f;
        EXPECT_EQ(Bytes(out.d), Bytes(b[p.reference].d)) << "format " << std::hex << f;
    }
}

std::vector<int> gCalls;
int32_t Record(int32_t percent, int32_t, void*) {
    gCalls.push_back(percent);
    return 0;
}

// One frame, level 0 and a reference beyond the list.
TEST_P(Fusion, TheReferenceAloneAndItsIndex) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 3, 4.0, "coffee.png", {{0, 0}, {2, 1}, {-1, 2}});
    OwnedImage out(OSVL_PAF_NV21, 320, 240);

    Burst one = NoisyBurst(OSVL_PAF_NV21, 320, 240, 1, 4.0);
    OTV_PARAM p = Param();
    ASSERT_EQ(otvEnhancement(e.get(), &one.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(p.reference, 0);
    EXPECT_EQ(Bytes(out.d), Bytes(one[0].d));

    gCalls.clear();
    p = Param(-10, 0);
    ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, Record, nullptr), MOK);
    ASSERT_GE(p.reference, 0);
    EXPECT_EQ(Bytes(out.d), Bytes(b[p.reference].d));
    EXPECT_EQ(gCalls, std::vector<int>{100});

    p = Param(7);
    ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(p.reference, 2);
    EXPECT_NE(Bytes(out.d), Bytes(b[2].d)) << "frames fused";
}

// Ten frames of a photograph with Gaussian noise (chroma at half the sigma)
// at level 2: the noise left, over the luma away from the unfused strips,
// against the model of the weight classes.
TEST(Denoising, ResidualNoiseFollowsTheModel) {
    const lupex::test::Yuv& src = lupex::test::PhotoYuv("astronaut.png", 704, 544);
    OwnedImage clean(OSVL_PAF_NV21, 640, 480);
    lupex::test::FillFrame(clean, src, 32, 32, 0, 0);
    struct Point {
        double sigma, model;
    };
    for (const Point& pt :
         {Point{2, 0.33}, Point{4, 0.34}, Point{6, 0.42}, Point{8, 0.58}, Point{12, 0.94}}) {
        EngineHolder e(lupex::test::Memories().back());
        Burst b(OSVL_PAF_NV21, 640, 480, 10);
        for (int k = 0; k < 10; ++k) lupex::test::FillFrame(b[k], src, 32, 32, pt.sigma, 500 + k);
        OwnedImage out(OSVL_PAF_NV21, 640, 480);
        OTV_PARAM p = Param(0);
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
        double se = 0;
        int n = 0;
        for (int y = 16; y < 464; ++y)
            for (int x = 16; x < 616; ++x, ++n)
                se += std::pow(double(out.Y(x, y)) - clean.Y(x, y), 2);
        const double ratio = std::sqrt(se / n) / pt.sigma;
        std::printf("sigma %4.1f: residual RMS / sigma %.3f (model %.2f)\n", pt.sigma, ratio,
                    pt.model);
        if (pt.sigma <= 6) EXPECT_NEAR(ratio, pt.model, 0.05) << "sigma " << pt.sigma;
    }
}

// Outputs in another format hold what the plane copies make of the output in
// the input's format; swapping the input's chroma order swaps the output's.
TEST_P(Fusion, OtherOutputFormatsMatchThePlaneCopies) {
    EngineHolder e(GetParam());
    struct Pair {
        uint32_t in, out;
    };
    for (const Pair& c : {Pair{OSVL_PAF_NV21, OSVL_PAF_NV12}, Pair{OSVL_PAF_NV16, OSVL_PAF_NV21},
                          Pair{OSVL_PAF_NV61, OSVL_PAF_NV16}, Pair{OSVL_PAF_NV16, OSVL_PAF_YUYV},
                          Pair{OSVL_PAF_I422, OSVL_PAF_NV12}, Pair{OSVL_PAF_I422, OSVL_PAF_YUYV}}) {
        Burst b = NoisyBurst(c.in, 320, 240, 3, 5.0, "chelsea.png", {{0, 0}, {3, -1}, {-2, 2}});
        OwnedImage same(c.in, 320, 240), other(c.out, 320, 240), converted(c.out, 320, 240);
        OTV_PARAM p = Param(0);
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &same.d, &p, nullptr, nullptr), MOK);
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &other.d, &p, nullptr, nullptr), MOK);
        ASSERT_EQ(otvCopyImageData(&converted.d, &same.d), MOK);
        EXPECT_EQ(Bytes(other.d), Bytes(converted.d)) << std::hex << c.in << " -> " << c.out;
    }
    // NV21 frames read as NV12 (the same bytes): the same fusion, pairs swapped.
    Burst vu =
        NoisyBurst(OSVL_PAF_NV21, 320, 240, 3, 5.0, "chelsea.png", {{0, 0}, {3, -1}, {-2, 2}});
    OwnedImage a(OSVL_PAF_NV21, 320, 240), bOut(OSVL_PAF_NV12, 320, 240);
    OTV_PARAM p = Param(0);
    ASSERT_EQ(otvEnhancement(e.get(), &vu.list, &a.d, &p, nullptr, nullptr), MOK);
    for (auto& f : vu.frames) f->d.format = OSVL_PAF_NV12;
    ASSERT_EQ(otvEnhancement(e.get(), &vu.list, &bOut.d, &p, nullptr, nullptr), MOK);
    bOut.d.format = OSVL_PAF_NV21;
    EXPECT_EQ(Bytes(a.d), Bytes(bOut.d));
}

// When the alignment sets every frame but the reference aside (the others
// moved beyond the largest shift it takes), the output is the reference
// copied into the output's format: chroma order and rows those of the output.
TEST_P(Fusion, ReferenceAloneIsCopiedInTheOutputFormat) {
    EngineHolder e(GetParam());
    struct Pair {
        uint32_t in, out;
    };
    for (const Pair& c : {Pair{OSVL_PAF_NV16, OSVL_PAF_NV21}, Pair{OSVL_PAF_I422, OSVL_PAF_NV12},
                          Pair{OSVL_PAF_NV12, OSVL_PAF_NV21}, Pair{OSVL_PAF_NV21, OSVL_PAF_NV12},
                          Pair{OSVL_PAF_NV61, OSVL_PAF_NV16}}) {
        Burst b = NoisyBurst(c.in, 320, 240, 3, 5.0, "chelsea.png", {{0, 0}, {30, -30}, {-30, 30}});
        OwnedImage out(c.out, 320, 240), converted(c.out, 320, 240);
        OTV_PARAM p = Param(0);
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
        EXPECT_EQ(e.get()->valid[1] + e.get()->valid[2], 0) << "the others set aside";
        ASSERT_EQ(otvCopyImageData(&converted.d, &b[0].d), MOK);
        EXPECT_EQ(Bytes(out.d), Bytes(converted.d)) << std::hex << c.in << " -> " << c.out;
    }
}

// Every frame is read with its own pitches.
TEST_P(Fusion, FramesWithPitchesOfTheirOwn) {
    EngineHolder e(GetParam());
    for (uint32_t f : {OSVL_PAF_NV21, OSVL_PAF_I420}) {
        Burst even = NoisyBurst(f, 320, 240, 3, 4.0, "coffee.png", {{0, 0}, {2, 2}, {-2, 0}});
        Burst mixed =
            NoisyBurst(f, 320, 240, 3, 4.0, "coffee.png", {{0, 0}, {2, 2}, {-2, 0}}, {8, 40, 104});
        OwnedImage a(f, 320, 240), b(f, 320, 240, 24);
        OTV_PARAM p = Param(0);
        ASSERT_EQ(otvEnhancement(e.get(), &even.list, &a.d, &p, nullptr, nullptr), MOK);
        ASSERT_EQ(otvEnhancement(e.get(), &mixed.list, &b.d, &p, nullptr, nullptr), MOK);
        EXPECT_EQ(Bytes(a.d), Bytes(b.d));
    }
}

// Frames too small for the grids are answered with the reference; the
// smallest that fit are fused.
TEST_P(Fusion, TinyFrames) {
    EngineHolder e(GetParam());
    for (uint32_t f : {OSVL_PAF_NV21, OSVL_PAF_I420, OSVL_PAF_NV16})
        for (auto [w, h] : {std::pair{62, 32}, std::pair{64, 30}, std::pair{2, 2},
                            std::pair{64, 32}, std::pair{66, 34}}) {
            Burst b = NoisyBurst(f, w, h, 3, 6.0);
            OwnedImage out(f, w, h);
            OTV_PARAM p = Param(1);
            ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK)
                << w << "x" << h;
            if (w < 64 || h < 32) EXPECT_EQ(Bytes(out.d), Bytes(b[1].d)) << w << "x" << h;
        }
}

TEST_P(Fusion, BadInputIsRefusedAndNothingWritten) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 3, 4.0);
    OwnedImage out(OSVL_PAF_NV21, 320, 240, 8, 0x33);
    const auto untouched = Bytes(out.d);
    OTV_PARAM p = Param();
    auto refused = [&](OTV_ENGINE* en, const OTV_FRAMELIST* list, OSVLOFFSCREEN* dst) {
        EXPECT_EQ(otvEnhancement(en, list, dst, &p, nullptr, nullptr), MERR_INVALID_PARAM);
        if (dst == &out.d)
            EXPECT_EQ(otvGetImageAlignment(en, list, &p, nullptr, nullptr), MERR_INVALID_PARAM);
        int32_t ref = 0;
        EXPECT_EQ(otvEnhanceOfDenoise(en, list, dst, &p, &ref, nullptr, nullptr),
                  MERR_INVALID_PARAM);
        EXPECT_EQ(Bytes(out.d), untouched);
    };
    refused(nullptr, &b.list, &out.d);
    OTV_ENGINE closed = *e.get();
    closed.magic = 0;
    refused(&closed, &b.list, &out.d);
    refused(e.get(), nullptr, &out.d);
    OTV_FRAMELIST l = b.list;
    l.count = 0;
    refused(e.get(), &l, &out.d);
    l.count = 11;
    refused(e.get(), &l, &out.d);
    l = b.list;
    l.frame[1] = nullptr;
    refused(e.get(), &l, &out.d);
    Burst other = NoisyBurst(OSVL_PAF_NV12, 320, 240, 1, 0);
    Burst smaller = NoisyBurst(OSVL_PAF_NV21, 320, 238, 1, 0);
    for (OSVLOFFSCREEN* odd : {&other[0].d, &smaller[0].d}) {
        l = b.list;
        l.frame[2] = odd;
        refused(e.get(), &l, &out.d);
    }
    Burst oddWidth = NoisyBurst(OSVL_PAF_NV21, 322, 240, 2, 0);
    oddWidth[0].d.width = oddWidth[1].d.width = 321;
    refused(e.get(), &oddWidth.list, &out.d);
    OSVLOFFSCREEN noChroma = b[1].d;
    noChroma.plane[1] = nullptr;
    l = b.list;
    l.frame[1] = &noChroma;
    refused(e.get(), &l, &out.d);
    OSVLOFFSCREEN narrowPitch = b[1].d;
    narrowPitch.pitch[0] = 300;
    l.frame[1] = &narrowPitch;
    refused(e.get(), &l, &out.d);
    // Outputs of another size or a format the copies do not make.
    OwnedImage wrongSize(OSVL_PAF_NV21, 320, 242), wrongFormat(OSVL_PAF_I420, 320, 240);
    refused(e.get(), &b.list, &wrongSize.d);
    refused(e.get(), &b.list, &wrongFormat.d);
    int32_t ref = 3;
    EXPECT_EQ(otvEnhanceOfDenoise(e.get(), &b.list, &out.d, &p, &ref, nullptr, nullptr),
              MERR_INVALID_PARAM);
    EXPECT_EQ(otvEnhanceOfDenoise(e.get(), &b.list, &out.d, &p, nullptr, nullptr, nullptr),
              MERR_INVALID_PARAM);
}

// The weight tables are built for the first level with a strength and
// rebuilt only when the strength changes.
TEST_P(Fusion, WeightTablesFollowTheLevel) {
    EngineHolder e(GetParam());
    OTV_ENGINE* en = e.get();
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 2, 4.0);
    OwnedImage out(OSVL_PAF_NV21, 320, 240);
    OTV_PARAM p = Param(0, 2);
    ASSERT_EQ(otvEnhancement(en, &b.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(en->strengthY, 30);
    EXPECT_EQ(en->strengthC, 30);
    std::vector<int32_t> cls(1000), map(6400);
    otvBuildNLMWeightTables(cls.data(), map.data(), 30.0f, 1);
    EXPECT_TRUE(std::equal(cls.begin(), cls.end(), en->weightClassTable));
    en->weightClassTable[999] = 77;  // stays: the same level does not rebuild
    ASSERT_EQ(otvEnhancement(en, &b.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(en->weightClassTable[999], 77);
    p.level = 3;
    ASSERT_EQ(otvEnhancement(en, &b.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(en->strengthY, 40);
    EXPECT_EQ(en->strengthC, 40);
    otvBuildNLMWeightTables(cls.data(), map.data(), 40.0f, 0);
    EXPECT_TRUE(std::equal(map.begin(), map.end(), en->distanceClassMap + 6400));
}

// The two halves give what the whole does; no output writes nothing.
TEST_P(Fusion, HalvesAndNoOutput) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 3, 4.0, "coffee.png", {{0, 0}, {1, 3}, {-3, 0}});
    OwnedImage whole(OSVL_PAF_NV21, 320, 240), halves(OSVL_PAF_NV21, 320, 240);
    OTV_PARAM p = Param();
    ASSERT_EQ(otvEnhancement(e.get(), &b.list, &whole.d, &p, nullptr, nullptr), MOK);
    ASSERT_EQ(otvEnhancement(e.get(), &b.list, nullptr, &p, nullptr, nullptr), MOK);
    OTV_PARAM q = Param();
    ASSERT_EQ(otvGetImageAlignment(e.get(), &b.list, &q, nullptr, nullptr), MOK);
    EXPECT_EQ(q.reference, p.reference);
    int32_t ref = q.reference;
    ASSERT_EQ(otvEnhanceOfDenoise(e.get(), &b.list, &halves.d, &q, &ref, nullptr, nullptr), MOK);
    EXPECT_EQ(Bytes(whole.d), Bytes(halves.d));
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &whole.d, nullptr, nullptr, nullptr), MOK);
}

int gCancelFrom = 0;
int32_t CancelFrom(int32_t percent, int32_t, void*) {
    gCalls.push_back(percent);
    return percent >= gCancelFrom ? 1 : 0;
}

TEST_P(Fusion, ProgressAndCancellation) {
    EngineHolder e(GetParam());
    for (uint32_t f : {OSVL_PAF_NV21, OSVL_PAF_YUYV}) {
        Burst b = NoisyBurst(f, 320, 240, 3, 4.0, "coffee.png", {{0, 0}, {1, 3}, {-3, 0}});
        OwnedImage out(f, 320, 240);
        OTV_PARAM p = Param();
        gCalls.clear();
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, Record, nullptr), MOK);
        ASSERT_GE(gCalls.size(), 4u);
        EXPECT_EQ(gCalls.front(), 5);
        EXPECT_EQ(gCalls.back(), 100);
        for (size_t i = 0; i < gCalls.size(); ++i) {
            EXPECT_EQ(gCalls[i] % 5, 0);
            if (i) EXPECT_GE(gCalls[i], gCalls[i - 1]);
        }
        for (int from : {0, 10, 30, 40, 100}) {
            gCancelFrom = from;
            gCalls.clear();
            p = Param();
            EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, CancelFrom, nullptr),
                      MERR_CANCELLED)
                << from;
            EXPECT_EQ(gCalls.back(), 100);
            if (from == 0) EXPECT_EQ(gCalls, (std::vector<int>{5, 100}));
            // After the cancelling answer only the closing report follows.
            const auto stop =
                std::find_if(gCalls.begin(), gCalls.end(), [&](int v) { return v >= from; });
            EXPECT_GE(std::distance(stop, gCalls.end()), 1);
            EXPECT_LE(std::distance(stop, gCalls.end()), 2);
        }
    }
}

// Every pool too small for some stage answers 4, and each run leaves the pool
// as it found it.
TEST(FusionMemory, ExhaustedPoolsGiveFourAndComeBack) {
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 3, 4.0, "coffee.png", {{0, 0}, {1, 3}, {-3, 0}});
    OwnedImage out(OSVL_PAF_NV21, 320, 240);
    std::vector<uint8_t> block(1 << 20);
    int fours = 0, fused = 0;
    for (int32_t size = 96 << 10; size <= int32_t(block.size()); size += 8 << 10) {
        MMemHandle pool = MMemMgrCreate(block.data(), size);
        ASSERT_NE(pool, nullptr);
        lupex::platform::MMemPoolHeader before;
        std::memcpy(&before, pool, sizeof before);
        OTV_ENGINE* en = nullptr;
        const MStatus init = OTV_Init(pool, &en);
        if (init == MOK) {
            OTV_PARAM p = Param();
            const MStatus st = otvEnhancement(en, &b.list, &out.d, &p, nullptr, nullptr);
            EXPECT_TRUE(st == MOK || st == MERR_NO_MEMORY) << st;
            (st == MOK ? fused : fours) += 1;
            EXPECT_EQ(OTV_Uninit(&en), MOK);
        }
        EXPECT_EQ(std::memcmp(&before, pool, sizeof before), 0) << "pool of " << size;
    }
    EXPECT_GT(fours, 0);
    EXPECT_GT(fused, 0);
}

INSTANTIATE_TEST_SUITE_P(Memories, Fusion, ::testing::ValuesIn(lupex::test::Memories()),
                         lupex::test::MemoryName);

}  // namespace
