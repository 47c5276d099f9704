// Bitmap allocation: pitches, rows, plane placement, failures.
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/imaging.h"

namespace {

// Checks the layout that MdBitmapAlloc gives a bitmap record and the state MdBitmapFree leaves
// behind. Each table row names a colour id, a size and the pitches set beforehand; the
// parameterised test puts them in a zeroed record, allocates, compares pitches and plane offsets,
// reads the whole block and frees it. The record owns the block, so a test that allocates
// successfully has to end in a free. Separate tests cover refused requests, a second allocation on
// the same record, and freeing null or unallocated records.
struct AllocCase {
    const char* name;
    uint32_t id;
    int32_t width, height;
    // Pitches written into the record before the call, where 0 asks for a computed one. A preset
    // counts only as a full set that is wide enough: for NV21 at width 100, {100, 100, 100} is
    // kept, while {100, 100, 0} is replaced by 112 throughout.
    int32_t preset[3];
    int32_t pitch[3];
    // Number of bytes the test reads from plane 0 on. It is a lower bound on the allocation, not
    // an exact size: a block that is larger than this passes unnoticed.
    int64_t blockSize;
    // Offsets of planes 1 and 2 from plane 0 (-1: left as it was).
    int64_t plane1, plane2;
};

// The table is registered as Table/BitmapAlloc, so the plain TESTs below that use the name
// BitmapAlloc form a separate suite and need no parameter.
class BitmapAlloc : public testing::TestWithParam<AllocCase> {};

TEST_P(BitmapAlloc, LaysOutPlanes) {
    const AllocCase& c = GetParam();
    MdBitmap b;
    // Zeroing is needed twice over: allocation releases a block the record already holds, so the
    // plane pointers must not be garbage, and rows marked -1 expect planes 1 and 2 to be still
    // null afterwards.
    std::memset(&b, 0, sizeof b);
    b.colorId = c.id;
    b.width = c.width;
    b.height = c.height;
    for (int k = 0; k < 3; ++k) b.pitch[k] = c.preset[k];
    // ASSERT rather than EXPECT, because the lines below subtract and read through plane[0] and
    // must not run after a failed allocation.
    ASSERT_EQ(MdBitmapAlloc(&b), MOK);
    ASSERT_NE(b.plane[0], nullptr);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b.pitch[k], c.pitch[k]) << "pitch " << k;
    // Offsets in the table are positive wherever a plane exists, so a negative value can serve as
    // the mark for a plane that must stay null.
    if (c.plane1 >= 0)
        EXPECT_EQ(b.plane[1] - b.plane[0], c.plane1);
    else
        EXPECT_EQ(b.plane[1], nullptr);
    if (c.plane2 >= 0)
        EXPECT_EQ(b.plane[2] - b.plane[0], c.plane2);
    else
        EXPECT_EQ(b.plane[2], nullptr);
    // The whole layout is inside the block and zero-filled (the sanitizer
    // build reports a block that is too small).
    int64_t nonzero = 0;
    // Counting the nonzero bytes gives one failure with a total instead of one message per byte.
    // The count starts at plane 0 and runs through the chroma planes, since all of them lie in one
    // block.
    for (int64_t i = 0; i < c.blockSize; ++i) nonzero += b.plane[0][i] != 0;
    EXPECT_EQ(nonzero, 0);
    // Freeing also resets the record; the pointer, id and width are checked as samples of that.
    EXPECT_EQ(MdBitmapFree(&b), MOK);
    EXPECT_EQ(b.plane[0], nullptr);
    EXPECT_EQ(b.colorId, 0u);
    EXPECT_EQ(b.width, 0);
}

