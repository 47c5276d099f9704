// Stream and memory adapters: callbacks or platform streams, aligned blocks
// from a caller's allocator with the heap behind it.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "jpeg/jpeg.h"

namespace {

// A test passes the address of its CallLog as the stream pointer, so the callback finds its record
// without any global.
struct CallLog {
    int calls = 0;
    int32_t lastOp = -1;
    JpgStreamSeekArgs seek{};
};

// Each operation gets a telling result: reads and writes report the full requested length, tell
// gives 1234, and seek and flush give 0. A test can then see that an adapter returns the
// callback's own answer.
int32_t Logging(int32_t op, void* stream, void* args) {
    CallLog* log = static_cast<CallLog*>(stream);
    ++log->calls;
    log->lastOp = op;
    if (op == JPG_STREAM_SEEK) log->seek = *static_cast<JpgStreamSeekArgs*>(args);
    if (op == JPG_STREAM_READ || op == JPG_STREAM_WRITE)
        return static_cast<JpgStreamData*>(args)->length;
    return op == JPG_STREAM_TELL ? 1234 : 0;
}

TEST(StreamAdapters, RouteToTheCallback) {
    CallLog log;
    uint8_t buf[8];
    EXPECT_EQ(JpgStreamRead(&log, buf, 8, Logging), 8);
    EXPECT_EQ(log.lastOp, JPG_STREAM_READ);
    EXPECT_EQ(JpgStreamWrite(&log, buf, 5, Logging), 5);
    EXPECT_EQ(JpgStreamTell(&log, Logging), 1234);
    EXPECT_EQ(JpgStreamFlush(&log, Logging), 0);
    EXPECT_EQ(log.lastOp, JPG_STREAM_FLUSH);
    // The 16-bit origin reaches the callback widened with its sign.
    EXPECT_EQ(JpgStreamSeek(&log, int16_t(-2), 77, Logging), 0);
    EXPECT_EQ(log.seek.origin, -2);
    EXPECT_EQ(log.seek.offset, 77);
    // Read, write, tell, flush and seek were called once each, so each adapter enters the callback
    // exactly once.
    EXPECT_EQ(log.calls, 5);
}

TEST(StreamAdapters, NullStreamCallsNothing) {
    CallLog log;
    uint8_t buf[4];
    // Logging dereferences its stream argument, so an adapter that forwarded the null stream would
    // crash here instead of returning 0.
    EXPECT_EQ(JpgStreamRead(nullptr, buf, 4, Logging), 0);
    EXPECT_EQ(JpgStreamWrite(nullptr, buf, 4, Logging), 0);
    EXPECT_EQ(JpgStreamSeek(nullptr, 0, 0, Logging), 0);
    EXPECT_EQ(JpgStreamTell(nullptr, Logging), 0);
    EXPECT_EQ(JpgStreamFlush(nullptr, Logging), 0);
    EXPECT_EQ(JpgStreamRead(nullptr, buf, 4, nullptr), 0);
    EXPECT_EQ(log.calls, 0);
}

TEST(StreamAdapters, PlatformStreamsServeWithoutCallback) {
    uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    MStream* s = MStreamOpenFromMemoryBlock(data, 6);
    ASSERT_NE(s, nullptr);
    uint8_t buf[4] = {};
    // With no callback the pointer is used as a platform stream. Seeking to offset 2 leaves the
    // bytes 3, 4, 5, 6, so a read of 4 ends at position 6.
    EXPECT_EQ(JpgStreamSeek(s, 0, 2, nullptr), 0);
    EXPECT_EQ(JpgStreamRead(s, buf, 4, nullptr), 4);
    EXPECT_EQ(buf[0], 3);
    EXPECT_EQ(JpgStreamTell(s, nullptr), 6);
    MStreamClose(s);
}

struct Pool {
    int allocs = 0, frees = 0;
    // Makes PoolAlloc return null before it counts anything, so allocs holds successful requests
    // only.
    bool fail = false;
    std::set<void*> live;
};

void* PoolAlloc(int32_t size, void* user) {
    Pool* p = static_cast<Pool*>(user);
    if (p->fail) return nullptr;
    ++p->allocs;
    void* b = malloc(size_t(size));
    p->live.insert(b);
    return b;
}

void PoolFree(void* block, void* user) {
    Pool* p = static_cast<Pool*>(user);
    ++p->frees;
    p->live.erase(block);
    free(block);
}

// Reads the 32-bit value stored in the four bytes just in front of an aligned block.
int32_t Distance(void* p) {
    int32_t d;
    memcpy(&d, static_cast<uint8_t*>(p) - 4, 4);
    return d;
}

TEST(MemoryAdapters, AlignedBlocksFromTheCallerThenTheHeap) {
    Pool pool;
    JpgAllocSlots slots{};
    std::vector<void*> blocks;
    // Sizes run 1, 14, 27 up to 235, so the alignment is checked for odd and even lengths.
    for (int i = 0; i < 19; ++i) {
        void* p = JpgMemAlloc(1 + 13 * i, PoolAlloc, &slots, &pool);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_GE(Distance(p), 1);
        EXPECT_LE(Distance(p), 16);
        blocks.push_back(p);
    }
    EXPECT_EQ(pool.allocs, 18);  // the 19th comes from the heap
    // The heap block is freed through the same call as the others and must not reach PoolFree,
    // which never handed it out.
    JpgMemFree(blocks.back(), PoolFree, &slots, &pool);
    EXPECT_EQ(pool.frees, 0);
    blocks.pop_back();
    for (void* p : blocks) JpgMemFree(p, PoolFree, &slots, &pool);
    EXPECT_EQ(pool.frees, 18);
    EXPECT_TRUE(pool.live.empty());
    // Freeing a block also empties its slot.
    for (void* s : slots.blocks) EXPECT_EQ(s, nullptr);
}

TEST(MemoryAdapters, FailingAllocatorFallsBackToTheHeap) {
    Pool pool;
    pool.fail = true;
    JpgAllocSlots slots{};
    void* p = JpgMemAlloc(100, PoolAlloc, &slots, &pool);
    ASSERT_NE(p, nullptr);
    JpgMemFree(p, PoolFree, &slots, &pool);
    EXPECT_EQ(pool.frees, 0);
    JpgMemFree(nullptr, PoolFree, &slots, &pool);
    // A negative size gives null, and so does INT32_MAX, to which no alignment padding can be
    // added within 32 bits.
    EXPECT_EQ(JpgMemAlloc(-1, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(JpgMemAlloc(INT32_MAX, nullptr, nullptr, nullptr), nullptr);
}

TEST(MemoryAdapters, CopyAndSet) {
    uint8_t a[4] = {1, 2, 3, 4}, b[4] = {};
    EXPECT_EQ(JpgMemCopy(b, a, 4), b);
    EXPECT_EQ(b[3], 4);
    // Only the low byte of the value is stored, as with memset: 0x1AB becomes 0xAB.
    EXPECT_EQ(JpgMemSet(b, 0x1AB, 4), b);
    EXPECT_EQ(b[0], 0xAB);
}

}  // namespace
