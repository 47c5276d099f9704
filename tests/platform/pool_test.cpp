// Memory pool: unit arithmetic, tail-first allocation, first fit from the
// highest free block, coalescing, reallocation, and a random sequence checked
// against an independent model of the pool's header and free list.
#include "common/test_util.h"
#include "platform/platform.h"
#include "platform/pool_layout.h"

#include <map>
#include <vector>

namespace lupex::platform {
namespace {

using test::Rng;

// A pool over a malloc'ed block, as the front end makes one.
class Pool {
  public:
    // The handle is null if the block is too small for a pool; header() and FreeList() must not be
    // called then.
    explicit Pool(int32_t bytes) : block_(malloc(size_t(bytes))) {
        h_ = MMemMgrCreate(block_, bytes);
    }
    // Freeing the block is enough, as the header, the block headers and the free list all lie
    // inside it. User pointers end with it.
    ~Pool() { free(block_); }
    MMemHandle handle() const { return h_; }
    // The handle is the address of the pool header itself.
    MMemPoolHeader& header() const { return *static_cast<MMemPoolHeader*>(h_); }
    // Each block's header sits directly before its user bytes, so stepping back by one header
    // finds it. Start and size count units of 32 bytes, not bytes.
    uint32_t StartOf(void* p) const { return (static_cast<MMemPoolBlockHeader*>(p) - 1)->start; }
    uint32_t SizeOf(void* p) const { return (static_cast<MMemPoolBlockHeader*>(p) - 1)->size; }
    std::vector<PoolLink> FreeList() const {
        std::vector<PoolLink> out;
        // A link names the start and size of the next free block, and size 0 ends the list. Start
        // 0 cannot serve as the end mark, since it is a valid unit. The cap keeps a list damaged
        // into a loop from hanging the test.
        for (PoolLink l = header().firstFree; l.size && out.size() < 100000;) {
            out.push_back(l);
            // The link to the following free block is stored in the free block's own header.
            l = PoolBlockAt(&header(), l.start)->nextFree;
        }
        return out;
    }

