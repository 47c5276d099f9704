// The tiled zoom's bytes do not depend on scheduling: repeated runs, the
// order of the frames other than the reference, a tile's enlargements at once
// or in turn, and threads or events that cannot be made all give one output.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/thread_split.h"
#include "engine/core/zoom_roads.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::FrontEndCrop;
using lupex::test::kFourMoves;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

// The front end's crop at zoom 1.7 of a 640 x 480 burst, enlarged to the
// frame size.
std::vector<uint8_t> Zoom(EngineHolder& e, Burst& b, int32_t reference) {
    OwnedImage out(OSVL_PAF_NV21, 640, 480);
    OTV_PARAM p = Param(reference);
    p.crop = FrontEndCrop(640, 480, 1.7f);
    EXPECT_EQ(OTV_Enhancement(e.get(), &b.list, &out.d, &p, nullptr, nullptr), MOK);
    return Bytes(out.d);
}

TEST(ZoomThreads, RepeatedRunsGiveTheSameBytes) {
    EngineHolder e(Memory::kPool);
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "coffee.png", kFourMoves);
    const auto first = Zoom(e, b, -10);
    for (int run = 1; run < 20; ++run) ASSERT_EQ(Zoom(e, b, -10), first) << "run " << run;
}

// The reference fixed, the other frames in any order: the same output.
TEST(ZoomThreads, TheOrderOfTheOtherFramesDoesNotMatter) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "coffee.png", kFourMoves);
    const auto first = Zoom(e, b, 0);
    std::swap(b.frames[1], b.frames[3]);
    b.Relist();
    EXPECT_EQ(Zoom(e, b, 0), first);
    std::swap(b.frames[1], b.frames[2]);
    b.Relist();
    EXPECT_EQ(Zoom(e, b, 0), first);
}

// A tile's enlargements at once on a handle per frame, in turn on one handle,
// or with threads and events failing: one output.
TEST(ZoomThreads, EnlargementsAtOnceOrInTurnGiveTheSameBytes) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 4, 5.0, "coffee.png", kFourMoves);
    const auto atOnce = Zoom(e, b, -10);
    lupex::engine::SetSequentialTilesForTesting(true);
    const auto inTurn = Zoom(e, b, -10);
    lupex::engine::SetSequentialTilesForTesting(false);
    EXPECT_EQ(inTurn, atOnce);
    for (int failures : {1, 3, 7, 25}) {
        lupex::engine::FailNextCreationsForTesting(failures);
        EXPECT_EQ(Zoom(e, b, -10), atOnce) << failures << " failures";
        lupex::engine::FailNextCreationsForTesting(0);
    }
}

}  // namespace
