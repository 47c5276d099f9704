// The zoom roads at their limits (random geometries on the system heap, where
// AddressSanitizer sees every block; outputs whose aspect is not the crop's;
// bursts too large for the front end's 80 MiB pool), continuous mode and the
// super-clarity helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/zoom_roads.h"
#include "engine/upscale/osc.h"
#include "engine/upscale/osr_filters.h"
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
using lupex::test::Rng;

constexpr size_t kFrontEndPool = 0x5000000;

const uint32_t kFormats[] = {OSVL_PAF_NV21, OSVL_PAF_NV12, OSVL_PAF_I420, OSVL_PAF_I422,
                             OSVL_PAF_NV16, OSVL_PAF_NV61, OSVL_PAF_YUYV, OSVL_PAF_UYVY};

// Random formats, frame and output sizes (odd ones too), crops small and
// large, zooms below 1 and outputs of another aspect: every call answers a
// status of its own and touches no byte outside its images.
TEST(ZoomLimits, RandomGeometriesOnTheHeap) {
    EngineHolder e(Memory::kHeap);
    Rng rng(17);
    const int cases = lupex::test::kSanitized ? 40 : 60;
    int zoomed = 0;
    for (int i = 0; i < cases; ++i) {
        // Half the bursts in the 4:2:0 formats of the camera's roads.
        const uint32_t inFormat = kFormats[rng.Below(rng.Below(2) ? 3 : 8)];
        const uint32_t outFormat = rng.Below(3) ? inFormat : kFormats[rng.Below(8)];
        // Three in four sizes even, as the formats ask.
        auto size = [&](int base, int span) {
            const int v = base + int(rng.Below(span));
            return rng.Below(4) ? v & ~1 : v;
        };
        const int w = size(64, 400), h = size(48, 300);
        const int n = 1 + int(rng.Below(4));
        Burst b(inFormat, w, h, n, {int(rng.Below(3)) * 4});
        for (auto& f : b.frames) f->Randomize(rng.Next());
        // Half the crops above the 100 pixels that a crop needs to count,
        // where the frame allows; the others anywhere.
        auto span = [&](int extent, int* first, int* last) {
            if (extent > 101 && rng.Below(2)) {
                const int length = 101 + int(rng.Below(extent - 100));
                *first = int(rng.Below(extent - length + 1));
                *last = *first + length;
            } else {
                *first = int(rng.Below(extent / 2));
                *last = *first + 1 + int(rng.Below(extent - *first));
            }
        };
        MIntRect c;
        span(w, &c.left, &c.right);
        span(h, &c.top, &c.bottom);
        const int ow = size(16, 600), oh = size(16, 450);
        OwnedImage out(outFormat, ow, oh, int(rng.Below(2)) * 12);
        OTV_PARAM p = Param(rng.Below(2) ? -10 : 0, 1 + int(rng.Below(4)), 1 + (rng.Below(5) == 0));
        p.crop = c;
        const MStatus st = OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr);
        char what[160];
        std::snprintf(what, sizeof what,
                      "case %d: %#x to %#x, %d frames of %d x %d, crop %d %d %d %d, output %d x "
                      "%d, mode %d",
                      i, inFormat, outFormat, n, w, h, c.left, c.top, c.right, c.bottom, ow, oh,
                      int(p.mode));
        EXPECT_TRUE(st == MOK || st == MERR_INVALID_PARAM || st == MERR_UNSUPPORTED)
            << what << ": status " << st;
        zoomed += st == MOK;
    }
    EXPECT_GT(zoomed, cases / 5);

    // Outputs of another aspect than the crop's, on the tiled road: taller
    // and wider ones, and one smaller than the crop.
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 2, 3.0);
    struct Case {
        MIntRect crop;
        int ow, oh;
    } const shapes[] = {{{100, 100, 400, 400}, 640, 480},
                        {{100, 100, 400, 400}, 480, 640},
                        {{0, 100, 640, 260}, 400, 600},
                        {{40, 40, 600, 440}, 300, 200}};
    for (const Case& s : shapes) {
        OwnedImage out(OSVL_PAF_NV21, s.ow, s.oh);
        OTV_PARAM p = Param();
        p.crop = s.crop;
        EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK)
            << s.ow << " x " << s.oh;
    }
}