  private:
    void* block_;
    MMemHandle h_;
};

bool operator==(PoolLink a, PoolLink b) {
    return a.start == b.start && a.size == b.size;
}

TEST(PoolUnits, RequestToUnits) {
    struct Case {
        uint32_t bytes, units;
    } cases[] = {
        {1, 1}, {16, 1}, {17, 2}, {48, 2}, {49, 3}, {4096, 129}, {4294967248u, 134217727u}};
    // A request costs its bytes plus a 16-byte header, rounded up to 32: 16 gives 32, one unit; 17
    // gives 33, two units; 4096 gives 4112, 129 units.
    for (auto c : cases) EXPECT_EQ(PoolUnitsFor(c.bytes), c.units) << c.bytes;
    // Adding 16 for the header and 31 for the rounding to 4,294,967,249 gives exactly 2 to the
    // power 32, which no longer fits uint32. The result 0 marks such a request as impossible; one
    // byte less still works.
    EXPECT_EQ(PoolUnitsFor(4294967249u), 0u);
    EXPECT_EQ(PoolUnitsFor(0xFFFFFFFFu), 0u);
}

TEST(PoolCreate, UnitCountOfTheFrontEndsBlock) {
    // 83,886,080 - 16 header bytes = 83,886,064 usable, / 32 = 2,621,439 units.
    Pool pool(83886080);
    ASSERT_NE(pool.handle(), nullptr);
    EXPECT_EQ(pool.header().top, 0u);
    // A new pool is all tail: top counts the units handed out from the front and tail those not
    // yet reached. The free list, which is for holes below top, starts empty.
    EXPECT_EQ(pool.header().tail, 2621439u);
    EXPECT_EQ(pool.header().firstFree.size, 0u);
}

TEST(PoolCreate, RoundsTheHeaderAndRefusesNoRoom) {
    alignas(16) uint8_t block[256];
    EXPECT_EQ(MMemMgrCreate(nullptr, 256), nullptr);
    // Address rounded up to 4: 3 bytes skipped, (253 & ~3) - 16 = 236 usable, 7 units.
    MMemHandle h = MMemMgrCreate(block + 1, 255);
    ASSERT_EQ(h, block + 4);
    EXPECT_EQ(static_cast<MMemPoolHeader*>(h)->tail, 7u);
    EXPECT_EQ(MMemMgrCreate(block, 16), nullptr);  // usable 0
    EXPECT_EQ(MMemMgrCreate(block, 3), nullptr);
    // Rounding the address up skips 3 bytes, but only 2 are there. Subtracting without a check
    // would go below zero.
    EXPECT_EQ(MMemMgrCreate(block + 1, 2), nullptr);  // less than the skipped bytes
    EXPECT_EQ(MMemMgrCreate(block, -64), nullptr);
    // Usable 1 to 31 bytes: a valid pool without units.
    MMemHandle tiny = MMemMgrCreate(block, 40);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(static_cast<MMemPoolHeader*>(tiny)->tail, 0u);
    EXPECT_EQ(MMemAllocStatic(tiny, 1), nullptr);
    MMemMgrDestroy(tiny);
}

// User pointers are the handle + 32 (k + 1): a malloc'ed block (16-byte
// aligned) gives 16-byte aligned blocks, never more, whatever the sizes.
TEST(PoolAlloc, BlocksKeepTheAlignmentOfTheCallersBlock) {
    Pool pool(1 << 20);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(pool.handle()) % 16, 0u);
    for (int32_t n : {1, 17, 100, 4096, 33}) {
        void* p = MMemAlloc(pool.handle(), n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // The first user pointer is 32 bytes after the handle, 16 for the pool header and 16 for
        // the block header, and whole units of 32 follow.
        EXPECT_EQ((static_cast<uint8_t*>(p) - static_cast<uint8_t*>(pool.handle())) % 32, 0);
    }
}

TEST(PoolAlloc, CutsFromTheTailFirst) {
    Pool pool(16 + 32 * 100);
    void* a = MMemAlloc(pool.handle(), 16);
    void* b = MMemAlloc(pool.handle(), 17);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.StartOf(a), 0u);
    EXPECT_EQ(pool.SizeOf(a), 1u);
    EXPECT_EQ(pool.StartOf(b), 1u);
    EXPECT_EQ(pool.SizeOf(b), 2u);
    EXPECT_EQ(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a), 32);
    // One unit and two units are in use, so top is 3 and 97 of the 100 units remain in the tail.
    EXPECT_EQ(pool.header().top, 3u);
    EXPECT_EQ(pool.header().tail, 97u);
    // A freed hole is not used while the tail suffices.
    MMemFree(pool.handle(), a);
    void* c = MMemAlloc(pool.handle(), 10);
    // Unit 0 is free and large enough, yet the block is cut at unit 3.
    EXPECT_EQ(pool.StartOf(c), 3u);
    EXPECT_EQ(MMemAlloc(pool.handle(), 0), nullptr);
    EXPECT_EQ(MMemAlloc(pool.handle(), -5), nullptr);
    EXPECT_EQ(MMemAllocStatic(nullptr, 16), nullptr);
}

TEST(PoolAlloc, TakesAHoleWhenTheTailIsShort) {
    Pool pool(16 + 32 * 12);
    // 112 user bytes and 16 of header make exactly 128 bytes, 4 units. Three such blocks use up
    // the 12 units, so the next request has to look at the holes.
    void* a = MMemAlloc(pool.handle(), 32 * 4 - 16);  // 4 units each
    void* b = MMemAlloc(pool.handle(), 32 * 4 - 16);
    void* c = MMemAlloc(pool.handle(), 32 * 4 - 16);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(pool.header().tail, 0u);
    MMemFree(pool.handle(), b);
    // Exactly the hole's units: unlinked whole.
    void* d = MMemAlloc(pool.handle(), 32 * 4 - 16);
    EXPECT_EQ(d, b);
    EXPECT_TRUE(pool.FreeList().empty());
    MMemFree(pool.handle(), d);
    // Fewer units: the hole is split and its low end handed out.
    void* e = MMemAlloc(pool.handle(), 32 - 16);
    EXPECT_EQ(e, b);
    ASSERT_EQ(pool.FreeList().size(), 1u);
    // The hole covered units 4 to 7. Unit 4 is handed out and units 5 to 7 stay on the list.
    EXPECT_TRUE((pool.FreeList()[0] == PoolLink{5, 3}));
    // Four units are needed, but the only hole has 3 and the tail has none.
    EXPECT_EQ(MMemAlloc(pool.handle(), 32 * 4 - 16), nullptr);  // no room, nothing changes
    EXPECT_TRUE((pool.FreeList()[0] == PoolLink{5, 3}));
}

