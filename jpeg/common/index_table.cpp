/*
 * Builds and grows the block that holds an index table: a 16-byte head, then one 32-bit bit offset
 * per entry, then the DC predictors of each entry. CreateIndex checks the size of the whole table
 * but may allocate only its first rows; GrowIndex must then be called before an entry of a later
 * row is touched. Both go through MakeBlock, which allocates and writes the head, and Place, which
 * points the descriptor into the block. Growing replaces the block, so pointers taken earlier from
 * offsets or predictors are stale afterwards.
 */
#include "jpeg/common/index_table.h"
#include "platform/internal.h"

#include <cstring>

namespace lupex::jpeg {

int64_t IndexBlockSize(int64_t entries, int32_t components) {
    if (entries < 0 || components < 1) return -1;
    // Each entry takes 4 bytes of offset and 2 per component: 100 entries of 3 components give 100
    // x 10 + 16 = 1016.
    int64_t size = entries * (2 * int64_t(components) + 4) + 16;
    return lupex::platform::FitsInt32Size(size) ? size : -1;
}

namespace {

// The block with room for `rowsHeld` rows: head (the whole table's), bit
// offsets, then predictors.
uint8_t* MakeBlock(const Allocator& a, const IndexDescriptor& d, int32_t rowsHeld, int64_t* size) {
    const int64_t held = int64_t(d.entriesPerRow) * rowsHeld;
    *size = IndexBlockSize(held, d.components);
    if (*size < 0) return nullptr;
    uint8_t* block = a.Array<uint8_t>(*size);
    if (!block) return nullptr;
    const int64_t entries = int64_t(d.entriesPerRow) * d.rows;
    // The head counts the entries of all rows even when fewer are held, so it needs no rewriting
    // as the table grows.
    JpgIndexTable head{JPG_INDEX_MAGIC, d.interval, int32_t(entries),
                       int32_t(entries * d.components)};
    std::memcpy(block, &head, sizeof head);
    return block;
}

void Place(IndexDescriptor* d, uint8_t* block, int64_t size, int32_t rowsHeld) {
    const int64_t held = int64_t(d->entriesPerRow) * rowsHeld;
    d->block = block;
    d->blockSize = int32_t(size);
    d->rowsHeld = rowsHeld;
    d->offsets = reinterpret_cast<uint32_t*>(block + sizeof(JpgIndexTable));
    // The predictors start behind the held offsets, so their place moves with rowsHeld.
    d->predictors = reinterpret_cast<int16_t*>(block + sizeof(JpgIndexTable) + 4 * held);
}

}  // namespace

int32_t CreateIndex(const Allocator& a, int32_t interval, int32_t mcusPerRow, int32_t mcuRows,
                    int32_t components, IndexDescriptor** out, int32_t rowsHeld) {
    *out = nullptr;
    if (interval < 1 || mcusPerRow < 1 || mcuRows < 1) return JPG_ERR_BAD_ARGUMENT;
    // Rounds up, so a short last interval gets its own entry: 10 MCUs at interval 4 give 13 / 4 =
    // 3.
    int64_t perRow = (int64_t(mcusPerRow) + interval - 1) / interval;
    int64_t entries = perRow * mcuRows;
    int64_t size = IndexBlockSize(entries, components);
    if (size < 0 || !lupex::platform::FitsInt32Size(entries * components))
        return JPG_ERR_BAD_ARGUMENT;
    if (rowsHeld <= 0 || rowsHeld > mcuRows) rowsHeld = mcuRows;
    IndexDescriptor* d = a.Array<IndexDescriptor>(1);
    if (!d) return JPG_ERR_NO_MEMORY;
    d->interval = interval;
    d->entriesPerRow = int32_t(perRow);
    d->components = components;
    d->emptyCount = int32_t(entries);
    d->rows = mcuRows;
    uint8_t* block = MakeBlock(a, *d, rowsHeld, &size);
    if (!block) {
        a.Release(d);
        return JPG_ERR_NO_MEMORY;
    }
    Place(d, block, size, rowsHeld);
    *out = d;
    return JPG_OK;
}

bool GrowIndex(const Allocator& a, IndexDescriptor* d, int32_t row) {
    if (row < d->rowsHeld) return true;
    if (row >= d->rows) return false;
    int64_t rows = int64_t(d->rowsHeld) * 2;
    // Doubling may still miss the row: with 4 rows held, row 9 needs 10, not 8.
    if (rows <= row) rows = int64_t(row) + 1;
    if (rows > d->rows) rows = d->rows;
    int64_t size;
    uint8_t* block = MakeBlock(a, *d, int32_t(rows), &size);
    if (!block) return false;
    // The old count and pointers must be taken before Place overwrites them. The two arrays are
    // copied separately because the predictors begin further back in the larger block.
    const int64_t held = HeldEntries(*d);
    const uint32_t* offsets = d->offsets;
    const int16_t* predictors = d->predictors;
    uint8_t* old = d->block;
    Place(d, block, size, int32_t(rows));
    std::memcpy(d->offsets, offsets, size_t(held) * sizeof(uint32_t));
    std::memcpy(d->predictors, predictors, size_t(held * d->components) * sizeof(int16_t));
    a.Release(old);
    return true;
}

void DestroyIndex(const Allocator& a, IndexDescriptor*& index) {
    if (!index) return;
    a.Release(index->block);
    a.Release(index);
}

}  // namespace lupex::jpeg
