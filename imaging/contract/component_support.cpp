// Shared pieces of the component contract.
#include "imaging/contract/component_support.h"

#include <cstring>

namespace lupex::imaging {

// Answers version queries, finds the memory handle stored in the manager, and builds a component's
// zeroed record together with its memory manager. Allocation goes through the handle lookup first,
// so both the MMgr and the record come from the same handle.
MStatus AnswerComponentVersion(int32_t* major, int32_t* minor, int32_t* build, char* text,
                               int32_t textLength) {
    if (major) *major = MCODEC_COMPONENT_VERSION_MAJOR;
    if (minor) *minor = MCODEC_COMPONENT_VERSION_MINOR;
    if (build) *build = MCODEC_COMPONENT_VERSION_BUILD;
    if (text && textLength > 0)
        ODK_FormatVersionInfo(MCODEC_COMPONENT_VERSION_MAJOR, MCODEC_COMPONENT_VERSION_MINOR,
                              MCODEC_COMPONENT_VERSION_BUILD, MCODEC_COMPONENT_VERSION_TEXT, text,
                              uint32_t(textLength));
    return MOK;
}

MMemHandle CodecMemoryHandle(OMCM_CMgr* manager) {
    void* handle = nullptr;
    if (!manager || OMCM_GetGlobalPointer(manager, OMCM_KEY_MEMORY_HANDLE, &handle) != MOK)
        return nullptr;
    return handle;
}

MStatus AllocateComponent(OMCM_CMgr* manager, int32_t size, void** record, MMgr** mgr,
                          MMemHandle* memory) {
    *record = nullptr;
    *mgr = nullptr;
    *memory = CodecMemoryHandle(manager);
    // A success status alone is not enough; a null manager is also treated as out of memory.
    if (MMgrInit(*memory, mgr) != MOK || !*mgr) return MERR_NO_MEMORY;
    void* r = MMemAlloc(*memory, size);
    if (!r) {
        // Undoes the only thing acquired so far, so the caller has nothing to release after a
        // failure.
        MMgrUninit(*mgr);
        *mgr = nullptr;
        return MERR_NO_MEMORY;
    }
    std::memset(r, 0, size_t(size));
    void* fast = nullptr;
    // Fast memory is optional: a failed lookup or a null pointer is ignored and the record is
    // still returned.
    if (OMCM_GetGlobalPointer(manager, OMCM_KEY_FAST_MEMORY_MGR, &fast) == MOK && fast)
        MMgrSetIramMgr(*mgr, fast);
    *record = r;
    return MOK;
}

}  // namespace lupex::imaging
