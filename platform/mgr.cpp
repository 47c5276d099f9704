// Memory-manager handle of codec objects and components: a memory handle and
// a fast-memory slot that is never filled (no separate fast memory exists).
#include "platform/internal.h"

// The record is allocated from the same handle it stores, so MMgrUninit can free it through its
// own field.
struct MMgr {
    MMemHandle handle;
    void* fastMemoryMgr;
};

using namespace lupex::platform;

MStatus MMgrInit(MMemHandle handle, MMgr** out) {
    if (!out) return MERR_INVALID_PARAM;
    MMgr* m = static_cast<MMgr*>(AllocZeroed(handle, sizeof(MMgr)));
    if (!m) return MERR_NO_MEMORY;
    m->handle = handle;
    *out = m;
    return MOK;
}

MStatus MMgrUninit(MMgr* mgr) {
    if (mgr) MMemFree(mgr->handle, mgr);
    return MOK;
}

void* MMgrAlloc(MMgr* mgr, int32_t size) {
    // Size 0 is refused here, since MMemAlloc with a null handle would pass it on to malloc.
    if (!mgr || size <= 0) return nullptr;
    return MMemAlloc(mgr->handle, size);
}

void* MMgrAllocFast(MMgr* mgr, int32_t size) {
    // Both kinds of block come from the same handle, so MMgrFree serves either.
    return MMgrAlloc(mgr, size);
}

void MMgrFree(MMgr* mgr, void* p) {
    if (mgr && p) MMemFree(mgr->handle, p);
}

// The pointer is ignored, so MMgrGetIramMgr goes on returning null.
MStatus MMgrSetIramMgr(MMgr* mgr, void*) {
    return mgr ? MOK : MERR_INVALID_PARAM;
}

MStatus MMgrGetIramMgr(MMgr* mgr, void** out) {
    if (out) *out = nullptr;
    if (!mgr) return MERR_INVALID_PARAM;
    if (out) *out = mgr->fastMemoryMgr;
    return MOK;
}

MStatus MMgrGetMemContext(MMgr* mgr, MMemHandle* out) {
    // A null handle is also a valid result, meaning the system heap; only the status tells it from
    // failure.
    if (out) *out = nullptr;
    if (!mgr) return MERR_INVALID_PARAM;
    if (out) *out = mgr->handle;
    return MOK;
}
