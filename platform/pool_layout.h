// Byte layout of a memory pool laid over a caller's block. The pool keeps all
// its state in the block: a header at the handle, then 32-byte units, each block
// a run of units starting with a block header.
#pragma once

#include <cstdint>

namespace lupex::platform {

// Names a free block by its start unit and size in units (size 0: none).
struct PoolLink {
    uint32_t start;
    uint32_t size;
};

struct MMemPoolHeader {
    uint32_t top;   // first untouched unit
    uint32_t tail;  // untouched units after top
    PoolLink firstFree;
};

struct MMemPoolBlockHeader {
    uint32_t start;
    uint32_t size;      // in units, header included
    PoolLink nextFree;  // meaningful only while the block is free
};

static_assert(sizeof(MMemPoolHeader) == 16 && sizeof(MMemPoolBlockHeader) == 16,
              "the pool's unit arithmetic counts 16-byte headers");

constexpr uint32_t kPoolUnitBytes = 32;
constexpr uint32_t kPoolHeaderBytes = 16;

// Units for a request of n bytes: the smallest count holding n bytes plus the
// block header, (n + 47) >> 5; 0 when it cannot be formed in 32 bits.
constexpr uint32_t PoolUnitsFor(uint32_t n) {
    return n >= 4294967249u ? 0u : (n + 47u) >> 5;
}

inline MMemPoolBlockHeader* PoolBlockAt(MMemPoolHeader* pool, uint32_t unit) {
    return reinterpret_cast<MMemPoolBlockHeader*>(
        reinterpret_cast<uint8_t*>(pool) + kPoolHeaderBytes + uint64_t(kPoolUnitBytes) * unit);
}

}  // namespace lupex::platform
