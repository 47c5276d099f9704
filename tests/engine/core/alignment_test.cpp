// Frame alignment on held-out photographs: a known translation found exactly
// and within a pixel of OpenCV's median-threshold alignment and phase
// correlation; frames beyond the largest accepted shift set aside and the
// change of reference that follows; block shifts that follow a translation,
// the repair of an outlying block, and progress.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cstdlib>
#include <vector>

#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::EngineHolder;
using lupex::test::Memory;
using lupex::test::OwnedImage;

// A 2 x 2 mosaic of four photographs, so that every block has texture.
lupex::test::Yuv Mosaic(int w, int h) {
    const char* names[4] = {"chelsea.png", "coffee.png", "rocket.jpg", "motorcycle_left.png"};
    lupex::test::Yuv m;
    m.w = w, m.h = h;
    m.y.resize(size_t(w) * h), m.u.resize(size_t(w / 2) * h), m.v.resize(size_t(w / 2) * h);
    const int qw = (w / 2) & ~1, qh = h / 2;
    for (int i = 0; i < 4; ++i) {
        const int x0 = (i % 2) * qw, y0 = (i / 2) * qh, pw = i % 2 ? w - qw : qw,
                  ph = i / 2 ? h - qh : qh;
        const lupex::test::Yuv& p = lupex::test::PhotoYuv(names[i], pw, ph);
        for (int y = 0; y < ph; ++y) {
            for (int x = 0; x < pw; ++x) m.y[size_t(y0 + y) * w + x0 + x] = p.Y(x, y);
            for (int k = 0; k < pw / 2; ++k) {
                m.u[size_t(y0 + y) * (w / 2) + x0 / 2 + k] = p.U(k, y);
                m.v[size_t(y0 + y) * (w / 2) + x0 / 2 + k] = p.V(k, y);
            }
        }
    }
    return m;
}

// Frame k of a burst is the scene's window at (margin, margin) moved by
// moves[k]: its content is frame 0's displaced by that many pixels.
Burst Moved(uint32_t format, int w, int h, const std::vector<std::pair<int, int>>& moves,
            int margin = 48, double sigma = 0) {
    const lupex::test::Yuv scene = Mosaic(w + 2 * margin, h + 2 * margin);
    Burst b(format, w, h, int(moves.size()));
    for (size_t k = 0; k < moves.size(); ++k)
        lupex::test::FillFrame(b[k], scene, margin - moves[k].first, margin - moves[k].second,
                               sigma, 77 + k);
    return b;
}

cv::Mat LumaMat(const OwnedImage& f) {
    cv::Mat m(f.d.height, f.d.width, CV_8UC1);
    const bool packed = f.d.format == OSVL_PAF_YUYV || f.d.format == OSVL_PAF_UYVY;
    for (int y = 0; y < f.d.height; ++y)
        for (int x = 0; x < f.d.width; ++x)
            m.at<uint8_t>(y, x) = f.d.plane[0][size_t(y) * f.d.pitch[0] + (packed ? 2 * x : x)];
    return m;
}

struct Case {
    uint32_t format;
    int w, h;
};

class KnownTranslation : public ::testing::TestWithParam<Case> {};

