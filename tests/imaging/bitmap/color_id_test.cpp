// Colour-id map and decompositions.
#include <gtest/gtest.h>

#include "imaging/bitmap/color_id.h"
#include "imaging/imaging.h"

namespace {

using lupex::imaging::MdColorIDMap;
using lupex::imaging::MdColorIDMapEntry;

// The old id a map entry's new id comes back as: 11 to 14 repeat the new
// ids of 7, 8, 10 and 9, whose earlier entries win.
uint32_t FirstOldIdOf(const MdColorIDMapEntry& e) {
    // The last two pairs cross over: 13 shares 0x50001610 with 10, and 14 shares 0x50001410 with
    // 9. Ids not listed here, 36 with its two entries included, come back as themselves.
    switch (e.oldId) {
        case 11:
            return 7;
        case 12:
            return 8;
        case 13:
            return 10;
        case 14:
            return 9;
        default:
            return e.oldId;
    }
}

// The loop runs over the live table, so an added entry is checked without touching this test. An
// entry that repeats the new id of an earlier one also needs a case in FirstOldIdOf, because the
// lookup stops at the first match.
TEST(ColorIdMap, RoundTripsEveryEntry) {
    for (const MdColorIDMapEntry& e : MdColorIDMap) {
        SCOPED_TRACE(testing::Message() << "old " << e.oldId << " new 0x" << std::hex << e.newId);
        EXPECT_EQ(MdUtilsNewColorID2Old(e.newId), FirstOldIdOf(e));
        // Old to new gives the entry with alias 0; for aliases that is the id
        // with bit 12 set, the second 36 entry loses to the first.
        const uint32_t forward = MdUtilsOldColorID2New(e.oldId);
        // Old id 29 shows the alias rule: its alias entry 0x64000000 is looked up from the new
        // side, yet 29 converts to 0x64001000. 0x37005777 needs its own branch because it is not
        // flagged as an alias and has bit 12 set already; it differs from the expected 0x37001777
        // in bit 14.
        if (e.alias)
            EXPECT_EQ(forward, e.newId | 0x1000u);
        else if (e.newId == 0x37005777u)
            EXPECT_EQ(forward, 0x37001777u);
        else
            EXPECT_EQ(forward, e.newId);
    }
}

// Fixed examples written out by hand, so a wrong table entry shows here even where the round trip
// above, which takes its expectations from the table itself, would agree with it. Ids without an
// entry come back unchanged, such as 16 on the way to new and 0x70000003 on the way to old.
TEST(ColorIdMap, DocumentedFirstMatchCases) {
    struct Case {
        bool toOld;
        uint32_t in, out;
    } cases[] = {
        {true, 0x70001002u, 0x70001002u},
        {true, 0x70000003u, 0x70000003u},
        {false, 11, 0x50001210u},
        {true, 0x50001210u, 7},
        {true, 0x50001010u, 8},
        {true, 0x50001610u, 10},
        {true, 0x50001410u, 9},
        {false, 16, 16},
        {true, 0x37005777u, 36},
        {false, 36, 0x37001777u},
        {true, 0x64000000u, 29},
        {false, 29, 0x64001000u},
        {true, 0x50000811u, 15},
        {false, 15, 0x50001811u},
        {false, 0x70001002u, 0x70001002u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.toOld ? MdUtilsNewColorID2Old(c.in) : MdUtilsOldColorID2New(c.in), c.out)
            << std::hex << c.in;
    // The second entry point has to give the same old id as MdUtilsNewColorID2Old does for this
    // value in the table above.
    EXPECT_EQ(MdUtilPixelFormatNew2Old(0x50001210u), 7u);
}

// Expected outputs for one id. Rows with a failing status leave out the remaining fields, which
// are then zero and never compared, since the test returns before reaching them.
struct Decomposition {
    uint32_t id;
    MStatus status;
    uint32_t h, v, bits, planes, interleave;
};

class FormatColorIdEx : public testing::TestWithParam<Decomposition> {};

TEST_P(FormatColorIdEx, Decomposes) {
    const Decomposition& d = GetParam();
    // No row expects 99, so an output that is skipped on success, or written on failure, stands
    // out.
    uint32_t h = 99, v = 99, bits = 99, planes = 99, il = 99;
    ASSERT_EQ(MdUtilsFormatColorIDEx(d.id, &h, &v, &bits, &planes, &il), d.status);
    if (d.status != MOK) {
        // Nothing is written for an id it does not know.
        EXPECT_EQ(h + v + bits + planes + il, 5u * 99);
        return;
    }
    EXPECT_EQ(h, d.h);
    EXPECT_EQ(v, d.v);
    EXPECT_EQ(bits, d.bits);
    EXPECT_EQ(planes, d.planes);
    EXPECT_EQ(il, d.interleave);
    // Every output may be null; the four-output form agrees.
    EXPECT_EQ(MdUtilsFormatColorIDEx(d.id, nullptr, nullptr, nullptr, nullptr, nullptr), MOK);
    // These start without a value, so the call is under ASSERT: they may be read only once it has
    // succeeded.
    uint32_t h2, v2, b2, p2;
    ASSERT_EQ(MdUtilsFormatColorID(d.id, &h2, &v2, &b2, &p2), MOK);
    EXPECT_EQ(h2, h);
    EXPECT_EQ(v2, v);
    EXPECT_EQ(b2, bits);
    EXPECT_EQ(p2, planes);
}

// The semi-planar ids report three planes, like I420, and differ only in an interleave of 2.
// Refused ids sit next to accepted ones on purpose of contrast: 0x50000811 and its neighbours
// decompose, 0x50000812 does not. The grey ids report 8 bits whatever their name says, and
// MD_COLOR_INDEX8 is refused here although MdUtilsFormatOldColorID accepts it below.
INSTANTIATE_TEST_SUITE_P(Table, FormatColorIdEx,
                         testing::Values(Decomposition{MD_COLOR_RGB565, MOK, 1, 1, 16, 1, 1},
                                         Decomposition{MD_COLOR_RGB24, MOK, 1, 1, 24, 1, 1},
                                         Decomposition{MD_COLOR_BGRA32, MOK, 1, 1, 32, 1, 1},
                                         Decomposition{0x14000000u, MOK, 1, 1, 8, 1, 1},
                                         Decomposition{0x13000777u, MERR_UNSUPPORTED},
                                         Decomposition{0x18000777u, MERR_UNSUPPORTED},
                                         Decomposition{0x50002600u, MOK, 1, 1, 24, 1, 1},
                                         Decomposition{0x50003710u, MOK, 1, 1, 16, 1, 1},
                                         Decomposition{MD_COLOR_I444_FULL, MOK, 1, 1, 8, 3, 1},
                                         Decomposition{0x50000A01u, MOK, 1, 2, 8, 3, 1},
                                         Decomposition{0x50001803u, MOK, 1, 4, 8, 3, 1},
                                         Decomposition{0x50002A10u, MOK, 2, 1, 8, 3, 1},
                                         Decomposition{0x50001811u, MOK, 2, 2, 8, 3, 1},
                                         Decomposition{0x50000813u, MOK, 2, 4, 8, 3, 1},
                                         Decomposition{0x50000820u, MOK, 3, 1, 8, 3, 1},
                                         Decomposition{0x50003830u, MOK, 4, 1, 8, 3, 1},
                                         Decomposition{0x50000812u, MERR_UNSUPPORTED},
                                         Decomposition{MD_COLOR_GRAY1, MOK, 1, 1, 8, 1, 1},
                                         Decomposition{MD_COLOR_GRAY16, MOK, 1, 1, 8, 1, 1},
                                         Decomposition{MD_COLOR_NV21, MOK, 2, 2, 8, 3, 2},
                                         Decomposition{MD_COLOR_NV12_VIDEO, MOK, 2, 2, 8, 3, 2},
                                         Decomposition{0x70002002u, MERR_UNSUPPORTED},
                                         Decomposition{MD_COLOR_INDEX8, MERR_UNSUPPORTED},
                                         Decomposition{0, MERR_UNSUPPORTED}));

// Here the return value is the new id, not a status, and the decomposition comes through the
// pointers. An id can be decomposed without having a new id: 35 reports 32 bits and is returned as
// 35. Aliases follow the map, so 29 gives 0x64001000 and 12 gives 0x50001010.
TEST(FormatOldColorId, DecomposesOldIds) {
    struct Case {
        uint32_t id, h, v, bits, planes, newId;
    } cases[] = {
        {1, 1, 1, 24, 1, 0x16001777u},
        {18, 1, 1, 8, 1, 18},
        {29, 1, 1, 8, 1, 0x64001000u},
        {12, 1, 1, 16, 1, 0x50001010u},
        {15, 2, 2, 8, 3, 0x50001811u},
        {39, 2, 2, 8, 3, 0x50001A11u},
        {19, 1, 2, 8, 3, 0x50001801u},
        {20, 2, 1, 8, 3, 0x50001810u},
        {21, 1, 1, 8, 3, 0x50001800u},
        {23, 1, 1, 2, 1, 0x42000000u},
        {28, 1, 1, 4, 1, 0x63000000u},
        {35, 1, 1, 32, 1, 35},
        {42, 4, 1, 8, 3, 0x50001830u},
        {43, 1, 4, 8, 3, 0x50001803u},
        {0x50000813u, 2, 4, 8, 3, 0x50000813u},
        {MD_COLOR_NV21, 2, 2, 8, 3, MD_COLOR_NV21},
        // Outside the old table: decomposed as a new id, returned unchanged.
        {MD_COLOR_RGB24, 1, 1, 24, 1, MD_COLOR_RGB24},
        {0x50000810u, 2, 1, 8, 3, 0x50000810u},
        {MD_COLOR_INDEX8, 1, 1, 8, 1, MD_COLOR_INDEX8},
    };
    for (const Case& c : cases) {
        // Each expected value is at least 1, so an output the call leaves untouched fails against
        // this 0.
        uint32_t h = 0, v = 0, bits = 0, planes = 0;
        EXPECT_EQ(MdUtilsFormatOldColorID(c.id, &h, &v, &bits, &planes), c.newId) << c.id;
        EXPECT_EQ(h, c.h) << c.id;
        EXPECT_EQ(v, c.v) << c.id;
        EXPECT_EQ(bits, c.bits) << c.id;
        EXPECT_EQ(planes, c.planes) << c.id;
    }
    // Null outputs are skipped and the new id is still returned.
    EXPECT_EQ(MdUtilsFormatOldColorID(15, nullptr, nullptr, nullptr, nullptr), 0x50001811u);
}

}  // namespace