// Five 2-unit blocks and a last one; blocks 0..4 freed in every order must end
// as one coalesced block at unit 0 (or back in the tail with the last block).
TEST(PoolFree, CoalescesInEveryOrder) {
    // Must start sorted: next_permutation stops after the highest order, so only an ascending
    // start visits all 5! = 120 of them.
    std::vector<int> order = {0, 1, 2, 3, 4};
    int permutations = 0;
    do {
        Pool pool(16 + 32 * 20);
        void* p[6];
        // 40 bytes and the header need 2 units, so the blocks start at units 0, 2, 4, 6, 8 and 10.
        // The sixth stays allocated while the others are freed and keeps the merged run away from
        // the tail.
        for (auto& q : p) q = MMemAlloc(pool.handle(), 40);
        for (int i : order) MMemFree(pool.handle(), p[i]);
        auto list = pool.FreeList();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_TRUE((list[0] == PoolLink{0, 10}));
        MMemPoolBlockHeader* merged = PoolBlockAt(&pool.header(), 0);
        // The first header must describe the whole run, in agreement with the list entry that
        // points to it.
        EXPECT_EQ(merged->start, 0u);
        EXPECT_EQ(merged->size, 10u);
        // Absorbed headers are zero.
        for (uint32_t u = 2; u < 10; u += 2) EXPECT_EQ(PoolBlockAt(&pool.header(), u)->size, 0u);
        // Freeing the last block gives everything back to the tail.
        MMemFree(pool.handle(), p[5]);
        EXPECT_EQ(pool.header().top, 0u);
        EXPECT_EQ(pool.header().tail, 20u);
        EXPECT_EQ(pool.header().firstFree.size, 0u);
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 120);
}

TEST(PoolFree, MergesBothNeighboursAndKeepsDescendingOrder) {
    Pool pool(16 + 32 * 20);
    void* p[7];
    for (auto& q : p) q = MMemAlloc(pool.handle(), 16);  // units 0..6
    MMemFree(pool.handle(), p[1]);
    MMemFree(pool.handle(), p[5]);
    // Freed in the order 1, 5, 3, but listed from the highest unit down, so the block has to be
    // linked into the middle. No two of them touch, so nothing merges yet.
    MMemFree(pool.handle(), p[3]);
    auto list = pool.FreeList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(
        (list[0] == PoolLink{5, 1} && list[1] == PoolLink{3, 1} && list[2] == PoolLink{1, 1}));
    MMemFree(pool.handle(), p[4]);  // touches 3 and 5
    list = pool.FreeList();
    ASSERT_EQ(list.size(), 2u);
    // Unit 4 joins its neighbours 3 and 5 into one entry of 3 units.
    EXPECT_TRUE((list[0] == PoolLink{3, 3} && list[1] == PoolLink{1, 1}));
    MMemFree(pool.handle(), p[0]);  // unit 0 with a free block right after it
    list = pool.FreeList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE((list[1] == PoolLink{0, 2}));
    // The top block goes back with the free run below it.
    MMemFree(pool.handle(), p[6]);
    // Unit 6 ends at top, and units 3 to 5 below it are free, so top drops from 7 straight to 3
    // and that run leaves the list. Unit 2 is still allocated and stops it there.
    EXPECT_EQ(pool.header().top, 3u);
    MMemFree(pool.handle(), p[2]);
    // Unit 2 ends at the new top and brings the free units 0 and 1 along.
    EXPECT_EQ(pool.header().top, 0u);
    EXPECT_EQ(pool.header().tail, 20u);
    MMemFree(pool.handle(), nullptr);
    MMemFreeStatic(nullptr, p[0]);
}

TEST(PoolRealloc, SameShrinkGrow) {
    Pool pool(16 + 32 * 40);
    MMemHandle h = pool.handle();
    EXPECT_EQ(MMemRealloc(h, nullptr, 10), nullptr);     // a pool reallocates existing blocks only
    auto* a = static_cast<uint8_t*>(MMemAlloc(h, 100));  // 4 units
    // Sits right after the first block, so the units cut off by the shrink are not next to the
    // tail and have to appear in the free list.
    void* fence = MMemAlloc(h, 16);
    for (int i = 0; i < 100; ++i) a[i] = uint8_t(i * 7);
    // 112 bytes and 16 of header are exactly 128, the block's current 4 units.
    EXPECT_EQ(MMemRealloc(h, a, 112), a);  // still 4 units
    // Size 0 is refused and does not free: the same block goes on being used below.
    EXPECT_EQ(MMemRealloc(h, a, 0), nullptr);
    // Shrink in place: the cut-off 2 units become free.
    EXPECT_EQ(MMemRealloc(h, a, 40), a);
    EXPECT_EQ(pool.SizeOf(a), 2u);
    ASSERT_EQ(pool.FreeList().size(), 1u);
    EXPECT_TRUE((pool.FreeList()[0] == PoolLink{2, 2}));
    // Grow: moves, keeps the user bytes, frees the old block (which merges).
    auto* b = static_cast<uint8_t*>(MMemRealloc(h, a, 300));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    // Only the first 40 bytes are compared, because the shrink gave up the rest.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(b[i], uint8_t(i * 7));
    ASSERT_EQ(pool.FreeList().size(), 1u);
    // The old block, units 0 and 1, joins units 2 and 3 cut off earlier. The new one needs 10
    // units and starts at 5, after the fence.
    EXPECT_TRUE((pool.FreeList()[0] == PoolLink{0, 4}));
    // A growth that cannot be served leaves the block valid.
    EXPECT_EQ(MMemRealloc(h, b, 32 * 40), nullptr);
    EXPECT_EQ(b[0], 0);
    MMemFree(h, b);
    MMemFree(h, fence);
    EXPECT_EQ(pool.header().top, 0u);
    EXPECT_EQ(pool.header().tail, 40u);
}