// Frames smaller than the fusion's grids and the enlargement's tiles, on
// every road: each call answers a status of its own without reading or
// writing beyond its images.
TEST(ZoomLimits, TinyFramesOnEveryRoad) {
    EngineHolder e(Memory::kHeap);
    const int sizes[][2] = {{2, 2}, {4, 4}, {16, 16}, {30, 20}, {62, 30}, {64, 32}, {66, 34}};
    for (uint32_t format : kFormats)
        for (const auto& s : sizes)
            for (int n : {1, 3})
                for (int zoom : {1, 2}) {
                    Burst b(format, s[0], s[1], n, {4});
                    for (auto& f : b.frames) f->Randomize(uint64_t(s[0]) * 131 + n);
                    OwnedImage out(format, zoom * s[0], zoom * s[1]);
                    OTV_PARAM p = Param();
                    const MStatus st =
                        OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr);
                    EXPECT_TRUE(st == MOK || st == MERR_INVALID_PARAM || st == MERR_UNSUPPORTED)
                        << std::hex << format << std::dec << ", " << n << " frames of " << s[0]
                        << " x " << s[1] << ", zoom " << zoom << ": status " << st;
                }
}

// Ten 4000 x 3000 frames cost 180 MB of test memory; their luma is one
// random frame, the chroma grey.
Burst LargeBurst(int n) {
    Burst b(OSVL_PAF_NV21, 4000, 3000, n, {0});
    b[0].Randomize(5);
    std::memset(b[0].planes[1].data(), 128, b[0].planes[1].size());
    for (int k = 1; k < n; ++k)
        for (int p = 0; p < 2; ++p) b[k].planes[p] = b[0].planes[p];
    for (int k = 0; k < n; ++k) {
        b[k].d.plane[0] = b[k].planes[0].data();
        b[k].d.plane[1] = b[k].planes[1].data();
    }
    b.Relist();
    return b;
}

lupex::platform::MMemPoolHeader PoolHeader(MMemHandle mem) {
    lupex::platform::MMemPoolHeader h;
    std::memcpy(&h, mem, sizeof h);
    return h;
}

bool SameHeader(const lupex::platform::MMemPoolHeader& a,
                const lupex::platform::MMemPoolHeader& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// In the front end's pool, ten 12 MP frames. At zoom 25.1 (crop 158 x 118)
// the last tile row and column are lopsided enough that eleven tile buffers
// need 93 MiB: the call answers 4 and gives back every block it took (the
// pool's header as it was after OTV_Init). Zoom 20 fits with one mapping per
// axis (69 MiB of tile buffers, against the 100 MiB a grid of equal output
// tiles plus a wide last one would need) and gives 0. Continuous mode's
// history of 12 MP frames does not fit (155 MiB) and answers 4, again with
// the header restored; a small call still works after.
TEST(ZoomLimits, TooLargeForThePoolGivesFour) {
    EngineHolder e(Memory::kPool, kFrontEndPool);
    const auto opened = PoolHeader(e.mem());
    Burst b = LargeBurst(10);
    OwnedImage out(OSVL_PAF_NV21, 4000, 3000, 0);
    OTV_PARAM p = Param();
    p.crop = FrontEndCrop(4000, 3000, 25.1f);
    ASSERT_EQ(p.crop.right - p.crop.left, 158);
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MERR_NO_MEMORY);
    EXPECT_TRUE(SameHeader(PoolHeader(e.mem()), opened)) << "pool not restored after 4";

    OTV_FRAMELIST one{};
    one.count = 1;
    one.frame[0] = b.list.frame[0];
    p = Param(-10, 2, 2);
    p.crop = FrontEndCrop(4000, 3000, 2.0f);
    EXPECT_EQ(OTV_Enhancement(e.get(), &one, &out.d, &p, nullptr, nullptr), MERR_NO_MEMORY);
    EXPECT_TRUE(SameHeader(PoolHeader(e.mem()), opened)) << "pool not restored after 4";

    if (!lupex::test::kSanitized) {
        p = Param();
        p.crop = FrontEndCrop(4000, 3000, 20.0f);
        EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    }

    Burst small = NoisyBurst(OSVL_PAF_NV21, 320, 240, 1, 2.0);
    OwnedImage smallOut(OSVL_PAF_NV21, 320, 240);
    p = Param(-10, 2, 2);
    p.crop = FrontEndCrop(320, 240, 2.0f);
    EXPECT_EQ(OTV_Enhancement(e.get(), &small.list, &smallOut.d, &p, nullptr, nullptr), MOK);
}