// Content moved by (+8, -6) has the shift (-8, +6).
TEST_P(KnownTranslation, IsFoundAndAgreesWithOpenCv) {
    const Case c = GetParam();
    Burst b = Moved(c.format, c.w, c.h, {{0, 0}, {8, -6}, {-3, 5}});
    EngineHolder e(Memory::kHeap);
    OTV_ENGINE* en = e.get();
    for (int i = 0; i < 3; ++i) en->valid[i] = 1;
    int32_t ref = 0;
    ASSERT_EQ(otvImage_Alignment(en, &b.list, &ref, 0, en->fusionShift, en->blockShift, 1, nullptr),
              MOK);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(en->fusionShift[0]->dx | en->fusionShift[0]->dy, 0);
    EXPECT_EQ(en->fusionShift[1]->dx, -8);
    EXPECT_EQ(en->fusionShift[1]->dy, 6);
    EXPECT_EQ(en->fusionShift[2]->dx, 3);
    EXPECT_EQ(en->fusionShift[2]->dy, -5);

    const cv::Mat y0 = LumaMat(b[0]);
    auto mtb = cv::createAlignMTB();
    for (int k = 1; k < 3; ++k) {
        const cv::Mat yk = LumaMat(b[k]);
        const cv::Point m = mtb->calculateShift(y0, yk);
        cv::Mat f0, fk;
        y0.convertTo(f0, CV_64F);
        yk.convertTo(fk, CV_64F);
        const cv::Point2d pc = cv::phaseCorrelate(f0, fk);
        const OTV_SHIFT s = *en->fusionShift[k];
        EXPECT_LE(std::abs(s.dx - m.x), 1) << "MTB " << m;
        EXPECT_LE(std::abs(s.dy - m.y), 1) << "MTB " << m;
        EXPECT_LE(std::abs(s.dx + pc.x), 1.0) << "phase correlation " << pc;
        EXPECT_LE(std::abs(s.dy + pc.y), 1.0) << "phase correlation " << pc;
        EXPECT_EQ(en->blockShift[k]->block[7].dx, s.dx) << "block tables seeded";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, KnownTranslation,
                         ::testing::Values(Case{OSVL_PAF_NV21, 1920, 1080},
                                           Case{OSVL_PAF_I420, 640, 480},
                                           Case{OSVL_PAF_YUYV, 640, 480}));

// maxShift of 960 x 540 frames is 32: a frame moved by 40 is set aside.
TEST(GlobalAlignment, FramesBeyondTheLimitAreSetAside) {
    Burst b = Moved(OSVL_PAF_NV21, 960, 540, {{0, 0}, {40, 0}, {0, 20}}, 64);
    EngineHolder e(Memory::kHeap);
    OTV_ENGINE* en = e.get();
    en->maxShift = 0;
    for (int i = 0; i < 3; ++i) en->valid[i] = 1;
    int32_t ref = 0;
    ASSERT_EQ(otvImage_Alignment(en, &b.list, &ref, 0, en->fusionShift, en->blockShift, 1, nullptr),
              MOK);
    EXPECT_EQ(en->maxShift, 32);
    EXPECT_EQ(en->fusionShift[1]->dx, -40);
    EXPECT_EQ(en->valid[1], 0);
    EXPECT_EQ(en->fusionShift[2]->dy, -20);
    EXPECT_EQ(en->valid[2], 1);
}

// With an automatic reference and all but the reference set aside, the
// sharpest other frame takes over when more frames lie within its reach.
TEST(GlobalAlignment, TheReferenceMovesToTheFramesThatAgree) {
    Burst b = Moved(OSVL_PAF_NV21, 640, 480, {{0, 0}, {40, 4}, {42, 6}}, 64);
    EngineHolder e(Memory::kHeap);
    OTV_ENGINE* en = e.get();
    for (int i = 0; i < 3; ++i) en->valid[i] = 1;
    en->score[0] = 10, en->score[1] = 30, en->score[2] = 20;
    int32_t ref = 0;
    // The caller's own choice is kept.
    ASSERT_EQ(otvImage_Alignment(en, &b.list, &ref, 0, en->fusionShift, en->blockShift, 1, nullptr),
              MOK);
    EXPECT_EQ(ref, 0);
    EXPECT_EQ(en->valid[1] + en->valid[2], 0);
    for (int i = 0; i < 3; ++i) en->valid[i] = 1;
    ASSERT_EQ(
        otvImage_Alignment(en, &b.list, &ref, -1, en->fusionShift, en->blockShift, 1, nullptr),
        MOK);
    EXPECT_EQ(ref, 1);
    EXPECT_EQ(en->valid[0], 0);
    EXPECT_EQ(en->valid[1], 1);
    EXPECT_EQ(en->valid[2], 1);
    EXPECT_EQ(en->fusionShift[1]->dx | en->fusionShift[1]->dy, 0);
    EXPECT_EQ(en->fusionShift[2]->dx, -2);
    EXPECT_EQ(en->fusionShift[2]->dy, -2);
    EXPECT_EQ(en->fusionShift[0]->dx, 40);
}

// A translation moves every block alike: after the search, the medians and
// the repair each table holds the global shift.
TEST(BlockAlignment, BlocksFollowATranslation) {
    for (uint32_t f : {OSVL_PAF_NV21, OSVL_PAF_UYVY}) {
        Burst b = Moved(f, 640, 480, {{0, 0}, {5, 3}, {-6, -2}, {0, 0}}, 48, 2.0);
        EngineHolder e(Memory::kHeap);
        OTV_ENGINE* en = e.get();
        for (int i = 0; i < 4; ++i) en->valid[i] = 1;
        int32_t ref = 0;
        ASSERT_EQ(
            otvImage_Alignment(en, &b.list, &ref, 0, en->fusionShift, en->blockShift, 0, nullptr),
            MOK);
        const OTV_SHIFT want[4] = {{0, 0}, {-5, -3}, {6, 2}, {0, 0}};
        for (int k = 0; k < 4; ++k)
            for (int blk = 0; blk < 16; ++blk) {
                EXPECT_EQ(en->blockShift[k]->block[blk].dx, want[k].dx)
                    << "frame " << k << " block " << blk;
                EXPECT_EQ(en->blockShift[k]->block[blk].dy, want[k].dy)
                    << "frame " << k << " block " << blk;
            }
    }
}

// One interior block 20 pixels off while its neighbours agree: the repair
// puts it back to the shift its pixels match.
TEST(BlockRepair, ReplacesAnOutlyingBlock) {
    Burst b = Moved(OSVL_PAF_NV21, 640, 480, {{0, 0}, {4, -2}});
    const OTV_SHIFT global{-4, 2};
    OTV_BLOCKSHIFT t;
    for (auto& s : t.block) s = global;
    t.block[5] = OTV_SHIFT{global.dx + 20, global.dy};
    t.block[12] = OTV_SHIFT{global.dx - 12, global.dy + 9};  // a corner block far from both
    otvAdjust_Block_Shift(&b[0].d, &b[1].d, &t, &global, nullptr);
    for (int blk = 0; blk < 16; ++blk) {
        EXPECT_EQ(t.block[blk].dx, global.dx) << blk;
        EXPECT_EQ(t.block[blk].dy, global.dy) << blk;
    }
}

std::vector<int> gReports;
int32_t Record(int32_t percent, int32_t, void*) {
    gReports.push_back(percent);
    return 0;
}

TEST(AlignmentProgress, ReportsItsShareOfTheFusion) {
    Burst b = Moved(OSVL_PAF_NV21, 640, 480, {{0, 0}, {2, 2}, {-2, 1}});
    EngineHolder e(Memory::kHeap);
    OTV_ENGINE* en = e.get();
    for (int i = 0; i < 3; ++i) en->valid[i] = 1;
    int32_t ref = 0;
    gReports.clear();
    OTV_PROGRESS p{Record, nullptr, 5, 30};
    ASSERT_EQ(otvImage_Alignment(en, &b.list, &ref, 0, en->fusionShift, en->blockShift, 1, &p),
              MOK);
    EXPECT_EQ(gReports, (std::vector<int>{10, 35}));

    // The block stage's own share: reports in steps of 5 while its eight
    // blocks finish, and its end once more.
    gReports.clear();
    OTV_PROGRESS q{Record, nullptr, 10, 20};
    ASSERT_EQ(
        otvAlignment2ImageArrayBlock8_Fast(en, &b.list, en->valid, 0, 640, 480, b[0].d.pitch[0],
                                           en->fusionShift, en->blockShift, en->maxShift, 0, &q),
        MOK);
    ASSERT_FALSE(gReports.empty());
    EXPECT_EQ(gReports.back(), 30);
    for (size_t i = 0; i + 1 < gReports.size(); ++i) {
        EXPECT_TRUE(gReports[i] == 15 || gReports[i] == 20 || gReports[i] == 25 ||
                    gReports[i] == 30);
        EXPECT_LT(gReports[i], gReports[i + 1] + (i + 2 == gReports.size() ? 1 : 0));
    }
    // A caller's record at the ends of the range wraps, never overflows.
    OTV_PROGRESS extreme{Record, nullptr, INT32_MAX - 2, INT32_MAX};
    EXPECT_EQ(
        otvImage_Alignment(en, &b.list, &ref, 0, en->fusionShift, en->blockShift, 0, &extreme),
        MOK);
}

}  // namespace