// An independent model: allocated blocks and the free gaps below top.
class PoolModel {
  public:
    explicit PoolModel(uint32_t units) : total_(units) {}
    // Takes from the tail if it suffices, otherwise the first gap large enough, searching from the
    // highest start down. On failure nothing has changed and start is not written.
    bool Alloc(uint32_t units, uint32_t* start) {
        if (total_ - top_ >= units) {
            *start = top_;
            top_ += units;
        } else {
            auto it = free_.rbegin();
            while (it != free_.rend() && it->second < units) ++it;
            if (it == free_.rend()) return false;
            *start = it->first;
            // Copied before the erase, which invalidates the iterator.
            uint32_t size = it->second;
            // A reverse iterator's base is the element after the one it denotes, so it is advanced
            // by one first to erase the gap just found.
            free_.erase(std::next(it).base());
            // The low end is handed out and the remainder stays a gap: 4 units from {4, 7} leave
            // {8, 3}.
            if (size > units) free_[*start + units] = size - units;
        }
        used_[*start] = units;
        return true;
    }
    void Free(uint32_t start) {
        uint32_t size = used_[start];
        used_.erase(start);
        AddFree(start, size);
    }
    // The block keeps its start and its upper units become free. The new count must be below the
    // old one, as an equal count would record a gap of size 0.
    void Shrink(uint32_t start, uint32_t units) {
        uint32_t old = used_[start];
        used_[start] = units;
        AddFree(start + units, old - units);
    }
    uint32_t top() const { return top_; }
    std::vector<PoolLink> FreeList() const {
        std::vector<PoolLink> out;
        // The map is ordered by ascending start and is walked backwards to match the pool's
        // descending list.
        for (auto it = free_.rbegin(); it != free_.rend(); ++it)
            out.push_back({it->first, it->second});
        return out;
    }

  private:
    // Joins the freed range with the gaps touching it, then stores it or returns it to the tail.
    // Gaps in the map do not touch one another or top, so one look on each side is enough, and
    // this function must keep that true.
    void AddFree(uint32_t start, uint32_t size) {
        auto next = free_.find(start + size);
        if (next != free_.end()) {
            size += next->second;
            free_.erase(next);
        }
        // Finds the first gap at or above start; the one before it is the only candidate that can
        // end exactly at start.
        auto prev = free_.lower_bound(start);
        if (prev != free_.begin() && std::prev(prev)->first + std::prev(prev)->second == start) {
            --prev;
            start = prev->first;
            size += prev->second;
            free_.erase(prev);
        }
        // A range ending at top is not kept as a gap; top is lowered instead. With top 7 and a gap
        // {3, 3}, freeing unit 6 gives {3, 4} and top becomes 3.
        if (start + size == top_)
            top_ = start;
        else
            free_[start] = size;
    }
    uint32_t total_;
    uint32_t top_ = 0;
    std::map<uint32_t, uint32_t> used_;  // start -> units
    std::map<uint32_t, uint32_t> free_;
};