// Continuous mode: one frame per call, the history the last three.
class Continuous : public ::testing::TestWithParam<Memory> {};

struct Stream {
    Burst frames;
    explicit Stream(uint32_t format)
        : frames(NoisyBurst(format, 640, 480, 5, 4.0, "coffee.png",
                            {{0, 0}, {2, 1}, {-2, 2}, {4, -1}, {0, -3}})) {}
    // Calls of frames [first, last) in turn; the last output's bytes.
    std::vector<uint8_t> Run(OTV_ENGINE* e, int first, int last, float zoom = 2.0f) {
        OwnedImage out(frames[0].d.format, 640, 480);
        for (int k = first; k < last; ++k) {
            OTV_FRAMELIST one{};
            one.count = 1;
            one.frame[0] = &frames[k].d;
            OTV_PARAM p = Param(-10, 2, 2);
            p.crop = FrontEndCrop(640, 480, zoom);
            EXPECT_EQ(OTV_Enhancement(e, &one, &out.d, &p, nullptr, nullptr), MOK) << k;
        }
        return Bytes(out.d);
    }
};

// The output after five frames is that of a fresh handle given the last
// three: the rotation keeps exactly the last three frames and their kept
// images. The other chroma order gives the same output with its pairs
// exchanged; a repeated stream gives the same bytes.
TEST_P(Continuous, KeepsTheLastThreeFrames) {
    Stream s(OSVL_PAF_NV21);
    EngineHolder a(GetParam()), b(GetParam());
    const auto five = s.Run(a.get(), 0, 5);
    const auto three = s.Run(b.get(), 2, 5);
    EXPECT_EQ(five, three);
    EXPECT_EQ(a.get()->historyCount, 3);

    Stream swapped(OSVL_PAF_NV12);
    EngineHolder c(GetParam());
    auto nv12 = swapped.Run(c.get(), 0, 5);
    const size_t luma = size_t(640) * 480;
    for (size_t i = luma; i + 1 < nv12.size(); i += 2) std::swap(nv12[i], nv12[i + 1]);
    EXPECT_EQ(nv12, five);

    // Another zoom reopens the enlargement; the same stream again on the
    // same handle then matches the first run.
    s.Run(a.get(), 0, 3, 1.5f);
    EXPECT_EQ(s.Run(a.get(), 0, 5), five);
}

// Only the 4:2:0 formats, with the input's format as output; the whole frame
// at its own size is the fusion of the copies.
TEST_P(Continuous, FormatsAndTheWholeFrame) {
    EngineHolder e(GetParam());
    Stream s(OSVL_PAF_NV21);
    OTV_FRAMELIST one{};
    one.count = 1;
    one.frame[0] = &s.frames[0].d;
    OTV_PARAM p = Param(-10, 2, 2);
    OwnedImage nv12(OSVL_PAF_NV12, 640, 480);
    EXPECT_EQ(OTV_Enhancement(e.get(), &one, &nv12.d, &p, nullptr, nullptr), MERR_UNSUPPORTED);
    Burst yuyv = NoisyBurst(OSVL_PAF_YUYV, 320, 240, 1, 2.0);
    OwnedImage yuyvOut(OSVL_PAF_YUYV, 320, 240);
    EXPECT_EQ(OTV_Enhancement(e.get(), &yuyv.list, &yuyvOut.d, &p, nullptr, nullptr),
              MERR_UNSUPPORTED);
    Burst i420 = NoisyBurst(OSVL_PAF_I420, 320, 240, 1, 2.0);
    OwnedImage i420Out(OSVL_PAF_I420, 640, 480);
    p.crop = FrontEndCrop(320, 240, 1.0f);
    EXPECT_EQ(OTV_Enhancement(e.get(), &i420.list, &i420Out.d, &p, nullptr, nullptr), MOK);

    // A crop on the output's size copies, also where the smaller ratio is 1
    // but the other is not (no read beyond the crop).
    OwnedImage out(OSVL_PAF_NV21, 400, 400);
    p = Param(-10, 2, 2);
    p.crop = MIntRect{240, 0, 640, 400};
    EXPECT_EQ(OTV_Enhancement(e.get(), &one, &out.d, &p, nullptr, nullptr), MOK);
    OwnedImage wide(OSVL_PAF_NV21, 400, 480);
    p.crop = MIntRect{240, 0, 640, 400};
    EXPECT_EQ(OTV_Enhancement(e.get(), &one, &wide.d, &p, nullptr, nullptr), MOK);
}

