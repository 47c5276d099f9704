// The tiled zoom's pieces: where the tiles lie along an axis, tile cuts, the
// frame and tile list helpers, and Block_SuperClarity called directly on a
// crop list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/tile_geometry.h"
#include "platform/pool_layout.h"
#include "tests/engine/core/engine_test_util.h"

namespace {

using lupex::engine::kTileBorder;
using lupex::engine::kTilesPerAxis;
using lupex::engine::MakeTileAxis;
using lupex::engine::TileAxis;
using lupex::test::Burst;
using lupex::test::Bytes;
using lupex::test::EngineHolder;
using lupex::test::Memory;
using lupex::test::NoisyBurst;
using lupex::test::OwnedImage;
using lupex::test::Param;

// The example of a crop enlarged exactly twice: 960 x 540 to 1920 x 1080.
// Tiles of 240 x 120 source pixels with a border of 20, the interiors 480
// and 240 output pixels, the last ones taking the rest.
TEST(TileAxes, TheExactDoubling) {
    TileAxis cols, rows;
    ASSERT_TRUE(MakeTileAxis(960, 1920, &cols));
    ASSERT_TRUE(MakeTileAxis(540, 1080, &rows));
    // Tile (0, 0) reads columns 0 to 259 and rows 0 to 139 and gives output
    // rows 0 to 239; tile (3, 3) reads rows 340 to 539 and gives 720 to 1079.
    EXPECT_EQ(cols.srcStart[0], 0);
    EXPECT_EQ(cols.srcSize[0], 260);
    EXPECT_EQ(rows.srcSize[0], 140);
    EXPECT_EQ(rows.interiorStart[0], 0);
    EXPECT_EQ(rows.interiorSize[0], 240);
    EXPECT_EQ(rows.srcStart[3], 340);
    EXPECT_EQ(rows.srcSize[3], 200);
    EXPECT_EQ(rows.interiorStart[3], 720);
    EXPECT_EQ(rows.interiorSize[3], 360);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(cols.srcStart[i], 240 * i - 20);
        EXPECT_EQ(cols.srcSize[i], 280);
        EXPECT_EQ(cols.outStart[i], 480 * i - 40);
        EXPECT_EQ(cols.outSize[i], 560);
        EXPECT_EQ(cols.interiorStart[i], 480 * i);
        EXPECT_EQ(cols.interiorSize[i], 480);
    }
    EXPECT_EQ(cols.bufferSize, 560);
}

// For every crop and even output, of any ratio and either way (odd outputs
// are refused, their chroma not coming in pairs): the windows lie in
// the crop with the border where there is room, the interiors tile the
// output exactly, every output position is even and every window's place is
// the one mapping's, s x out / crop to the nearest even number.
TEST(TileAxes, OneMappingTilesEveryAxis) {
    int axes = 0;
    for (int crop = 60; crop <= 4000; crop += crop < 400 ? 1 : 37)
        for (int out : {crop & ~1, 2 * crop, 3 * crop + 4, 7 * crop / 4 & ~1, crop / 2 & ~1, 1080,
                        4000, 3000, 96}) {
            TileAxis a;
            const bool made = MakeTileAxis(crop, out, &a);
            if (crop < 80 || out <= 0 || (out & 1)) {
                EXPECT_FALSE(made) << crop << " to " << out;
                continue;
            }
            if (!made) {
                // Only an output so small that a window maps to nothing.
                EXPECT_LT(out, crop / 4) << crop << " to " << out;
                continue;
            }
            ++axes;
            const int t = crop / 80 * 20;
            int next = 0;
            for (int i = 0; i < kTilesPerAxis; ++i) {
                SCOPED_TRACE(testing::Message() << crop << " to " << out << ", tile " << i);
                EXPECT_EQ(a.srcStart[i], i ? i * t - kTileBorder : 0);
                EXPECT_EQ(a.srcStart[i] + a.srcSize[i],
                          i == kTilesPerAxis - 1 ? crop : (i + 1) * t + kTileBorder);
                EXPECT_GE(a.srcStart[i], 0);
                EXPECT_LE(a.srcStart[i] + a.srcSize[i], crop);
                EXPECT_EQ(a.outStart[i],
                          lupex::engine::TileOutputPosition(a.srcStart[i], crop, out));
                EXPECT_EQ(a.outStart[i] % 2, 0);
                EXPECT_EQ(a.outSize[i] % 2, 0);
                EXPECT_GT(a.outSize[i], 0);
                EXPECT_LE(a.outSize[i], a.bufferSize);
                EXPECT_EQ(a.interiorStart[i], next);
                EXPECT_GE(a.interiorStart[i], a.outStart[i]);
                EXPECT_LE(a.interiorStart[i] + a.interiorSize[i], a.outStart[i] + a.outSize[i]);
                next = a.interiorStart[i] + a.interiorSize[i];
            }
            EXPECT_EQ(next, out);
        }
    EXPECT_GT(axes, 1000);
}

