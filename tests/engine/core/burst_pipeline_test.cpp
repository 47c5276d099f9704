// The engine's entry point: the checks and the normalised crop, the choice of
// road, and the identities that tie the roads together (one frame is super
// clarity of its crop, an output in the other chroma order is the same output
// with its pairs exchanged, a frame that the alignment sets aside changes
// nothing, the call the front end makes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/zoom_roads.h"
#include "engine/upscale/osc.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::FrontEndCrop;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

// The front end's output: the frame's size, pitch rounded up to 4, chroma
// after the luma rows.
struct FrontEndOutput {
    std::vector<uint8_t> buffer;
    OSVLOFFSCREEN d{};
    FrontEndOutput(uint32_t format, int w, int h) {
        const int p = (w + 3) & ~3;
        buffer.assign(size_t(p + p / 2) * h, 0);
        d = OSVLOFFSCREEN{format, w, h, {buffer.data(), buffer.data() + size_t(h) * p}, {p, p}};
    }
};

// The chroma pairs of a semi-planar image exchanged.
std::vector<uint8_t> SwappedPairs(const OSVLOFFSCREEN& d) {
    OSVLOFFSCREEN c = d;
    std::vector<uint8_t> bytes = Bytes(d);
    const size_t luma = size_t(d.width) * d.height;
    for (size_t i = luma; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    (void)c;
    return bytes;
}

// One call into an NV21 output on `vu`, one into an NV12 output on `uv`, both
// with the defaults and the front end's crop at `zoom` of a 640 x 480 burst.
void ZoomIntoBothOrders(EngineHolder& e, OTV_FRAMELIST* vu, OTV_FRAMELIST* uv, float zoom,
                        OwnedImage* nv21, OwnedImage* nv12) {
    OTV_PARAM p = Param();
    p.crop = FrontEndCrop(640, 480, zoom);
    ASSERT_EQ(OTV_Enhancement(e.get(), vu, &nv21->d, &p, nullptr, nullptr), MOK);
    p = Param();
    p.crop = FrontEndCrop(640, 480, zoom);
    ASSERT_EQ(OTV_Enhancement(e.get(), uv, &nv12->d, &p, nullptr, nullptr), MOK);
}

class Pipeline : public ::testing::TestWithParam<Memory> {};

// The checks in their order, on the cases that tell them apart.
TEST_P(Pipeline, RefusesWhatItCannotTake) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 2, 2.0);
    OwnedImage out(OSVL_PAF_NV21, 320, 240);
    OTV_PARAM p = Param();
    p.mode = 0;
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    p.mode = 3;
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    p = Param();
    EXPECT_EQ(OTV_Enhancement(nullptr, &b.list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OTV_Enhancement(e.get(), nullptr, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, nullptr, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, nullptr, nullptr, nullptr),
              MERR_INVALID_PARAM);
    int32_t closed[64] = {};
    EXPECT_EQ(OTV_Enhancement(reinterpret_cast<OTV_ENGINE*>(closed), &b.list, &out.d, &p, nullptr,
                              nullptr),
              MERR_INVALID_PARAM);

    OTV_FRAMELIST list = b.list;
    for (int32_t count : {0, 11, -1}) {
        list.count = count;
        EXPECT_EQ(OTV_Enhancement(e.get(), &list, &out.d, &p, nullptr, nullptr),
                  MERR_INVALID_PARAM);
    }
    list = b.list;
    list.frame[1] = nullptr;
    EXPECT_EQ(OTV_Enhancement(e.get(), &list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);

    // Formats: RGB refused, a second format refused, an output outside the
    // admitted pairs refused; the input's format is recorded before.
    OSVLOFFSCREEN rgb = b[0].d;
    rgb.format = 0x201;
    list = b.list;
    list.frame[0] = &rgb;
    EXPECT_EQ(OTV_Enhancement(e.get(), &list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    OSVLOFFSCREEN other = b[1].d;
    other.format = OSVL_PAF_NV12;
    list = b.list;
    list.frame[1] = &other;
    EXPECT_EQ(OTV_Enhancement(e.get(), &list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    EXPECT_EQ(e.get()->format, OSVL_PAF_NV21);
    Burst i420 = NoisyBurst(OSVL_PAF_I420, 320, 240, 2, 2.0);
    OwnedImage nv12(OSVL_PAF_NV12, 320, 240);
    EXPECT_EQ(OTV_Enhancement(e.get(), &i420.list, &nv12.d, &p, nullptr, nullptr),
              MERR_INVALID_PARAM);

    // Sizes: frames of two sizes, odd sizes where the format halves them.
    OSVLOFFSCREEN smaller = b[1].d;
    smaller.width -= 2;
    list = b.list;
    list.frame[1] = &smaller;
    EXPECT_EQ(OTV_Enhancement(e.get(), &list, &out.d, &p, nullptr, nullptr), MERR_INVALID_PARAM);
    Burst odd(OSVL_PAF_NV21, 321, 240, 2);
    OwnedImage oddOut(OSVL_PAF_NV21, 321, 240);
    EXPECT_EQ(OTV_Enhancement(e.get(), &odd.list, &oddOut.d, &p, nullptr, nullptr),
              MERR_INVALID_PARAM);
    EXPECT_EQ(e.get()->width, 321);

    // Crops leaving the frame or upside down.
    for (MIntRect c :
         {MIntRect{-2, 0, 100, 100}, MIntRect{0, -2, 100, 100}, MIntRect{0, 0, 322, 100},
          MIntRect{0, 0, 100, 242}, MIntRect{50, 0, 40, 100}, MIntRect{0, 50, 100, 40}}) {
        p = Param();
        p.crop = c;
        EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr),
                  MERR_INVALID_PARAM);
    }
}

// What passes the checks: 4:2:2 frames of odd height, an admitted conversion
// to packed output; crops rounded outwards to even edges and written back.
TEST_P(Pipeline, NormalisesTheCrop) {
    EngineHolder e(GetParam());
    {
        Burst b = NoisyBurst(OSVL_PAF_NV16, 320, 241, 2, 2.0);
        OwnedImage out(OSVL_PAF_NV16, 320, 241);
        OTV_PARAM p = Param();
        EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    }
    {
        Burst b = NoisyBurst(OSVL_PAF_NV61, 320, 240, 2, 2.0);
        OwnedImage out(OSVL_PAF_YUYV, 320, 240);
        OTV_PARAM p = Param();
        EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    }
    Burst b = NoisyBurst(OSVL_PAF_NV21, 1000, 700, 2, 2.0);
    OwnedImage out(OSVL_PAF_NV21, 800, 600);
    OTV_PARAM p = Param();
    p.crop = MIntRect{101, 51, 899, 649};
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(p.crop.left, 100);
    EXPECT_EQ(p.crop.top, 50);
    EXPECT_EQ(p.crop.right, 900);
    EXPECT_EQ(p.crop.bottom, 650);

    // An empty crop is the whole frame: the output of the frames' size then
    // takes the fusion alone, as does a crop of 100 pixels, which is too
    // small to zoom.
    OwnedImage whole(OSVL_PAF_NV21, 1000, 700), fused(OSVL_PAF_NV21, 1000, 700);
    OTV_PARAM f = Param();
    ASSERT_EQ(otvEnhancement(e.get(), &b.list, &fused.d, &f, nullptr, nullptr), MOK);
    for (MIntRect c : {MIntRect{10, 10, 10, 500}, MIntRect{0, 0, 100, 400}}) {
        p = Param();
        p.crop = c;
        ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &whole.d, &p, nullptr, nullptr), MOK);
        EXPECT_EQ(Bytes(whole.d), Bytes(fused.d));
        if (c.left == 10) {
            EXPECT_EQ(p.crop.left, 0);
            EXPECT_EQ(p.crop.right, 0);
            EXPECT_EQ(p.crop.bottom, 0);
        }
    }
}

// Super clarity of a frame's crop into an image of its own.
std::unique_ptr<OwnedImage> SuperClarityOf(const OSVLOFFSCREEN& frame, const MIntRect& c, int w,
                                           int h) {
    OSVLOFFSCREEN crop;
    otvGetInterstedImg(&crop, c.left, c.top, c.right, c.bottom, &frame);
    auto out = std::make_unique<OwnedImage>(frame.format, w, h);
    OSC_HANDLE* sc = nullptr;
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &sc, frame.format, crop.width, crop.height, w, h), MOK);
    OSC_PARAM p;
    OSC_GetDefaultParam(2, &p);
    EXPECT_EQ(OSC_SuperClarity(sc, &crop, &out->d, &p), MOK);
    OSC_UninitSuperClarity(nullptr, &sc);
    return out;
}