// The first call's output is the crop enlarged by super clarity (mode 2,
// edge gain 0.2), sharpened by the Gaussian unsharp mask and then by the edge
// sharpener. A second call of the same sizes keeps the super-clarity handle;
// the fourth drops the oldest frame and makes slot 2 the reference; a frame
// of another size starts the history anew.
TEST_P(Continuous, TheFirstCallsAndANewSize) {
    EngineHolder e(GetParam()), other(Memory::kHeap);
    Stream s(OSVL_PAF_NV21);
    const MIntRect crop = FrontEndCrop(640, 480, 2.0f);
    OwnedImage out(OSVL_PAF_NV21, 640, 480);
    auto call = [&](OSVLOFFSCREEN* frame, OSVLOFFSCREEN* dst) {
        OTV_FRAMELIST one{};
        one.count = 1;
        one.frame[0] = frame;
        OTV_PARAM p = Param(-10, 2, 2);
        p.crop = crop;
        return OTV_Enhancement(e.get(), &one, dst, &p, nullptr, nullptr);
    };
    ASSERT_EQ(call(&s.frames[0].d, &out.d), MOK);
    EXPECT_EQ(e.get()->historyCount, 1);

    OSVLOFFSCREEN src;
    otvGetInterstedImg(&src, crop.left, crop.top, crop.right, crop.bottom, &s.frames[0].d);
    OwnedImage expected(OSVL_PAF_NV21, 640, 480);
    OSC_HANDLE* sc = nullptr;
    ASSERT_EQ(OSC_InitSuperClarity(nullptr, &sc, OSVL_PAF_NV21, src.width, src.height, 640, 480),
              MOK);
    OSC_PARAM op;
    OSC_GetDefaultParam(2, &op);
    op.mode = 2;
    op.edgeGain = 0.2f;
    ASSERT_EQ(OSC_SuperClarity(sc, &src, &expected.d, &op), MOK);
    OSC_UninitSuperClarity(nullptr, &sc);
    ASSERT_EQ(Image_Gaussian_Sharpen(nullptr, other.get(), &expected.d), MOK);
    std::vector<uint8_t> work(size_t(34) * expected.d.pitch[0] + 640 * 50);
    ASSERT_EQ(OSR_SharpenEdge_C1_S4_Thread(other.get(), expected.d.plane[0], 640, 480,
                                           expected.d.pitch[0], work.data(), 2, 0.5f),
              MOK);
    EXPECT_EQ(Bytes(out.d), Bytes(expected.d));

    const OSC_HANDLE* first = e.get()->superClarity;
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(call(&s.frames[1].d, &out.d), MOK);
    EXPECT_EQ(e.get()->superClarity, first);
    EXPECT_EQ(e.get()->historyCount, 2);
    EXPECT_EQ(e.get()->historyParam.reference, 1);
    ASSERT_EQ(call(&s.frames[2].d, &out.d), MOK);
    ASSERT_EQ(call(&s.frames[3].d, &out.d), MOK);
    EXPECT_EQ(e.get()->historyCount, 3);
    EXPECT_EQ(e.get()->historyParam.reference, 2);

    Burst small = NoisyBurst(OSVL_PAF_NV21, 320, 240, 1, 2.0);
    ASSERT_EQ(call(&small[0].d, &out.d), MERR_INVALID_PARAM);  // the crop lies outside
    OTV_FRAMELIST one{};
    one.count = 1;
    one.frame[0] = &small[0].d;
    OTV_PARAM p = Param(-10, 2, 2);
    p.crop = FrontEndCrop(320, 240, 2.0f);
    ASSERT_EQ(OTV_Enhancement(e.get(), &one, &out.d, &p, nullptr, nullptr), MOK);
    EXPECT_EQ(e.get()->historyCount, 1);
    EXPECT_EQ(e.get()->prevInWidth, 320);
    EXPECT_EQ(e.get()->historyParam.reference, 0);
}