// Computed YUV pitches and row counts are rounded up to 16. For i420_odd, width 17 gives pitch 32
// and height 9 gives 16 rows, so luma takes 32 x 16 = 512 bytes; U follows with 8 rows of 16 = 128
// bytes, which puts V at 640. RGB rows are rounded to 4 bytes only: rgb24 at width 5 needs 15
// bytes and gets 16. A preset of 10 for ten 24-bit pixels is below the 30 bytes needed, so it
// becomes 32, while a preset of 40 stays.
INSTANTIATE_TEST_SUITE_P(
    Table, BitmapAlloc,
    testing::Values(
        // NV21: plane 2 (V) starts the chroma plane, plane 1 one byte later.
        AllocCase{"nv21",
                  MD_COLOR_NV21,
                  100,
                  50,
                  {0, 0, 0},
                  {112, 112, 112},
                  112 * 64 + 32 * 112,
                  112 * 64 + 1,
                  112 * 64},
        AllocCase{"nv21_partial_preset",
                  MD_COLOR_NV21,
                  100,
                  50,
                  {100, 100, 0},
                  {112, 112, 112},
                  112 * 64 + 32 * 112,
                  112 * 64 + 1,
                  112 * 64},
        AllocCase{"nv21_preset",
                  MD_COLOR_NV21,
                  100,
                  50,
                  {100, 100, 100},
                  {100, 100, 100},
                  100 * 64 + 32 * 100,
                  100 * 64 + 1,
                  100 * 64},
        // A chroma row of an odd width holds whole V/U pairs: 102 bytes.
        AllocCase{"nv21_preset_too_small",
                  MD_COLOR_NV21,
                  101,
                  50,
                  {101, 101, 101},
                  {112, 112, 112},
                  112 * 64 + 32 * 112,
                  112 * 64 + 1,
                  112 * 64},
        AllocCase{"nv12",
                  MD_COLOR_NV12,
                  100,
                  50,
                  {0, 0, 0},
                  {112, 112, 112},
                  112 * 64 + 32 * 112,
                  112 * 64,
                  112 * 64 + 1},
        AllocCase{"nv12_video",
                  MD_COLOR_NV12_VIDEO,
                  16,
                  16,
                  {0, 0, 0},
                  {16, 16, 16},
                  16 * 16 + 8 * 16,
                  16 * 16,
                  16 * 16 + 1},
        AllocCase{"i420_odd",
                  MD_COLOR_I420,
                  17,
                  9,
                  {0, 0, 0},
                  {32, 16, 16},
                  32 * 16 + 8 * 32,
                  32 * 16,
                  32 * 16 + 8 * 16},
        AllocCase{"i420_alt_full",
                  MD_COLOR_I420_ALT_FULL,
                  16,
                  16,
                  {0, 0, 0},
                  {16, 8, 8},
                  16 * 16 + 8 * 16,
                  16 * 16,
                  16 * 16 + 8 * 8},
        AllocCase{"i422",
                  MD_COLOR_I422_FULL,
                  33,
                  17,
                  {0, 0, 0},
                  {48, 24, 24},
                  32 * 96,
                  48 * 32,
                  48 * 32 + 32 * 24},
        AllocCase{"i411", MD_COLOR_I411, 16, 1, {0, 0, 0}, {16, 4, 4}, 16 * 24, 256, 256 + 64},
        AllocCase{"i444", MD_COLOR_I444, 1, 1, {0, 0, 0}, {16, 16, 16}, 16 * 48, 256, 512},
        AllocCase{
            "i440", MD_COLOR_I440, 8, 8, {0, 0, 0}, {16, 16, 16}, 256 + 8 * 32, 256, 256 + 128},
        AllocCase{
            "i4v4", MD_COLOR_I4V4_FULL, 8, 8, {0, 0, 0}, {16, 16, 16}, 256 + 4 * 32, 256, 256 + 64},
        AllocCase{"i420_preset",
                  MD_COLOR_I420,
                  10,
                  10,
                  {10, 5, 5},
                  {10, 5, 5},
                  10 * 16 + 8 * 10,
                  160,
                  160 + 40},
        // RGB and indexed blocks hold exactly the rows; 32-bit-aligned rows.
        AllocCase{"rgb565_w3", MD_COLOR_RGB565, 3, 5, {0, 0, 0}, {8, 0, 0}, 40, -1, -1},
        AllocCase{"rgb24", MD_COLOR_RGB24, 5, 3, {0, 0, 0}, {16, 0, 0}, 48, -1, -1},
        AllocCase{"rgb24_small_preset", MD_COLOR_BGR24, 10, 2, {10, 0, 0}, {32, 0, 0}, 64, -1, -1},
        AllocCase{"rgb24_preset", MD_COLOR_BGR24, 10, 2, {40, 0, 0}, {40, 0, 0}, 80, -1, -1},
        AllocCase{"rgb666", MD_COLOR_RGB666, 1, 1, {0, 0, 0}, {4, 0, 0}, 4, -1, -1},
        AllocCase{"argb", MD_COLOR_RGBA32, 3, 3, {0, 0, 0}, {12, 0, 0}, 36, -1, -1},
        AllocCase{"index8", MD_COLOR_INDEX8, 5, 2, {0, 0, 0}, {8, 0, 0}, 16, -1, -1},
        // Grey and packed YUV round the rows up to 16.
        AllocCase{"gray8", MD_COLOR_GRAY8, 17, 1, {0, 0, 0}, {32, 0, 0}, 32 * 16, -1, -1},
        AllocCase{"yuyv", MD_COLOR_YUYV, 3, 17, {0, 0, 0}, {8, 0, 0}, 8 * 32, -1, -1}),
    [](const testing::TestParamInfo<AllocCase>& info) { return std::string(info.param.name); });