// One frame and an output larger than the crop: the super-clarity enlargement
// of the crop, reference 0; the other chroma order and the other admitted
// formats hold the same picture.
TEST_P(Pipeline, OneFrameIsSuperClarityOfItsCrop) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 1, 3.0, "coffee.png");
    const MIntRect crop = FrontEndCrop(640, 480, 2.0f);
    const auto expected = SuperClarityOf(b[0].d, crop, 640, 480);
    OwnedImage out(OSVL_PAF_NV21, 640, 480), nv12(OSVL_PAF_NV12, 640, 480);
    OTV_PARAM p = Param();
    p.crop = crop;
    ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(p.reference, 0);
    EXPECT_EQ(Bytes(out.d), Bytes(expected->d));
    ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &nv12.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(Bytes(nv12.d), SwappedPairs(out.d));

    // 4:2:2 input with a 4:2:0 output: the plane copy's conversion of the
    // enlargement.
    Burst i422 = NoisyBurst(OSVL_PAF_I422, 640, 480, 1, 3.0, "coffee.png");
    const auto big = SuperClarityOf(i422[0].d, crop, 640, 480);
    OwnedImage converted(OSVL_PAF_NV21, 640, 480);
    ASSERT_EQ(otvCopyImageData(&converted.d, &big->d), MOK);
    ASSERT_EQ(OTV_Enhancement(e.get(), &i422.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(Bytes(out.d), Bytes(converted.d));

    // Another frame size opens another handle; packed frames and odd
    // outputs are super clarity's to refuse.
    Burst small = NoisyBurst(OSVL_PAF_NV21, 320, 240, 1, 3.0);
    p.crop = FrontEndCrop(320, 240, 1.5f);
    ASSERT_EQ(OTV_Enhancement(e.get(), &small.list, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(e.get()->superClarity->srcWidth, p.crop.right - p.crop.left);
    EXPECT_EQ(Bytes(out.d), Bytes(SuperClarityOf(small[0].d, p.crop, 640, 480)->d));
    Burst yuyv = NoisyBurst(OSVL_PAF_YUYV, 320, 240, 1, 3.0);
    OwnedImage yuyvOut(OSVL_PAF_YUYV, 640, 480);
    EXPECT_EQ(OTV_Enhancement(e.get(), &yuyv.list, &yuyvOut.d, &p, nullptr, nullptr),
              MERR_UNSUPPORTED);
    OwnedImage oddOut(OSVL_PAF_NV16, 642, 481);
    Burst nv16 = NoisyBurst(OSVL_PAF_NV16, 320, 240, 1, 3.0);
    EXPECT_EQ(OTV_Enhancement(e.get(), &nv16.list, &oddOut.d, &p, nullptr, nullptr),
              MERR_UNSUPPORTED);
}

// Several frames: the NV12 output of an NV21 burst is the NV21 output with
// its chroma pairs exchanged, on the tiled zoom and on the fusion alone.
TEST_P(Pipeline, TheOtherChromaOrderOnEveryRoad) {
    EngineHolder e(GetParam());
    Burst b =
        NoisyBurst(OSVL_PAF_NV21, 640, 480, 3, 4.0, "chelsea.png", {{0, 0}, {3, -2}, {-2, 1}});
    for (float zoom : {2.0f, 1.0f}) {
        OwnedImage nv21(OSVL_PAF_NV21, 640, 480), nv12(OSVL_PAF_NV12, 640, 480);
        ASSERT_NO_FATAL_FAILURE(ZoomIntoBothOrders(e, &b.list, &b.list, zoom, &nv21, &nv12));
        EXPECT_EQ(Bytes(nv12.d), SwappedPairs(nv21.d)) << "zoom " << zoom;
    }
}

// The same burst stored the other way round (its chroma pairs exchanged and
// declared NV12) gives the same luma and chroma with its pairs exchanged, on
// the tiled zoom, the fusion alone and the one-frame road: nothing depends
// on which of the pair comes first.
TEST_P(Pipeline, TheBurstInTheOtherChromaOrder) {
    EngineHolder e(GetParam());
    const std::vector<std::pair<int, int>> moves = {{0, 0}, {3, -2}, {-2, 1}};
    Burst vu = NoisyBurst(OSVL_PAF_NV21, 640, 480, 3, 4.0, "chelsea.png", moves);
    Burst uv = NoisyBurst(OSVL_PAF_NV12, 640, 480, 3, 4.0, "chelsea.png", moves);
    for (int n : {3, 1}) {
        vu.list.count = uv.list.count = n;
        for (float zoom : {2.0f, 1.0f}) {
            OwnedImage nv21(OSVL_PAF_NV21, 640, 480), nv12(OSVL_PAF_NV12, 640, 480);
            ASSERT_NO_FATAL_FAILURE(ZoomIntoBothOrders(e, &vu.list, &uv.list, zoom, &nv21, &nv12));
            EXPECT_EQ(Bytes(nv12.d), SwappedPairs(nv21.d)) << n << " frames, zoom " << zoom;
        }
    }
}

// Identical frames on the tiled zoom: every level gives the output of level
// 0, which fuses nothing (the weights of equal frames normalise back to the
// reference exactly).
TEST_P(Pipeline, IdenticalFramesFuseToLevelZero) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 3, 4.0, "coffee.png");
    for (int k = 1; k < 3; ++k)
        for (int p = 0; p < 2; ++p) b[k].planes[p] = b[0].planes[p];
    for (int k = 0; k < 3; ++k)
        for (int p = 0; p < 2; ++p) b[k].d.plane[p] = b[k].planes[p].data();
    b.Relist();
    std::vector<uint8_t> levelZero;
    for (int level : {0, 1, 2, 6, 10}) {
        OwnedImage out(OSVL_PAF_NV21, 640, 480);
        OTV_PARAM p = Param(0, level);
        p.crop = FrontEndCrop(640, 480, 1.8f);
        ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
        if (level == 0)
            levelZero = Bytes(out.d);
        else
            EXPECT_EQ(Bytes(out.d), levelZero) << "level " << level;
    }
}

// A frame that the global alignment sets aside (moved beyond the largest
// accepted shift) takes part in no tile: the output is that of the burst
// without it.
TEST_P(Pipeline, AFrameSetAsideStaysOutOfEveryTile) {
    EngineHolder e(GetParam());
    Burst three =
        NoisyBurst(OSVL_PAF_NV21, 640, 480, 3, 4.0, "astronaut.png", {{0, 0}, {30, 24}, {2, -1}});
    Burst two(OSVL_PAF_NV21, 640, 480, 0);
    two.frames.push_back(std::move(three.frames[0]));
    two.frames.push_back(std::move(three.frames[2]));
    two.Relist();
    Burst again =
        NoisyBurst(OSVL_PAF_NV21, 640, 480, 3, 4.0, "astronaut.png", {{0, 0}, {30, 24}, {2, -1}});
    OwnedImage withIt(OSVL_PAF_NV21, 640, 480), without(OSVL_PAF_NV21, 640, 480);
    OTV_PARAM p = Param(0);
    p.crop = FrontEndCrop(640, 480, 1.6f);
    ASSERT_EQ(OTV_Enhancement(e.get(), &again.list, &withIt.d, &p, nullptr, nullptr), MOK);
    p = Param(0);
    p.crop = FrontEndCrop(640, 480, 1.6f);
    ASSERT_EQ(OTV_Enhancement(e.get(), &two.list, &without.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(Bytes(withIt.d), Bytes(without.d));
}

// The call the front end makes: defaults, mode 1, its centred crop, an
// output of the frame size with a pitch rounded up to 4. At zoom 1 that is
// the fusion of the whole frames.
TEST_P(Pipeline, TheFrontEndsCall) {
    EngineHolder e(GetParam());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 642, 480, 4, 4.0, "motorcycle_left.png",
                         {{0, 0}, {2, 1}, {-1, -2}, {3, 3}});
    for (float zoom : {1.0f, 1.5f, 2.0f, 3.2f}) {
        FrontEndOutput out(OSVL_PAF_NV21, 642, 480);
        OTV_PARAM p;
        ASSERT_EQ(OTV_GetDefaultParam(&p), MOK);
        p.mode = 1;
        p.crop = FrontEndCrop(642, 480, zoom);
        ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK) << zoom;
        EXPECT_GE(p.reference, 0);
        EXPECT_LT(p.reference, 4);
        if (zoom == 1.0f) {
            OwnedImage fused(OSVL_PAF_NV21, 642, 480);
            OTV_PARAM f = Param();
            ASSERT_EQ(otvEnhancement(e.get(), &b.list, &fused.d, &f, nullptr, nullptr), MOK);
            EXPECT_EQ(Bytes(out.d), Bytes(fused.d));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Memories, Pipeline, ::testing::ValuesIn(lupex::test::Memories()),
                         lupex::test::MemoryName);

}  // namespace