TEST(TileAxes, RefusesWhatCannotBeTiled) {
    TileAxis a;
    EXPECT_FALSE(MakeTileAxis(79, 200, &a));
    EXPECT_FALSE(MakeTileAxis(400, 801, &a));
    EXPECT_FALSE(MakeTileAxis(400, 0, &a));
    EXPECT_FALSE(MakeTileAxis(400, -2, &a));
}

// A tile is a sub-image: the frame's record with the planes advanced, no
// pixel copied; chroma rows halved for the 4:2:0 formats, columns doubled
// for the packed ones.
TEST(TileCuts, AdvanceThePlanes) {
    OwnedImage nv21(OSVL_PAF_NV21, 200, 120, 12), yuyv(OSVL_PAF_YUYV, 200, 120, 4),
        i420(OSVL_PAF_I420, 200, 120, 8);
    OSVLOFFSCREEN t;
    otvCutTile(&nv21.d, &t, 40, 22, 100, 60);
    EXPECT_EQ(t.format, uint32_t(OSVL_PAF_NV21));
    EXPECT_EQ(t.width, 100);
    EXPECT_EQ(t.height, 60);
    EXPECT_EQ(t.pitch[0], nv21.d.pitch[0]);
    EXPECT_EQ(t.plane[0], nv21.d.plane[0] + 22 * nv21.d.pitch[0] + 40);
    EXPECT_EQ(t.plane[1], nv21.d.plane[1] + 11 * nv21.d.pitch[1] + 40);
    otvCutTile(&yuyv.d, &t, 40, 22, 100, 60);
    EXPECT_EQ(t.plane[0], yuyv.d.plane[0] + 22 * yuyv.d.pitch[0] + 80);
    otvCutTile(&i420.d, &t, 40, 22, 100, 60);
    EXPECT_EQ(t.plane[1], i420.d.plane[1] + 11 * i420.d.pitch[1] + 20);
    EXPECT_EQ(t.plane[2], i420.d.plane[2] + 11 * i420.d.pitch[2] + 20);
}

lupex::platform::MMemPoolHeader HeaderOf(MMemHandle mem) {
    lupex::platform::MMemPoolHeader h;
    std::memcpy(&h, mem, sizeof h);
    return h;
}

// The list helpers free what the roads allocate for their lists and nothing
// else; NULL lists are no-ops.
TEST(ListHelpers, FreeTheirBlocks) {
    EngineHolder e(Memory::kPool);
    const MMemHandle mem = e.mem();
    const auto before = HeaderOf(mem);

    OTV_FRAMELIST* frames = static_cast<OTV_FRAMELIST*>(MMemAlloc(mem, sizeof(OTV_FRAMELIST)));
    ASSERT_NE(frames, nullptr);
    std::memset(frames, 0, sizeof *frames);
    frames->frame[0] = static_cast<OSVLOFFSCREEN*>(MMemAlloc(mem, 10 * sizeof(OSVLOFFSCREEN)));
    otvFreeFrameList(mem, &frames);
    EXPECT_EQ(frames, nullptr);
    EXPECT_EQ(std::memcmp(&before, mem, sizeof before), 0);
    otvFreeFrameList(mem, &frames);
    otvFreeFrameList(mem, nullptr);

    // A list record alone, then one with descriptors and a pixel block.
    frames = static_cast<OTV_FRAMELIST*>(MMemAlloc(mem, sizeof(OTV_FRAMELIST)));
    std::memset(frames, 0, sizeof *frames);
    otvFreeFrameList(mem, &frames);
    EXPECT_EQ(std::memcmp(&before, mem, sizeof before), 0);

    auto* tiles = static_cast<OTV_FRAMELIST*>(MMemAlloc(mem, sizeof(OTV_FRAMELIST)));
    std::memset(tiles, 0, sizeof *tiles);
    auto* records = static_cast<OSVLOFFSCREEN*>(MMemAlloc(mem, 11 * sizeof(OSVLOFFSCREEN)));
    std::memset(records, 0, 11 * sizeof(OSVLOFFSCREEN));
    records[0].plane[0] = static_cast<uint8_t*>(MMemAlloc(mem, 4096));
    tiles->frame[0] = records;
    otvFreeTileList(mem, tiles);
    EXPECT_EQ(std::memcmp(&before, mem, sizeof before), 0);
    tiles = static_cast<OTV_FRAMELIST*>(MMemAlloc(mem, sizeof(OTV_FRAMELIST)));
    std::memset(tiles, 0, sizeof *tiles);
    otvFreeTileList(mem, tiles);
    EXPECT_EQ(std::memcmp(&before, mem, sizeof before), 0);
    otvFreeTileList(mem, nullptr);
}

