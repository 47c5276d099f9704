#include "jpeg/common/index_table.h"

#include <cstring>

namespace lupex::jpeg {

int64_t IndexBlockSize(int64_t entries, int32_t components) {
    if (entries < 0 || components < 1) return -1;
    int64_t size = entries * (2 * int64_t(components) + 4) + 16;
    return size > INT32_MAX ? -1 : size;
}

int32_t CreateIndex(const Allocator& a, int32_t interval, int32_t mcusPerRow, int32_t mcuRows,
                    int32_t components, IndexDescriptor** out) {
    *out = nullptr;
    if (interval < 1 || mcusPerRow < 1 || mcuRows < 1) return JPG_ERR_BAD_ARGUMENT;
    int64_t perRow = (int64_t(mcusPerRow) + interval - 1) / interval;
    int64_t entries = perRow * mcuRows;
    int64_t size = IndexBlockSize(entries, components);
    if (size < 0 || entries * components > INT32_MAX) return JPG_ERR_BAD_ARGUMENT;
    IndexDescriptor* d = a.Array<IndexDescriptor>(1);
    if (!d) return JPG_ERR_NO_MEMORY;
    d->block = a.Array<uint8_t>(size);
    if (!d->block) {
        a.Release(d);
        return JPG_ERR_NO_MEMORY;
    }
    d->interval = interval;
    d->entriesPerRow = int32_t(perRow);
    d->components = components;
    d->emptyCount = int32_t(entries);
    d->blockSize = int32_t(size);
    JpgIndexTable head{JPG_INDEX_MAGIC, interval, int32_t(entries), int32_t(entries * components)};
    std::memcpy(d->block, &head, sizeof head);
    d->offsets = reinterpret_cast<uint32_t*>(d->block + sizeof head);
    d->predictors = reinterpret_cast<int16_t*>(d->block + sizeof head + 4 * entries);
    *out = d;
    return JPG_OK;
}

void DestroyIndex(const Allocator& a, IndexDescriptor*& index) {
    if (!index) return;
    a.Release(index->block);
    a.Release(index);
}

}  // namespace lupex::jpeg
