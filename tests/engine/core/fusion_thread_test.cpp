// The fusion's parallel stages give bytes that do not depend on scheduling:
// repeated runs, the order of the frames other than the reference, threads
// and events that cannot be made, and the instruction set all leave the
// output as it is; a cancellation stops every worker.
#include <gtest/gtest.h>

#include <atomic>
#include <utility>
#include <vector>

#include "engine/core/core_dsp.h"
#include "engine/core/thread_split.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::kFourMoves;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

std::vector<uint8_t> Fuse(EngineHolder& e, Burst& b, uint32_t format, int32_t reference = 0) {
    OwnedImage out(format, b[0].d.width, b[0].d.height);
    OTV_PARAM p = Param(reference);
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    return Bytes(out.d);
}

class FusionThreads : public ::testing::TestWithParam<uint32_t> {};

TEST_P(FusionThreads, RepeatedRunsGiveTheSameBytes) {
    EngineHolder e(Memory::kPool);
    Burst b = NoisyBurst(GetParam(), 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    const auto first = Fuse(e, b, GetParam(), -10);
    for (int run = 1; run < 20; ++run)
        ASSERT_EQ(Fuse(e, b, GetParam(), -10), first) << "run " << run;
}

// The reference fixed, the other frames in any order: the same output.
TEST_P(FusionThreads, TheOrderOfTheOtherFramesDoesNotMatter) {
    for (Memory m : lupex::test::Memories()) {
        EngineHolder e(m);
        Burst b = NoisyBurst(GetParam(), 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
        const auto first = Fuse(e, b, GetParam(), 0);
        std::swap(b.frames[1], b.frames[3]);
        b.Relist();
        EXPECT_EQ(Fuse(e, b, GetParam(), 0), first);
        std::swap(b.frames[1], b.frames[2]);
        b.Relist();
        EXPECT_EQ(Fuse(e, b, GetParam(), 0), first);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FusionThreads, ::testing::Values(OSVL_PAF_NV21, OSVL_PAF_I420),
                         [](const ::testing::TestParamInfo<uint32_t>& i) {
                             return i.param == OSVL_PAF_NV21 ? std::string("NV21")
                                                             : std::string("I420");
                         });

// Every stage's shares run on the calling thread when their event or thread
// cannot be made; the output stays the same.
TEST(FusionThreadsFailing, CreationFailuresGiveTheSameBytes) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    const auto first = Fuse(e, b, OSVL_PAF_NV21, -10);
    for (int failures : {1, 2, 3, 5, 8, 13, 40}) {
        lupex::engine::FailNextCreationsForTesting(failures);
        EXPECT_EQ(Fuse(e, b, OSVL_PAF_NV21, -10), first) << failures << " failures";
        lupex::engine::FailNextCreationsForTesting(0);
    }
}

// The scalar, SSE4.2 and AVX2 tables give one output.
TEST(FusionThreadsIsa, EveryInstructionSetGivesTheSameBytes) {
    using lupex::engine::Isa;
    EngineHolder e(Memory::kPool);
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    Burst p = NoisyBurst(OSVL_PAF_I422, 640, 480, 3, 5.0, "coffee.png", kFourMoves);
    ASSERT_TRUE(lupex::engine::ForceCoreIsaForTesting(Isa::kScalar));
    const auto scalar = Fuse(e, b, OSVL_PAF_NV21), scalarPlanar = Fuse(e, p, OSVL_PAF_I422);
    for (Isa isa : {Isa::kSse42, Isa::kAvx2}) {
        if (!lupex::engine::ForceCoreIsaForTesting(isa)) continue;
        EXPECT_EQ(Fuse(e, b, OSVL_PAF_NV21), scalar) << int(isa);
        EXPECT_EQ(Fuse(e, p, OSVL_PAF_I422), scalarPlanar) << int(isa);
    }
    lupex::engine::ForceCoreIsaForTesting(lupex::engine::CoreDspFor(Isa::kAvx2) ? Isa::kAvx2
                                                                                : Isa::kSse42);
}

std::atomic<int> gReports{0};
int32_t StopInTheDenoiser(int32_t percent, int32_t, void*) {
    gReports.fetch_add(1);
    return percent >= 40 && percent < 100 ? 1 : 0;
}

TEST(FusionThreadsCancel, StopsEveryWorker) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "chelsea.png", kFourMoves);
    OwnedImage out(OSVL_PAF_NV21, 640, 480);
    OTV_PARAM p = Param();
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, StopInTheDenoiser, nullptr),
              MERR_CANCELLED);
    EXPECT_GT(gReports.load(), 2);
    // The handle serves the next call.
    EXPECT_EQ(otvEnhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
}

}  // namespace
