// The post-processor cache record kept in the component manager's global data
// and the wrapper record; internal to the image library (and its tests).
#pragma once

#include <cstdint>

#include "imaging/pp_wrapper.h"

namespace lupex::imaging {

constexpr int kCacheEntries = 20;
constexpr int kCacheSlots = 2;                // every user takes slot 0; slot 1 stays empty
constexpr MStatus kAllEntriesHeld = 0x80007;  // internal: never returned to callers

// The exact request that made a cache entry.
struct PPRequest {
    MPP_IMAGE_DESC destination;
    MPP_IMAGE_DESC source;
    MPP_PARAM param;
};

struct MdPPCacheSlot;
using MdPPCacheSlotRelease = void (*)(MdPPCacheSlot* slot);

struct MdPPCacheSlot {
    MPP_HANDLE handles[kCacheEntries];
    uint32_t nextVictim;
    uint32_t inUse[kCacheEntries];
    MdPPCacheSlotRelease release;
    PPRequest snapshots[kCacheEntries];
};

struct MdPPCache {
    MdPPCacheSlot slots[kCacheSlots];
};

// The manager's stored cache record, or null when there is none (or the key
// holds a value that is not a cache record).
MdPPCache* StoredMdPPCache(OMCM_CMgr* manager);

// Slot `index` of the manager's cache, made on first use; null for an index
// other than 0 or 1, or when the record cannot be made or stored.
MdPPCacheSlot* GetCacheSlot(OMCM_CMgr* manager, MdPPCacheSlotRelease release, int index);

// Victim choice in rotation: 0 with the victim at slot->nextVictim, or
// kAllEntriesHeld.
MStatus FindFreeSlot(MdPPCacheSlot* slot);

// Destroys every post-processor of the slot and resets the victim index.
void DestroyCachedProcessors(MdPPCacheSlot* slot);

// Called by the manager's destruction with the stored cache record.
void ReleaseCacheRecord(void* cache);

// True when two requests ask for the same conversion: field by field, a
// palette only for indexed images, whose conversion reads it.
bool SamePPRequest(const PPRequest& a, const PPRequest& b);

}  // namespace lupex::imaging

struct MdPPWrapper {
    MPP_HANDLE* cell;  // the wrapper's own handle, or a reserved cache entry's cell
    MPP_HANDLE handle;
    int32_t valid;
    int32_t cacheIndex;
    OMCM_CMgr* manager;
    int32_t isPrivate;   // the handle is the wrapper's own
    int32_t holdsEntry;  // cacheIndex names a cache entry this wrapper holds
};
