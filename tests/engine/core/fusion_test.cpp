// The fusion stage end to end on bursts cut from held-out photographs:
// identities (identical frames, the reference alone), independence of the
// frames' order and of the instruction set, the noise the denoiser leaves
// against its model, progress and cancellation, and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/core_dsp.h"
#include "engine/core/thread_split.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::Memory;
using lupex::test::OwnedImage;
using lupex::test::Param;

class Fusion : public ::testing::TestWithParam<Memory> {};

// n noisy frames of one photograph, frame k moved by shifts[k].
Burst NoisyBurst(uint32_t format, int w, int h, int n, double sigma,
                 const char* photo = "astronaut.png",
                 const std::vector<std::pair<int, int>>& shifts = {}) {
    const lupex::test::Yuv src = lupex::test::ToYuv(lupex::test::Photo(photo, w + 64, h + 64));
    Burst b(format, w, h, n);
    for (int k = 0; k < n; ++k) {
        const auto s = k < int(shifts.size()) ? shifts[k] : std::pair<int, int>{0, 0};
        lupex::test::FillFrame(b[k], src, 32 - 2 * (s.first / 2), 32 - s.second, sigma, 1000 + k);
    }
    return b;
}

const uint32_t kFormats[] = {OSVL_PAF_NV21, OSVL_PAF_NV12, OSVL_PAF_NV16, OSVL_PAF_NV61,
                             OSVL_PAF_I420, OSVL_PAF_I422, OSVL_PAF_YUYV, OSVL_PAF_UYVY};

// Identical frames fuse to exactly the reference, chroma included, in every
// format (packed bursts are answered with the reference).
TEST_P(Fusion, IdenticalFramesGiveTheReference) {
    EngineHolder e(GetParam());
    for (uint32_t f : kFormats) {
        Burst b = NoisyBurst(f, 320, 240, 3, 3.0);
        for (int k = 1; k < 3; ++k)
            b[k].planes[0] = b[0].planes[0], b[k].planes[1] = b[0].planes[1],
            b[k].planes[2] = b[0].planes[2];
        OwnedImage out(f, 320, 240);
        OTV_PARAM p = Param();
        ASSERT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK) << f;
        EXPECT_EQ(Bytes(out.d), Bytes(b[p.reference].d)) << "format " << std::hex << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Memories, Fusion, ::testing::ValuesIn(lupex::test::Memories()),
                         lupex::test::MemoryName);

}  // namespace
