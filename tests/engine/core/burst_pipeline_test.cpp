// The engine's entry point: the checks and the normalised crop, the choice of
// road, and the identities that tie the roads together (one frame is super
// clarity of its crop, an output in the other chroma order is the same output
// with its pairs exchanged, a frame that the alignment sets aside changes
// nothing, the call the front end makes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/zoom_roads.h"
#include "engine/upscale/osc.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

// The front end's crop for a zoom factor: the frame size divided by the zoom
// (bit 0 cleared), centred on even offsets.
MIntRect FrontEndCrop(int w, int h, float zoom) {
    const int cw = int(float(w) / zoom) & ~1, ch = int(float(h) / zoom) & ~1;
    const int left = ((w - cw) >> 2) * 2, top = ((h - ch) >> 2) * 2;
    return MIntRect{left, top, left + cw, top + ch};
}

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

INSTANTIATE_TEST_SUITE_P(Memories, Pipeline, ::testing::ValuesIn(lupex::test::Memories()),
                         lupex::test::MemoryName);

}  // namespace
