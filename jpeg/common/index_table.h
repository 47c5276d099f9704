// Random-access index tables (JpgIndexTable blocks) and the descriptor
// through which the encoder fills one and the decoder fills or uses one.
#pragma once

#include <cstdint>

#include "jpeg/common/adapters.h"
#include "jpeg/jpeg.h"

namespace lupex::jpeg {

static_assert(sizeof(JpgIndexTable) == 16, "the index table head is exchanged as bytes");

struct IndexDescriptor {
    int32_t interval;       // MCUs per entry along an MCU row
    int32_t entriesPerRow;  // ceil(MCUs per row / interval)
    uint32_t* offsets;      // bit offset of each entry, 0 = empty
    int16_t* predictors;    // K DC predictors per entry
    int32_t emptyCount;     // entries still empty (0 = complete)
    int32_t components;     // K
    uint8_t* block;         // the JpgIndexTable block
    int32_t blockSize;
    int64_t bitShift;  // decoder: added to every offset (scan start moved)
    int32_t rows;      // MCU rows of the whole table
    int32_t rowsHeld;  // MCU rows the block has room for (all of them once complete)
};

// E x (2K + 4) + 16 bytes, or -1 when it does not fit int32.
int64_t IndexBlockSize(int64_t entries, int32_t components);

// A descriptor and a zeroed block with its head written; 0x8002, or 0x8001
// for an interval below 1 or a block that does not fit int32. The block has
// room for `rowsHeld` of the MCU rows (all of them when it is not positive);
// GrowIndex makes room for more as entries reach them.
int32_t CreateIndex(const Allocator& a, int32_t interval, int32_t mcusPerRow, int32_t mcuRows,
                    int32_t components, IndexDescriptor** out, int32_t rowsHeld = 0);
void DestroyIndex(const Allocator& a, IndexDescriptor*& index);
// Room for MCU row `row` at least (the rows held doubled); false without memory.
bool GrowIndex(const Allocator& a, IndexDescriptor* index, int32_t row);

// Entries the block has room for.
inline int64_t HeldEntries(const IndexDescriptor& d) {
    return int64_t(d.entriesPerRow) * d.rowsHeld;
}

// Entry of the MCU at (x, y) (absolute).
inline int64_t IndexEntry(const IndexDescriptor& d, int32_t x, int32_t y) {
    return int64_t(x / d.interval) + int64_t(d.entriesPerRow) * y;
}

}  // namespace lupex::jpeg