// Called directly on the crops, the tiled zoom gives what OTV_Enhancement
// gives for the burst and that crop, and writes the reference it used; bad
// arguments answer 2, tiles that cannot be made 2, packed frames 3.
TEST(BlockSuperClarity, IsTheRoadOfTheEntryPoint) {
    EngineHolder e(lupex::test::Memories().back());
    Burst b = NoisyBurst(OSVL_PAF_NV21, 640, 480, 3, 4.0, "coffee.png", {{0, 0}, {2, -2}, {-3, 1}});
    const MIntRect crop{160, 120, 480, 360};
    OwnedImage viaEntry(OSVL_PAF_NV21, 640, 480), direct(OSVL_PAF_NV21, 640, 480);
    OTV_PARAM p = Param();
    p.crop = crop;
    ASSERT_EQ(OTV_Enhancement(e.get(), &b.list, &viaEntry.d, &p, nullptr, nullptr), MOK);
    const int32_t reference = p.reference;

    OSVLOFFSCREEN crops[3];
    OTV_FRAMELIST list{};
    list.count = 3;
    for (int k = 0; k < 3; ++k) {
        otvGetInterstedImg(&crops[k], crop.left, crop.top, crop.right, crop.bottom, &b[k].d);
        list.frame[k] = &crops[k];
    }
    OTV_PARAM q = Param();
    ASSERT_EQ(Block_SuperClarity(e.get(), &list, &direct.d, &q, nullptr, nullptr), MOK);
    EXPECT_EQ(q.reference, reference);
    EXPECT_EQ(Bytes(direct.d), Bytes(viaEntry.d));

    EXPECT_EQ(Block_SuperClarity(nullptr, &list, &direct.d, &q, nullptr, nullptr),
              MERR_INVALID_PARAM);
    EXPECT_EQ(Block_SuperClarity(e.get(), nullptr, &direct.d, &q, nullptr, nullptr),
              MERR_INVALID_PARAM);
    EXPECT_EQ(Block_SuperClarity(e.get(), &list, nullptr, &q, nullptr, nullptr),
              MERR_INVALID_PARAM);
    EXPECT_EQ(Block_SuperClarity(e.get(), &list, &direct.d, nullptr, nullptr, nullptr),
              MERR_INVALID_PARAM);
    OwnedImage odd(OSVL_PAF_NV21, 640, 481), i420(OSVL_PAF_I420, 640, 480);
    EXPECT_NE(Block_SuperClarity(e.get(), &list, &odd.d, &q, nullptr, nullptr), MOK);
    EXPECT_EQ(Block_SuperClarity(e.get(), &list, &i420.d, &q, nullptr, nullptr),
              MERR_INVALID_PARAM);

    // Crops under 80 pixels make no tiles.
    for (int k = 0; k < 3; ++k) {
        otvGetInterstedImg(&crops[k], 0, 0, 78, 200, &b[k].d);
        list.frame[k] = &crops[k];
    }
    EXPECT_EQ(Block_SuperClarity(e.get(), &list, &direct.d, &q, nullptr, nullptr),
              MERR_INVALID_PARAM);

    Burst yuyv = NoisyBurst(OSVL_PAF_YUYV, 320, 240, 2, 2.0);
    OwnedImage yuyvOut(OSVL_PAF_YUYV, 640, 480);
    q = Param();
    EXPECT_EQ(Block_SuperClarity(e.get(), &yuyv.list, &yuyvOut.d, &q, nullptr, nullptr),
              MERR_UNSUPPORTED);
}

}  // namespace
