// Component manager global data: a keyed store of owned byte copies. Entries are
// appended; lookups run from the newest entry back; each key appears once.
#include "platform/cmgr_record.h"

#include <cstring>

namespace lupex::platform {
namespace {

OMCM_GlobalDataEntry* Entry(OMCM_CMgr* m, int32_t index) {
    return EntryAt<OMCM_GlobalDataEntry>(m->globalData, index);
}

// Makes a fresh entry for key holding exactly length bytes and drops the old
// one afterwards, so that a failure leaves the stored value as it was.
MStatus StoreNewEntry(OMCM_CMgr* m, uint32_t key, const void* value, int32_t length) {
    int32_t bytes;
    if (!CheckedSize((int64_t(length) + 3) & ~int64_t(3), &bytes)) return MERR_NO_MEMORY;
    MemBlock copy = MemBlock::Alloc(m->handle, bytes);
    if (!copy) return MERR_NO_MEMORY;
    memcpy(copy.get(), value, size_t(length));
    const int32_t old = OMCM_CMgrLocateGlobalData(m, key);
    const OMCM_GlobalDataEntry entry{key, length, copy.get()};
    if (MStatus st = ODK_DArrayAdd(m->globalData, &entry, nullptr); st != MOK) return st;
    copy.release();
    if (old >= 0) OMCM_CMgrFreeOneGlobalData(m, old);
    return MOK;
}

// Keys whose value is one record of one length (a pointer, the cache record,
// the dual-use key): a write of another length replaces the entry, since a
// shorter one written over its start would leave a torn record behind.
bool IsExactLengthKey(uint32_t key) {
    switch (key) {
        case OMCM_KEY_MEMORY_HANDLE:
        case OMCM_KEY_FAST_MEMORY_MGR:
        case OMCM_KEY_PP_CACHE:
        case OMCM_KEY_PP_CACHE_DESTROY:
        case OMCM_KEY_JPEG_DECODER_STREAM:
            return true;
        default:
            return false;
    }
}

}  // namespace

int32_t GlobalDataLength(OMCM_CMgr* m, uint32_t key) {
    if (!m) return -1;
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    return index < 0 ? -1 : Entry(m, index)->length;
}

MStatus GetGlobalDataExact(OMCM_CMgr* m, uint32_t key, void* dst, int32_t size) {
    if (!m || !dst) return MERR_INVALID_PARAM;
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    if (index < 0 || Entry(m, index)->length != size) return MERR_FAILED;
    memcpy(dst, Entry(m, index)->value, size_t(size));
    return MOK;
}

}  // namespace lupex::platform

using namespace lupex::platform;

int32_t OMCM_CMgrLocateGlobalData(OMCM_CMgr* m, uint32_t key) {
    for (int32_t i = CountOf(m->globalData) - 1; i >= 0; --i)
        if (Entry(m, i)->key == key) return i;
    return -1;
}

MStatus OMCM_CMgrFreeOneGlobalData(OMCM_CMgr* m, int32_t index) {
    OMCM_GlobalDataEntry* e = Entry(m, index);
    if (!e) return MERR_INVALID_PARAM;
    MMemFree(m->handle, e->value);
    return ODK_DArrayRemoveAt(m->globalData, index, 1);
}

MStatus OMCM_CMgrFreeAllGlobalData(OMCM_CMgr* m) {
    for (int32_t i = CountOf(m->globalData) - 1; i >= 0; --i)
        MMemFree(m->handle, Entry(m, i)->value);
    return ODK_DArrayRemoveAll(m->globalData);
}

MStatus OMCM_CMgrSetGlobalData(OMCM_CMgr* m, uint32_t key, const void* value, int32_t length) {
    if (!value || length <= 0) return MERR_INVALID_PARAM;
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    // A value that fits is written over the start of the stored copy, which keeps
    // its length and address (pointers handed out stay valid).
    const int32_t stored = index >= 0 ? Entry(m, index)->length : -1;
    if (stored == length || (stored > length && !IsExactLengthKey(key))) {
        memmove(Entry(m, index)->value, value, size_t(length));
        return MOK;
    }
    return StoreNewEntry(m, key, value, length);
}

