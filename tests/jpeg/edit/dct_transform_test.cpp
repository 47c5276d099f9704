// The block kernel of the lossless transforms equals its reference form on
// random and extreme blocks for every code, and the block map of a 4:2:0 MCU
// turns its four luma blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "common/test_util.h"
#include "jpeg/edit/dct_transform.h"

namespace lupex::jpeg {
namespace {

TEST(DctTransform, KernelEqualsReference) {
    test::Rng rng(21);
    for (int round = 0; round < 200; ++round) {
        alignas(16) int16_t in[64], ours[64], ref[64];
        for (int16_t& v : in) v = int16_t(rng.Next());
        if (round == 0)
            for (int16_t& v : in) v = -32768;
        if (round == 1)
            for (int k = 0; k < 64; ++k) in[k] = int16_t(k & 1 ? 32767 : -32767);
        for (int code = 0; code < kTransformCodes; ++code) {
            TurnBlock(code, in, ours);
            TurnBlockReference(code, in, ref);
            ASSERT_EQ(0, std::memcmp(ours, ref, sizeof ours)) << "code " << code;
            EXPECT_EQ(ours[0], in[0]);  // DC keeps its sign
        }
    }
}

TEST(DctTransform, LumaBlocksOfA420McuTurn) {
    const BlockGrid grids[3] = {{2, 2, 0}, {1, 1, 4}, {1, 1, 5}};
    int32_t map[6];
    // Rotating [0 1; 2 3] clockwise gives [2 0; 3 1].
    ASSERT_EQ(BuildBlockMap(3, grids, 3, map), 6);
    const int32_t rotated[6] = {2, 0, 3, 1, 4, 5};
    EXPECT_EQ(0, std::memcmp(map, rotated, sizeof map));
    BuildBlockMap(1, grids, 3, map);
    const int32_t mirrored[6] = {1, 0, 3, 2, 4, 5};
    EXPECT_EQ(0, std::memcmp(map, mirrored, sizeof map));
}

}  // namespace
}  // namespace lupex::jpeg
