// Memory pool over one caller-given block: tail-first allocation, one free list
// in descending address order, coalesced on every release. No lock.
#include "platform/internal.h"
#include "platform/pool_layout.h"

#include <cstring>

namespace lupex::platform {
namespace {

// The handle is the address of the pool header itself, so the cast needs no lookup; callers test
// it for null first.
MMemPoolHeader* PoolOf(MMemHandle h) {
    return static_cast<MMemPoolHeader*>(h);
}

// User memory starts 16 bytes into its block, so stepping back finds the header. It works only for
// a pointer that UserPointer produced and whose block is still allocated.
MMemPoolBlockHeader* HeaderOf(void* p) {
    return reinterpret_cast<MMemPoolBlockHeader*>(static_cast<uint8_t*>(p) - kPoolHeaderBytes);
}

void* UserPointer(MMemPoolBlockHeader* b) {
    return reinterpret_cast<uint8_t*>(b) + kPoolHeaderBytes;
}

void ClearHeader(MMemPoolBlockHeader* b) {
    *b = MMemPoolBlockHeader{0, 0, {0, 0}};
}

// Untouched units are used before the free list is looked at, even if a freed block would fit. The
// sum of top and tail stays equal to the unit count fixed at creation.
void* Allocate(MMemPoolHeader* pool, uint32_t units) {
    if (pool->tail >= units) {
        MMemPoolBlockHeader* b = PoolBlockAt(pool, pool->top);
        *b = MMemPoolBlockHeader{pool->top, units, {0, 0}};
        pool->top += units;
        pool->tail -= units;
        return UserPointer(b);
    }
    // First fit, highest address first.
    for (PoolLink* link = &pool->firstFree; link->size != 0;) {
        // Walking by link rather than by block lets the same code unhook the first block and later
        // ones. With 3 units wanted and free blocks {20, 2} and {10, 5}, the first is skipped;
        // units 10 to 12 are handed out and {13, 2} takes the old place in the list.
        MMemPoolBlockHeader* b = PoolBlockAt(pool, link->start);
        if (link->size < units) {
            link = &b->nextFree;
            continue;
        }
        if (link->size == units) {
            *link = b->nextFree;
        } else {
            MMemPoolBlockHeader* rest = PoolBlockAt(pool, link->start + units);
            *rest = MMemPoolBlockHeader{link->start + units, link->size - units, b->nextFree};
            *link = PoolLink{rest->start, rest->size};
            b->size = units;
        }
        b->nextFree = PoolLink{0, 0};
        return UserPointer(b);
    }
    return nullptr;
}

// Keeps two rules that later calls rely on: no two free blocks touch, and no free block ends at
// top.
void Release(MMemPoolHeader* pool, MMemPoolBlockHeader* b) {
    const uint32_t u = b->start;
    const uint32_t s = b->size;
    if (u + s == pool->top) {
        pool->top -= s;
        pool->tail += s;
        ClearHeader(b);
        // The list is coalesced, so only its first (highest) block can end here.
        PoolLink& first = pool->firstFree;
        // With top 10, a free block {4, 2} and a release of {6, 4}, top drops to 6 and then to 4,
        // as the free block now borders the untouched units.
        if (u != 0 && first.size != 0 && first.start + first.size == u) {
            MMemPoolBlockHeader* f = PoolBlockAt(pool, first.start);
            pool->top -= first.size;
            pool->tail += first.size;
            first = f->nextFree;
            ClearHeader(f);
        }
        return;
    }

    // Find the neighbours: `above` is the lowest free block above u, `link` the
    // link that names the block below u (or the end of the list).
    PoolLink* aboveLink = nullptr;
    PoolLink* link = &pool->firstFree;
    while (link->size != 0 && link->start > u) {
        aboveLink = link;
        link = &PoolBlockAt(pool, link->start)->nextFree;
    }
    MMemPoolBlockHeader* above = aboveLink ? PoolBlockAt(pool, aboveLink->start) : nullptr;
    MMemPoolBlockHeader* below = link->size != 0 ? PoolBlockAt(pool, link->start) : nullptr;

    uint32_t start = u;
    uint32_t size = s;
    PoolLink* position = link;  // the link that will name the merged block
    // Copied before any header is cleared or rewritten, since the link itself may lie inside a
    // neighbour that is about to be merged.
    PoolLink next = *link;      // what the merged block links to
    bool mergeAbove = above && u + s == above->start;
    bool mergeBelow = below && below->start + below->size == u;
    if (mergeAbove) {
        size += above->size;
        position = aboveLink;
    }
    if (mergeBelow) {
        start = below->start;
        size += below->size;
        next = below->nextFree;
    }
    if (mergeAbove) ClearHeader(above);
    if (mergeBelow) ClearHeader(b);
    MMemPoolBlockHeader* merged = PoolBlockAt(pool, start);
    *merged = MMemPoolBlockHeader{start, size, next};
    *position = PoolLink{start, size};
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

// The start is rounded up to 4 bytes and the header taken off before counting units: 100 aligned
// bytes leave 84, which is 2 units. A remainder of 1 to 31 bytes still gives a pool, but one with
// no units to allocate.
MMemHandle MMemMgrCreate(void* block, int32_t size) {
    if (!block) return nullptr;
    uintptr_t addr = reinterpret_cast<uintptr_t>(block);
    uintptr_t aligned = (addr + 3) & ~uintptr_t(3);
    int64_t rest = int64_t(size) - int64_t(aligned - addr);
    if (rest < 0) return nullptr;
    int64_t usable = (rest & ~int64_t(3)) - int64_t(kPoolHeaderBytes);
    if (usable <= 0) return nullptr;
    MMemPoolHeader* pool = reinterpret_cast<MMemPoolHeader*>(aligned);
    *pool = MMemPoolHeader{0, uint32_t(usable / kPoolUnitBytes), {0, 0}};
    return pool;
}

void MMemMgrDestroy(MMemHandle) {}

void* MMemAllocStatic(MMemHandle h, uint32_t size) {
    if (!h || size == 0) return nullptr;
    uint32_t units = PoolUnitsFor(size);
    return units ? Allocate(PoolOf(h), units) : nullptr;
}

void MMemFreeStatic(MMemHandle h, void* p) {
    if (!h || !p) return;
    Release(PoolOf(h), HeaderOf(p));
}

// A null pointer or zero size returns null without allocating or freeing.
void* MMemReallocStatic(MMemHandle h, void* p, uint32_t size) {
    if (!h || !p || size == 0) return nullptr;
    uint32_t units = PoolUnitsFor(size);
    if (!units) return nullptr;
    MMemPoolHeader* pool = PoolOf(h);
    MMemPoolBlockHeader* b = HeaderOf(p);
    const uint32_t old = b->size;
    if (units == old) return p;
    if (units > old) {
        // The old block is released only after the copy, so a failed growth leaves p valid, and
        // both blocks must fit at once.
        void* q = Allocate(pool, units);
        if (!q) return nullptr;
        memcpy(q, p, size_t(old) * kPoolUnitBytes - kPoolHeaderBytes);
        Release(pool, b);
        return q;
    }
    // The surplus units get a header of their own so that Release can treat them as an ordinary
    // block and merge them with free neighbours.
    MMemPoolBlockHeader* cut = PoolBlockAt(pool, b->start + units);
    *cut = MMemPoolBlockHeader{b->start + units, old - units, {0, 0}};
    b->size = units;
    Release(pool, cut);
    return p;
}
