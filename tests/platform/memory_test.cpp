// Memory front (heap and pool dispatch, byte helpers) and the memory-manager
// handle of codec objects.
#include "common/test_util.h"
#include "platform/internal.h"

#include <cstring>
#include <vector>

namespace lupex::platform {
namespace {

TEST(MemoryFront, HeapAndPoolDispatch) {
    // Header plus 8 units. The pool lives inside this vector, so the vector must stay unchanged in
    // size while the handle is in use.
    std::vector<uint8_t> block(16 + 32 * 8);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    ASSERT_NE(pool, nullptr);
    void* p = MMemAlloc(pool, 20);
    ASSERT_NE(p, nullptr);
    // An address within the block shows that the pool served the request and not the heap.
    EXPECT_GE(static_cast<uint8_t*>(p), block.data());
    EXPECT_LT(static_cast<uint8_t*>(p), block.data() + block.size());
    MMemFree(pool, p);
    EXPECT_EQ(MMemAlloc(pool, 0), nullptr);
    EXPECT_EQ(MMemAlloc(nullptr, -1), nullptr);
    // A negative size must be caught while still signed; as an unsigned number it would become a
    // huge request.
    EXPECT_EQ(MMemAlloc(pool, -1), nullptr);
    // The heap path adds nothing: its blocks are malloc's own.
    void* q = MMemAlloc(nullptr, 10);
    // Passing the pointer straight to free works only if no header was put in front of it.
    free(q);
    MMemFree(nullptr, nullptr);
    MMemFree(pool, nullptr);
}

TEST(MemoryFront, HeapReallocKeepsTheBlockOnRefusal) {
    auto* p = static_cast<uint8_t*>(MMemRealloc(nullptr, nullptr, 8));  // NULL p allocates
    ASSERT_NE(p, nullptr);
    memcpy(p, "abcdefgh", 8);
    // Size 0 or less is refused without freeing: the caller keeps a valid block.
    EXPECT_EQ(MMemRealloc(nullptr, p, 0), nullptr);
    EXPECT_EQ(MMemRealloc(nullptr, p, -4), nullptr);
    EXPECT_EQ(memcmp(p, "abcdefgh", 8), 0);
    // Growth may move the block, so the old pointer is replaced and the content is compared again.
    p = static_cast<uint8_t*>(MMemRealloc(nullptr, p, 4096));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, "abcdefgh", 8), 0);
    MMemFree(nullptr, p);
}

TEST(MemoryFront, HugeFamilyUsesTheHeap) {
    // The address of a plain int is no pool. Using it as a handle shows that this family does not
    // read it.
    int handleMarker = 0;
    void* p = MHugeMemAlloc(&handleMarker, 64);
    ASSERT_NE(p, nullptr);
    // Locking hands back the same pointer, null included.
    EXPECT_EQ(MHugeMemLock(&handleMarker, p), p);
    EXPECT_EQ(MHugeMemLock(nullptr, nullptr), nullptr);
    MHugeMemUnlock(&handleMarker, p);
    p = MHugeMemReAlloc(&handleMarker, p, 128);
    ASSERT_NE(p, nullptr);
    free(p);  // the heap's block
    MHugeMemFree(&handleMarker, nullptr);
}