TEST(PoolRandom, MatchesTheModelAfterEveryStep) {
    const uint32_t kUnits = 4096;
    Pool pool(int32_t(16 + 32 * kUnits));
    PoolModel model(kUnits);
    MMemHandle h = pool.handle();
    // The seed and the length are enough to recompute each byte the block should hold, so no
    // second copy of the content is needed.
    struct Live {
        uint8_t* p;
        uint32_t bytes;
        uint8_t seed;
    };
    std::vector<Live> live;
    // A fixed seed repeats the same sequence on each run, so the step number in a failure message
    // can be reproduced.
    Rng rng(20240611);
    const int steps = test::kSanitized ? 4000 : 20000;
    auto fill = [](Live& l) {
        for (uint32_t i = 0; i < l.bytes; ++i) l.p[i] = uint8_t(l.seed + i * 31);
    };
    auto intact = [](const Live& l, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            if (l.p[i] != uint8_t(l.seed + i * 31)) return false;
        return true;
    };
    for (int step = 0; step < steps; ++step) {
        uint32_t op = rng.Below(10);
        // About a quarter of the sizes range up to 8192 bytes and the others up to 200. The
        // mixture leaves holes of very different sizes, and the larger requests fill the 4096
        // units so that holes get used and allocations fail.
        uint32_t bytes = 1 + (rng.Below(4) == 0 ? rng.Below(8192) : rng.Below(200));
        // Half of the draws allocate, three in ten free and two in ten reallocate. With nothing
        // live, an allocation is the only possible step.
        if (op < 5 || live.empty()) {
            uint32_t start = 0;
            bool ok = model.Alloc(PoolUnitsFor(bytes), &start);
            auto* p = static_cast<uint8_t*>(MMemAlloc(h, int32_t(bytes)));
            // Running out of room is an expected result, but pool and model must run out at the
            // same step.
            ASSERT_EQ(p != nullptr, ok) << "step " << step;
            if (p) {
                ASSERT_EQ(pool.StartOf(p), start);
                live.push_back({p, bytes, uint8_t(rng.Next())});
                fill(live.back());
            }
        } else if (op < 8) {
            size_t i = rng.Below(uint32_t(live.size()));
            // Checked before the free, as the block may have been damaged by work on its
            // neighbours in any earlier step.
            ASSERT_TRUE(intact(live[i], live[i].bytes)) << "step " << step;
            // The start is read from the block's header, so this has to come before the pool frees
            // the block.
            model.Free(pool.StartOf(live[i].p));
            MMemFree(h, live[i].p);
            live.erase(live.begin() + long(i));
        } else {
            Live& l = live[rng.Below(uint32_t(live.size()))];
            // Also read before the call, since a growth may move the block and release the old
            // header.
            uint32_t oldUnits = pool.SizeOf(l.p), units = PoolUnitsFor(bytes);
            uint32_t start = pool.StartOf(l.p), newStart = start;
            bool ok = true;
            if (units < oldUnits) {
                model.Shrink(start, units);
            } else if (units > oldUnits) {
                // The new place is found before the old block is given back, so a growing block
                // cannot use its own units. If no place is found, the old block stays allocated in
                // the model as well.
                ok = model.Alloc(units, &newStart);
                if (ok) model.Free(start);
            }
            auto* q = static_cast<uint8_t*>(MMemRealloc(h, l.p, int32_t(bytes)));
            ASSERT_EQ(q != nullptr, ok) << "step " << step;
            if (q) {
                ASSERT_EQ(pool.StartOf(q), newStart);
                l.p = q;
                // The bytes common to the old and the new length must survive the call.
                ASSERT_TRUE(intact(l, std::min(l.bytes, bytes)));
                l.bytes = bytes;
                // The pattern is written again over the new length, so later checks cover the
                // added bytes too.
                fill(l);
            }
        }
        ASSERT_EQ(pool.header().top, model.top()) << "step " << step;
        // Free holes count as part of top, so top and tail together make up the pool at any
        // moment.
        ASSERT_EQ(pool.header().top + pool.header().tail, kUnits);
        auto real = pool.FreeList(), expected = model.FreeList();
        ASSERT_EQ(real.size(), expected.size()) << "step " << step;
        for (size_t i = 0; i < real.size(); ++i) {
            ASSERT_TRUE(real[i] == expected[i]) << "step " << step << " entry " << i;
            MMemPoolBlockHeader* b = PoolBlockAt(&pool.header(), real[i].start);
            // A free block's position and size are kept twice, in the link that leads to it and in
            // its own header, and the two must agree.
            ASSERT_EQ(b->start, real[i].start);
            ASSERT_EQ(b->size, real[i].size);
        }
    }
    // The order of release does not matter: merging must bring each unit back to the tail and
    // leave the list empty.
    for (auto& l : live) MMemFree(h, l.p);
    EXPECT_EQ(pool.header().top, 0u);
    EXPECT_EQ(pool.header().tail, kUnits);
    EXPECT_EQ(pool.header().firstFree.size, 0u);
}

}  // namespace
}  // namespace lupex::platform