INSTANTIATE_TEST_SUITE_P(Memories, Continuous, ::testing::ValuesIn(lupex::test::Memories()),
                         lupex::test::MemoryName);

// super clarity of src into dst on a handle of its own, as the helpers run it.
std::vector<uint8_t> DirectSuperClarity(const OSVLOFFSCREEN& src, int w, int h, int32_t chroma) {
    OwnedImage out(src.format, w, h);
    OSC_HANDLE* sc = nullptr;
    EXPECT_EQ(OSC_InitSuperClarity(nullptr, &sc, src.format, src.width, src.height, w, h), MOK);
    OSC_PARAM p;
    OSC_GetDefaultParam(2, &p);
    p.mode = 2;
    p.edgeGain = 0.2f;
    p.processChroma = chroma;
    EXPECT_EQ(OSC_SuperClarity(sc, &src, &out.d, &p), MOK);
    OSC_UninitSuperClarity(nullptr, &sc);
    return Bytes(out.d);
}

// The helpers run super clarity through their slots; a slot kept from a call
// of other sizes is reopened whatever the flag, and the x16 form records its
// scale.
TEST(SuperClarityHelpers, RunThroughTheirSlots) {
    EngineHolder e(Memory::kPool);
    Burst b = NoisyBurst(OSVL_PAF_NV21, 320, 240, 1, 2.0, "chelsea.png");
    Burst c = NoisyBurst(OSVL_PAF_NV21, 200, 150, 1, 2.0, "chelsea.png");
    OwnedImage big(OSVL_PAF_NV21, 640, 480), other(OSVL_PAF_NV21, 600, 450);
    MMemHandle mem = e.mem();
    EXPECT_EQ(Down_Image_SuperClarity_x16(mem, e.get(), &b[0].d, &big.d, 1, 1), MOK);
    EXPECT_EQ(Bytes(big.d), DirectSuperClarity(b[0].d, 640, 480, 1));
    EXPECT_FLOAT_EQ(e.get()->oscScale, 2.0f);
    EXPECT_EQ(Down_Image_SuperClarity_x16(mem, e.get(), &c[0].d, &other.d, 0, 0), MOK);
    EXPECT_EQ(Bytes(other.d), DirectSuperClarity(c[0].d, 600, 450, 0));
    EXPECT_FLOAT_EQ(e.get()->oscScale, 3.0f);
    ASSERT_NE(e.get()->superClarity, nullptr);

    EXPECT_EQ(e.get()->superClarity2, nullptr);
    EXPECT_EQ(Down_Image_SuperClarity_x4(mem, e.get(), &b[0].d, &big.d, 0, 1), MOK);
    EXPECT_NE(e.get()->superClarity2, nullptr);
    EXPECT_EQ(Bytes(big.d), DirectSuperClarity(b[0].d, 640, 480, 1));
    EXPECT_EQ(Down_Image_SuperClarity_x4(mem, e.get(), &b[0].d, &big.d, 0, 1), MOK);
    EXPECT_EQ(Bytes(big.d), DirectSuperClarity(b[0].d, 640, 480, 1));

    EXPECT_EQ(Down_Image_SuperClarity_x4(mem, nullptr, &b[0].d, &big.d, 0, 1), MERR_INVALID_PARAM);
    EXPECT_EQ(Down_Image_SuperClarity_x4(mem, e.get(), nullptr, &big.d, 0, 1), MERR_INVALID_PARAM);
    EXPECT_EQ(Down_Image_SuperClarity_x16(mem, e.get(), &b[0].d, nullptr, 0, 1),
              MERR_INVALID_PARAM);
    int32_t otherPool = 0;
    EXPECT_EQ(Down_Image_SuperClarity_x16(reinterpret_cast<MMemHandle>(&otherPool), e.get(),
                                          &b[0].d, &big.d, 0, 1),
              MERR_INVALID_PARAM);
}

}  // namespace
