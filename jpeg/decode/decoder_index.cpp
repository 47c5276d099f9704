/*
 * Attaches a restart index to a decoder's current scan, sized from a caller's table or from a
 * memory budget, and hands a finished one back. Both setters work out entries from the scan's MCU
 * grid, so the scan geometry must be set before they run. An index counts as finished once its
 * emptyCount is zero; a finished main index survives a new budget, and a finer one is put beside
 * it.
 */
#include "jpeg/decode/decoder_index.h"

#include <cstring>

namespace lupex::jpeg {
namespace {

// Rounds up per MCU row, as entries never span rows: 100 MCUs at interval 30 give 4 entries a row.
int32_t IntervalEntries(const JpgDecContext* d, int32_t interval, int64_t* entries) {
    if (interval < 1) return JPG_ERR_UNSUPPORTED;
    *entries = (int64_t(d->scanMcusPerRow) + interval - 1) / interval * d->scanMcuRows;
    return JPG_OK;
}

// A new index of `interval` for the scan (room for `rowsHeld` MCU rows, all
// when not positive) in *slot, the one held there freed; on failure *slot
// stays as it was.
int32_t ReplaceIndex(JpgDecContext* d, int32_t interval, int32_t rowsHeld, IndexDescriptor** slot) {
    IndexDescriptor* fresh;
    if (int32_t status = CreateIndex(d->allocator, interval, d->scanMcusPerRow, d->scanMcuRows,
                                     d->componentCount, &fresh, rowsHeld))
        return status;
    DestroyIndex(d->allocator, *slot);
    *slot = fresh;
    return JPG_OK;
}

}  // namespace

int32_t SetIndexInfo(JpgDecContext* d, const JpgIndexTableRef* ref) {
    if (!ref || !ref->table) return JPG_ERR_BAD_ARGUMENT;
    if (AllScans(d) || ref->size < int32_t(sizeof(JpgIndexTable))) return JPG_ERR_UNSUPPORTED;
    JpgIndexTable head;
    std::memcpy(&head, ref->table, sizeof head);
    int64_t entries;
    if (head.magic != JPG_INDEX_MAGIC || IntervalEntries(d, head.interval, &entries) != JPG_OK)
        return JPG_ERR_UNSUPPORTED;
    int32_t k = d->componentCount;
    int64_t size = IndexBlockSize(entries, k);
    // Exact equality here keeps the copy below within both the caller's table and the block.
    if (head.entryCount != entries || head.entryComponentCount != entries * k || size < 0 ||
        size != ref->size)
        return JPG_ERR_UNSUPPORTED;

    IndexDescriptor* idx = d->index;
    if (!idx || idx->blockSize != size) {
        if (int32_t status = ReplaceIndex(d, head.interval, 0, &d->index)) return status;
        idx = d->index;
    }
    std::memcpy(idx->block, ref->table, size_t(size));
    // A reused block may have had another interval of equal size, so both fields are set again.
    idx->interval = head.interval;
    idx->entriesPerRow = int32_t((int64_t(d->scanMcusPerRow) + head.interval - 1) / head.interval);
    idx->emptyCount = 0;
    // Offsets count from the table's own stream; a first offset of 5000 with the scan at bit 5800
    // gives a shift of 800.
    idx->bitShift = d->reader->scanStartBit - int64_t(idx->offsets[0]);
    return JPG_OK;
}

int32_t SetIndexByMemorySize(JpgDecContext* d, int32_t budget) {
    if (AllScans(d)) return JPG_OK;
    int32_t k = d->componentCount;
    // With 3 components and 50 rows, one entry per row costs 500 bytes; a budget of 5000 buys 10,
    // so 100 MCUs get interval 10.
    int64_t perEntryRow = (2 * int64_t(k) + 4) * d->scanMcuRows;
    int64_t entriesPerRow = budget > 0 ? budget / perEntryRow : 0;
    if (entriesPerRow < 1) entriesPerRow = 1;
    int64_t interval = d->scanMcusPerRow / entriesPerRow;
    if (interval < 1) interval = 1;
    const Allocator& a = d->allocator;
    if (!d->index)
        return CreateIndex(a, int32_t(interval), d->scanMcusPerRow, d->scanMcuRows, k, &d->index,
                           kIndexRowsAtStart);
    if (d->index->emptyCount == 0) {
        int32_t finest = d->finerIndex ? d->finerIndex->interval : d->index->interval;
        // Only a strictly smaller interval is worth another index.
        if (interval >= finest) return JPG_OK;
        return ReplaceIndex(d, int32_t(interval), kIndexRowsAtStart, &d->finerIndex);
    }
    if (interval == d->index->interval) return JPG_OK;
    return ReplaceIndex(d, int32_t(interval), kIndexRowsAtStart, &d->index);
}

int32_t GetIndexTable(const JpgDecContext* d, JpgIndexTableRef* out) {
    const IndexDescriptor* idx = nullptr;
    if (d->finerIndex && d->finerIndex->emptyCount == 0)
        idx = d->finerIndex;
    else if (d->index && d->index->emptyCount == 0)
        idx = d->index;
    if (!idx) return JPG_ERR_NO_INDEX;
    out->size = idx->blockSize;
    // Points into the index's own block without copying, so replacing that index ends the table's
    // life.
    out->table = reinterpret_cast<JpgIndexTable*>(idx->block);
    return JPG_OK;
}

}  // namespace lupex::jpeg