TEST(MemoryFront, ByteHelpers) {
    uint8_t a[8], b[8];
    // Only the low byte of the value counts: 0x1FF fills with 0xFF.
    MMemSet(a, 0x1FF, 8);
    for (uint8_t v : a) EXPECT_EQ(v, 0xFF);
    MMemSet(a, 7, 0);
    MMemSet(a, 7, -1);
    EXPECT_EQ(a[0], 0xFF);
    const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MMemCpy(b, src, 8);
    EXPECT_EQ(memcmp(b, src, 8), 0);
    // Copying upwards byte by byte would read bytes already overwritten and give 1, 2, 1, 2, 1, 2,
    // 1, 2.
    MMemMove(b + 2, b, 6);  // overlapping
    const uint8_t moved[8] = {1, 2, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(memcmp(b, moved, 8), 0);
    MMemCpy(b, src, -3);
    // b[2] has been 1 since the move; a copy that ran would have put 3 there.
    EXPECT_EQ(b[2], 1);
    // The pair 0x80 and 0x7F requires unsigned comparison, since as signed bytes -128 would sort
    // below 127. Only the sign of the result is compared, not its size.
    struct Case {
        uint8_t x, y;
        int sign;
    } cases[] = {{1, 2, -1}, {2, 1, 1}, {0x80, 0x7F, 1}, {5, 5, 0}};
    for (auto c : cases) {
        int r = MMemCmp(&c.x, &c.y, 1);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << int(c.x) << " " << int(c.y);
    }
    EXPECT_EQ(MMemCmp(src, moved, 0), 0);
}

TEST(MemoryManagerHandle, AllocatesThroughItsHandle) {
    std::vector<uint8_t> block(16 + 32 * 8);
    MMemHandle pool = MMemMgrCreate(block.data(), int32_t(block.size()));
    MMgr* mgr = nullptr;
    ASSERT_EQ(MMgrInit(pool, &mgr), MOK);
    // The manager object itself is taken from the pool it manages, so it must be released before
    // the block goes away.
    EXPECT_GE(reinterpret_cast<uint8_t*>(mgr), block.data());
    // Non-null on entry, so that a getter that writes nothing is noticed.
    MMemHandle ctx = reinterpret_cast<MMemHandle>(1);
    EXPECT_EQ(MMgrGetMemContext(mgr, &ctx), MOK);
    EXPECT_EQ(ctx, pool);
    void* p = MMgrAlloc(mgr, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(static_cast<uint8_t*>(p), block.data());
    MMgrFree(mgr, p);
    MMgrFree(mgr, nullptr);
    EXPECT_EQ(MMgrAlloc(mgr, 0), nullptr);
    EXPECT_EQ(MMgrAlloc(mgr, -1), nullptr);
    EXPECT_EQ(MMgrAllocFast(nullptr, 16), nullptr);
    // The fast-memory manager is accepted but never kept.
    int fast;
    EXPECT_EQ(MMgrSetIramMgr(mgr, &fast), MOK);
    void* got = &fast;
    EXPECT_EQ(MMgrGetIramMgr(mgr, &got), MOK);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(MMgrUninit(mgr), MOK);
}

TEST(MemoryManagerHandle, NullArguments) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(MMgrGetIramMgr(nullptr, &out), MERR_INVALID_PARAM);
    // The getters clear their output even when they refuse the manager.
    EXPECT_EQ(out, nullptr);
    MMemHandle ctx = reinterpret_cast<MMemHandle>(1);
    EXPECT_EQ(MMgrGetMemContext(nullptr, &ctx), MERR_INVALID_PARAM);
    EXPECT_EQ(ctx, nullptr);
    EXPECT_EQ(MMgrSetIramMgr(nullptr, nullptr), MERR_INVALID_PARAM);
    // Releasing nothing counts as success, unlike the other calls on a null manager.
    EXPECT_EQ(MMgrUninit(nullptr), MOK);
    EXPECT_EQ(MMgrInit(nullptr, nullptr), MERR_INVALID_PARAM);
    MMgr* heap = nullptr;
    ASSERT_EQ(MMgrInit(nullptr, &heap), MOK);
    void* p = MMgrAlloc(heap, 100);
    EXPECT_NE(p, nullptr);
    MMgrFree(heap, p);
    MMgrUninit(heap);
}

TEST(InternalHelpers, CheckedSizesAndScopedBlocks) {
    int32_t out = -1;
    // 46340 squared is 2,147,395,600, just below the int32 limit. 65536 times 32768 is exactly 2
    // to the power 31, one too many.
    EXPECT_TRUE(CheckedMulSize(46340, 46340, &out));
    EXPECT_EQ(out, 2147395600);
    EXPECT_FALSE(CheckedMulSize(65536, 32768, &out));
    EXPECT_FALSE(CheckedMulSize(-1, 5, &out));
    // The product does not fit even 64 bits, so the check cannot simply multiply and compare.
    EXPECT_FALSE(CheckedMulSize(INT64_MAX, 2, &out));
    EXPECT_TRUE(CheckedAddSize(INT32_MAX - 1, 1, &out));
    EXPECT_FALSE(CheckedAddSize(INT32_MAX, 1, &out));
    EXPECT_EQ(WrapAdd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(WrapToInt32(int64_t(INT32_MAX) + 1), INT32_MIN);
    // Wrapping keeps the low 32 bits: the multiple of 2 to the power 32 drops out and -5 remains.
    // Saturating, further down, clamps to the nearest limit instead.
    EXPECT_EQ(WrapToInt32(-(int64_t(1) << 32) - 5), -5);
    EXPECT_EQ(WrapToInt32(int64_t(0x12345678) << 16), int32_t(0x56780000));
    EXPECT_EQ(SaturateToInt32(int64_t(INT32_MAX) + 1), INT32_MAX);
    EXPECT_EQ(SaturateToInt32(INT64_MIN), INT32_MIN);
    EXPECT_EQ(SaturateToInt32(-7), -7);
    MemBlock a = MemBlock::Alloc(nullptr, 32);
    ASSERT_TRUE(a);
    MemBlock b = std::move(a);
    EXPECT_FALSE(a);
    EXPECT_TRUE(b);
    // After release the caller owns the block and must free it by hand, with the same handle it
    // was allocated from.
    void* kept = b.release();
    EXPECT_FALSE(b);
    MMemFree(nullptr, kept);  // LSan shows a double or missing release
}

}  // namespace
}  // namespace lupex::platform
