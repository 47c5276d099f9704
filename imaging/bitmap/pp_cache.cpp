// The post-processor wrapper cache: twenty post-processors per component
// manager, handed to users whose request equals the one that made them.
#include "imaging/bitmap/pp_cache.h"

#include <cstring>
#include <initializer_list>

#include "imaging/bitmap/color_id.h"

namespace lupex::imaging {
namespace {

// The palette a source of the indexed, YUV, grey or semi-planar families gets
// when it brings none: white and black, then black up to 8-bit indices so an
// indexed source never reads past it. Static, so requests compare equal.
constexpr uint32_t kDefaultPalette[256] = {0x00FFFFFFu, 0x00000000u};

// Palettes compare by address, so equal colours held in another array count as a different
// request.
bool SameDesc(const MPP_IMAGE_DESC& a, const MPP_IMAGE_DESC& b) {
    return a.colorId == b.colorId && a.width == b.width && a.height == b.height &&
           (!IsIndexedFamily(a.colorId) || a.palette == b.palette);
}

// Turns a success that left the cell empty into MERR_FAILED, so after MOK the handle is non-null.
MStatus CreateIntoCell(const PPRequest& request, MPP_HANDLE* cell) {
    MStatus status = MPPCreate(&request.destination, &request.source, &request.param, cell);
    if (status == MOK && !*cell) status = MERR_FAILED;
    return status;
}

// Also works on a half-built wrapper, because NewWrapper zeroes the flags and each part is undone
// only if its flag is set.
void ReleaseWrapper(MdPPWrapper* wrapper) {
    if (!wrapper) return;
    if (wrapper->isPrivate && wrapper->cell && *wrapper->cell) {
        MPPDestroy(*wrapper->cell);
        *wrapper->cell = nullptr;
    }
    // A cached processor is not destroyed, only marked free, so a later equal request can reuse
    // it. The record is looked up through the manager again, which must therefore still exist.
    if (wrapper->holdsEntry) {
        MdPPCache* cache = StoredMdPPCache(wrapper->manager);
        if (cache && wrapper->cacheIndex >= 0 && wrapper->cacheIndex < kCacheEntries)
            cache->slots[0].inUse[wrapper->cacheIndex] = 0;
    }
    MMemFree(nullptr, wrapper);
}

MdPPWrapper* NewWrapper() {
    auto* wrapper = static_cast<MdPPWrapper*>(MMemAlloc(nullptr, int32_t(sizeof(MdPPWrapper))));
    if (wrapper) std::memset(wrapper, 0, sizeof *wrapper);
    return wrapper;
}

}  // namespace

// The parameters compare byte for byte, so both sides need the same normalised passType, mode and
// alpha; MdPPWrapperCreateEx sets these before it takes its snapshot.
bool SamePPRequest(const PPRequest& a, const PPRequest& b) {
    return SameDesc(a.destination, b.destination) && SameDesc(a.source, b.source) &&
           std::memcmp(&a.param, &b.param, sizeof(MPP_PARAM)) == 0;
}

MdPPCache* StoredMdPPCache(OMCM_CMgr* manager) {
    if (!manager) return nullptr;
    // The manager hands out its copy only to a size at least as long as the
    // value: a probe one byte short of a record is answered only by a shorter
    // value, which is not a cache and must not be written as one.
    void* p = nullptr;
    if (OMCM_GetGlobalDataPtr(manager, OMCM_KEY_PP_CACHE, &p, int32_t(sizeof(MdPPCache)) - 1) ==
            MOK &&
        p)
        return nullptr;
    // Starts from null again, so a second call that leaves p alone yields null.
    p = nullptr;
    OMCM_GetGlobalDataPtr(manager, OMCM_KEY_PP_CACHE, &p, int32_t(sizeof(MdPPCache)));
    return static_cast<MdPPCache*>(p);
}

// Returns a pointer into the manager's record, creating and registering that record on first use.
MdPPCacheSlot* GetCacheSlot(OMCM_CMgr* manager, MdPPCacheSlotRelease release, int index) {
    if (index < 0 || index >= kCacheSlots || !manager) return nullptr;
    MdPPCache* cache = StoredMdPPCache(manager);
    if (!cache) {
        auto* fresh = static_cast<MdPPCache*>(MMemAlloc(nullptr, int32_t(sizeof(MdPPCache))));
        if (!fresh) return nullptr;
        std::memset(fresh, 0, sizeof *fresh);
        MStatus stored =
            OMCM_SetGlobalData(manager, OMCM_KEY_PP_CACHE, fresh, int32_t(sizeof(MdPPCache)));
        // This block was only the template for the manager's copy, so it is freed whether or not
        // storing worked, and the copy is fetched below.
        MMemFree(nullptr, fresh);
        if (stored != MOK) return nullptr;
        // Without its destroy function the manager would leak the entries.
        if (OMCM_SetGlobalPointer(manager, OMCM_KEY_PP_CACHE_DESTROY,
                                  reinterpret_cast<const void*>(&ReleaseCacheRecord)) != MOK) {
            // Takes the record out again, so the next call starts afresh and registers both keys.
            OMCM_RemoveGlobalData(manager, OMCM_KEY_PP_CACHE);
            return nullptr;
        }
        cache = StoredMdPPCache(manager);
        if (!cache) return nullptr;
    }
    MdPPCacheSlot* slot = &cache->slots[index];
    // The first caller's release function stays; later ones are ignored while it is set.
    if (!slot->release) slot->release = release;
    return slot;
}

// Only picks an entry: the caller must destroy what the cell still holds and mark it in use. With
// nextVictim 18 and entries 18, 19 and 0 held, it settles on 1. When all are held, nextVictim
// stays unchanged.
MStatus FindFreeSlot(MdPPCacheSlot* slot) {
    if (slot->nextVictim >= uint32_t(kCacheEntries)) slot->nextVictim = 0;
    const uint32_t start = slot->nextVictim;
    if (!slot->inUse[start]) return MOK;
    for (uint32_t k = 1; k < uint32_t(kCacheEntries); ++k) {
        const uint32_t i = (start + k) % kCacheEntries;
        if (!slot->inUse[i]) {
            slot->nextVictim = i;
            return MOK;
        }
    }
    return kAllEntriesHeld;
}

// Ignores inUse, so no wrapper may still be using a handle from this slot. Old snapshots can stay,
// since a lookup skips entries with a null handle.
void DestroyCachedProcessors(MdPPCacheSlot* slot) {
    for (MPP_HANDLE& h : slot->handles) {
        if (h) MPPDestroy(h);
        h = nullptr;
    }
    slot->nextVictim = 0;
}

void ReleaseCacheRecord(void* cache) {
    if (!cache) return;
    for (MdPPCacheSlot& slot : static_cast<MdPPCache*>(cache)->slots) {
        // A slot that was never requested has no release function and is skipped; clearing the
        // pointer makes a repeated call do nothing.
        if (slot.release) slot.release(&slot);
        slot.release = nullptr;
    }
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

// Serves a request from an idle equal entry, else from a newly made entry, else from a private
// processor. It writes its fixed settings into the caller's param, and possibly a palette into the
// caller's source.
MStatus MdPPWrapperCreateEx(OMCM_CMgr* manager, MdPPWrapper** wrapperOut,
                            MPP_IMAGE_DESC* destination, MPP_IMAGE_DESC* source, MPP_PARAM* param,
                            MPP_HANDLE* handleOut) {
    if (!destination || !source || !param || !wrapperOut || !handleOut) return MERR_INVALID_PARAM;
    param->passType = 0;
    param->mode = MPP_MODE_SPLIT;
    MdPPWrapper* wrapper = NewWrapper();
    if (!wrapper) return MERR_NO_MEMORY;
    // Only an indexed source keeps a palette of its own; other ids with the palette bit get the
    // default even if they bring one.
    if (HasPaletteBit(source->colorId) && !(IsIndexedFamily(source->colorId) && source->palette))
        source->palette = kDefaultPalette;
    param->alpha = 255;
    // The cell stays the wrapper's own field even when the handle is borrowed from the cache;
    // isPrivate, not the cell, decides who destroys it.
    wrapper->cell = &wrapper->handle;

    // Later failures go through here, so the wrapper is freed and the caller's pointer is nulled.
    auto fail = [&](MStatus status) {
        ReleaseWrapper(wrapper);
        *wrapperOut = nullptr;
        return status;
    };
    if (!manager) return fail(MERR_INVALID_PARAM);
    MdPPCacheSlot* slot = GetCacheSlot(manager, &DestroyCachedProcessors, 0);
    if (!slot) return fail(MERR_NO_MEMORY);

    PPRequest request;
    // Zeroing first gives the snapshot defined bytes before the fields are copied in.
    std::memset(&request, 0, sizeof request);
    request.destination = *destination;
    request.source = *source;
    request.param = *param;

    int entry = -1;
    for (int i = 0; i < kCacheEntries; ++i) {
        // Held entries are skipped, so two users with the same request at the same time get
        // separate processors.
        if (!slot->inUse[i] && slot->handles[i] && SamePPRequest(slot->snapshots[i], request)) {
            entry = i;
            break;
        }
    }
    if (entry < 0 && FindFreeSlot(slot) == MOK) {
        const int v = int(slot->nextVictim);
        if (slot->handles[v]) MPPDestroy(slot->handles[v]);
        slot->handles[v] = nullptr;
        // The rotation moves on before creation, so a failing request doesn't pin the next miss to
        // the same entry; after 19 comes 0.
        slot->nextVictim = uint32_t((v + 1) % kCacheEntries);
        MStatus status = CreateIntoCell(request, &slot->handles[v]);
        if (status != MOK) {
            // Creation may fail and still leave a handle, so the entry is emptied completely
            // before returning.
            if (slot->handles[v]) MPPDestroy(slot->handles[v]);
            slot->handles[v] = nullptr;
            std::memset(&slot->snapshots[v], 0, sizeof(PPRequest));
            slot->inUse[v] = 0;
            return fail(status);
        }
        slot->snapshots[v] = request;
        entry = v;
    }
    if (entry >= 0) {
        slot->inUse[entry] = 1;
        wrapper->handle = slot->handles[entry];
        wrapper->cacheIndex = entry;
        wrapper->holdsEntry = 1;
    } else {
        // All twenty entries are held. The flag is set before creation so that fail() also
        // destroys a handle left by a failed attempt.
        wrapper->isPrivate = 1;
        MStatus status = CreateIntoCell(request, &wrapper->handle);
        if (status != MOK) return fail(status);
    }
    // Can wait until here because no failure path follows once holdsEntry is set.
    wrapper->manager = manager;
    wrapper->valid = 1;
    *wrapperOut = wrapper;
    *handleOut = wrapper->handle;
    return MOK;
}

MStatus MdPPWrapperCreateEx_Plus(OMCM_CMgr* manager, MdPPWrapper** wrapper,
                                 MPP_IMAGE_DESC* destination, MPP_IMAGE_DESC* source,
                                 MPP_PARAM* param, MPP_HANDLE* handle) {
    if (!destination || !source || !param || !wrapper || !handle) return MERR_INVALID_PARAM;
    // Works on copies, so the changed colour ids and any default palette don't reach the caller's
    // descriptions; param is still modified.
    MPP_IMAGE_DESC dst = *destination, src = *source;
    uint32_t enabled = 0, space = 0;
    // When option 1 is stored and non-zero, the colour space bits of YUV and grey ids are replaced
    // by those of option 0, or cleared if that can't be read.
    if (manager &&
        OMCM_GetGlobalData(manager, OMCM_KEY_COLOR_ID_OPTION_1, &enabled,
                           int32_t(sizeof enabled)) == MOK &&
        enabled) {
        if (OMCM_GetGlobalData(manager, OMCM_KEY_COLOR_ID_OPTION_0, &space,
                               int32_t(sizeof space)) != MOK)
            space = 0;
        for (MPP_IMAGE_DESC* d : {&dst, &src})
            if (IsYuvFamily(d->colorId) || IsGrayFamily(d->colorId))
                d->colorId = WithoutColorSpace(d->colorId) | (space & MD_COLOR_SPACE_MASK);
    }
    param->alpha = 255;
    return MdPPWrapperCreateEx(manager, wrapper, &dst, &src, param, handle);
}

// Reserves an empty entry whose processor the caller creates through MdPPWrapperGetPPAddress.
// There is no private fallback: with all entries held it fails with MERR_NO_MEMORY.
MStatus MdPPWrapperCreate(OMCM_CMgr* manager, MdPPWrapper** wrapperOut) {
    if (!manager || !wrapperOut) return MERR_INVALID_PARAM;
    MdPPWrapper* wrapper = NewWrapper();
    if (!wrapper) return MERR_NO_MEMORY;
    MdPPCacheSlot* slot = GetCacheSlot(manager, &DestroyCachedProcessors, 0);
    if (!slot || FindFreeSlot(slot) != MOK) {
        ReleaseWrapper(wrapper);
        *wrapperOut = nullptr;
        return MERR_NO_MEMORY;
    }
    const int v = int(slot->nextVictim);
    if (slot->handles[v]) MPPDestroy(slot->handles[v]);
    slot->handles[v] = nullptr;
    slot->nextVictim = uint32_t((v + 1) % kCacheEntries);
    slot->inUse[v] = 1;
    // A zero snapshot has alpha 0 while lookups ask for 255, so a processor left here by the
    // caller is never handed to another request.
    std::memset(&slot->snapshots[v], 0, sizeof(PPRequest));
    wrapper->cell = &slot->handles[v];
    wrapper->cacheIndex = v;
    wrapper->holdsEntry = 1;
    wrapper->manager = manager;
    wrapper->valid = 1;
    *wrapperOut = wrapper;
    return MOK;
}

// For a reserved entry the address points into the manager's record, so it must not be used after
// the wrapper is destroyed, when the entry can go to someone else.
MStatus MdPPWrapperGetPPAddress(MdPPWrapper* wrapper, MPP_HANDLE** cell) {
    if (!wrapper || !cell || !wrapper->cell) return MERR_INVALID_PARAM;
    *cell = wrapper->cell;
    return MOK;
}

// A null wrapper is accepted and also gives MOK.
MStatus MdPPWrapperDestroy(MdPPWrapper* wrapper) {
    ReleaseWrapper(wrapper);
    return MOK;
}