MStatus OMCM_CMgrGetGlobalData(OMCM_CMgr* m, uint32_t key, void* dst, int32_t dstSize) {
    if (!dst) return MERR_INVALID_PARAM;
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    if (index < 0) return MERR_FAILED;
    const OMCM_GlobalDataEntry* e = Entry(m, index);
    if (dstSize < e->length) return MERR_BUFFER_TOO_SMALL;
    memcpy(dst, e->value, size_t(e->length));
    return MOK;
}

MStatus OMCM_CMgrGetGlobalDataPtr(OMCM_CMgr* m, uint32_t key, void** out, int32_t size) {
    if (!out || size <= 0) return MERR_INVALID_PARAM;
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    if (index < 0) return MERR_FAILED;
    if (size >= Entry(m, index)->length) *out = Entry(m, index)->value;
    return MOK;
}

MStatus OMCM_CMgrRemoveGlobalData(OMCM_CMgr* m, uint32_t key) {
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    if (index < 0) return MERR_FAILED;
    return OMCM_CMgrFreeOneGlobalData(m, index);
}

MStatus OMCM_CMgrSetDynCompRegPath(OMCM_CMgr* m, const char* path) {
    if (!path) return MERR_INVALID_PARAM;
    int32_t length;
    if (!CheckedAddSize(int64_t(strlen(path)), 1, &length)) return MERR_INVALID_PARAM;
    return OMCM_CMgrSetGlobalData(m, OMCM_KEY_DYN_COMPONENT_PATH, path, length);
}

MStatus OMCM_SetGlobalData(OMCM_CMgr* m, uint32_t key, const void* value, int32_t length) {
    if (!m) return MERR_INVALID_PARAM;
    return OMCM_CMgrSetGlobalData(m, key, value, length);
}

MStatus OMCM_GetGlobalData(OMCM_CMgr* m, uint32_t key, void* dst, int32_t dstSize) {
    if (!m) return MERR_INVALID_PARAM;
    return OMCM_CMgrGetGlobalData(m, key, dst, dstSize);
}

MStatus OMCM_GetGlobalDataPtr(OMCM_CMgr* m, uint32_t key, void** out, int32_t size) {
    if (!m) return MERR_INVALID_PARAM;
    return OMCM_CMgrGetGlobalDataPtr(m, key, out, size);
}

MStatus OMCM_RemoveGlobalData(OMCM_CMgr* m, uint32_t key) {
    if (!m) return MERR_INVALID_PARAM;
    return OMCM_CMgrRemoveGlobalData(m, key);
}

MStatus OMCM_SetDynComponentRegPath(OMCM_CMgr* m, const char* path) {
    if (!m || !path) return MERR_INVALID_PARAM;
    return OMCM_CMgrSetDynCompRegPath(m, path);
}

MStatus OMCM_SetGlobalPointer(OMCM_CMgr* m, uint32_t key, const void* pointer) {
    if (!m) return MERR_INVALID_PARAM;
    constexpr int32_t kBytes = sizeof(void*);
    int32_t index = OMCM_CMgrLocateGlobalData(m, key);
    if (index >= 0 && Entry(m, index)->length == kBytes) {
        memcpy(Entry(m, index)->value, &pointer, kBytes);
        return MOK;
    }
    return StoreNewEntry(m, key, &pointer, kBytes);
}

MStatus OMCM_GetGlobalPointer(OMCM_CMgr* m, uint32_t key, void** out) {
    if (!m || !out) return MERR_INVALID_PARAM;
    *out = nullptr;
    return GetGlobalDataExact(m, key, out, sizeof(void*));
}