// A refused request must leave the caller's record exactly as it was. Bad sizes and unknown ids
// give MERR_UNSUPPORTED, while a well-formed request that is too big gives MERR_NO_MEMORY: 40000 x
// 40000 pixels of 4 bytes are 6.4 billion bytes, above the 4,294,967,295 a 32-bit size can hold.
TEST(BitmapAlloc, RefusesWithoutTouchingTheRecord) {
    struct Case {
        uint32_t id;
        int32_t w, h;
        MStatus status;
    } cases[] = {
        {MD_COLOR_NV21, 0, 10, MERR_UNSUPPORTED},
        {MD_COLOR_NV21, 10, -1, MERR_UNSUPPORTED},
        {MD_COLOR_INDEX4, 10, 10, MERR_UNSUPPORTED},
        {0x50000A00u, 10, 10, MERR_UNSUPPORTED},
        // Blocks beyond what a 32-bit allocation size can express.
        {MD_COLOR_RGB32, 40000, 40000, MERR_NO_MEMORY},
        {MD_COLOR_NV21, INT32_MAX, INT32_MAX, MERR_NO_MEMORY},
    };
    for (const Case& c : cases) {
        MdBitmap b;
        std::memset(&b, 0, sizeof b);
        b.colorId = c.id;
        b.width = c.w;
        b.height = c.h;
        // A nonzero pitch makes the comparison sharper: a call that cleared or recomputed pitches
        // before refusing would change this 7.
        b.pitch[0] = 7;
        MdBitmap before = b;
        EXPECT_EQ(MdBitmapAlloc(&b), c.status) << std::hex << c.id;
        // Comparing the whole record also catches a plane pointer that was set before the refusal.
        EXPECT_EQ(std::memcmp(&b, &before, sizeof b), 0);
    }
    // A null record is reported as a bad parameter, unlike the unsupported ids and sizes above.
    EXPECT_EQ(MdBitmapAlloc(nullptr), MERR_INVALID_PARAM);
}

TEST(BitmapAlloc, ReplacesAnEarlierBlock) {
    MdBitmap b;
    std::memset(&b, 0, sizeof b);
    b.colorId = MD_COLOR_RGB24;
    b.width = b.height = 4;
    ASSERT_EQ(MdBitmapAlloc(&b), MOK);
    // Marks the first block, so that if the allocator hands out the same memory again, the check
    // for 0 below still proves that the new block was cleared.
    b.plane[0][0] = 1;
    b.width = 8;
    // The first call left its own pitch here, and a nonzero value would count as a preset. With 0
    // the pitch is computed afresh: 8 pixels x 3 bytes = 24, already a multiple of 4.
    b.pitch[0] = 0;
    ASSERT_EQ(MdBitmapAlloc(&b), MOK);  // the first block is freed (leak check)
    EXPECT_EQ(b.pitch[0], 24);
    EXPECT_EQ(b.plane[0][0], 0);
    MdBitmapFree(&b);
}

TEST(BitmapFree, NullAndUnallocated) {
    EXPECT_EQ(MdBitmapFree(nullptr), MERR_INVALID_PARAM);
    MdBitmap b;
    std::memset(&b, 0, sizeof b);
    // The id and width are set without allocating, so the reset can be seen even though there is
    // no block to release. A null plane is no error here; only a null record is.
    b.colorId = MD_COLOR_NV21;
    b.width = 9;
    EXPECT_EQ(MdBitmapFree(&b), MOK);
    EXPECT_EQ(b.colorId, 0u);
    EXPECT_EQ(b.width, 0);
}

}  // namespace
