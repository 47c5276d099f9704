// Component manager: a registry of components by id, creation through it,
// enumeration, and the plug-in manager hook.
#include "platform/cmgr_record.h"

#include <cstring>

namespace lupex::platform {
namespace {

const OMCM_PlugInMgrOps* PlugInOps(void* component) {
    return *static_cast<const OMCM_PlugInMgrOps* const*>(component);
}

// A stored dynamic component path, when it is a terminated string of at most
// 256 bytes.
const char* DynComponentPath(OMCM_CMgr* m) {
    void* p = nullptr;
    OMCM_CMgrGetGlobalDataPtr(m, OMCM_KEY_DYN_COMPONENT_PATH, &p, 256);
    int32_t len = GlobalDataLength(m, OMCM_KEY_DYN_COMPONENT_PATH);
    if (!p || len <= 0 || !memchr(p, 0, size_t(len))) return nullptr;
    return static_cast<const char*>(p);
}

// Makes the plug-in manager available; retried on every need while it fails.
bool EnsurePlugInManager(OMCM_CMgr* m) {
    if (m->plugInMgr) return true;
    if (OMCM_CMgrLocateComponent(m, OMCM_ID_PLUGIN_MGR) < 0) return false;
    void* component = nullptr;
    if (OMCM_CMgrCreateComponent(m, OMCM_ID_PLUGIN_MGR, &component) != MOK || !component)
        return false;
    const OMCM_PlugInMgrOps* ops = PlugInOps(component);
    if (ops && ops->Init && ops->Init(component, DynComponentPath(m)) == MOK) {
        m->plugInMgr = component;
        return true;
    }
    if (ops && ops->Release) ops->Release(component);
    return false;
}

void FillInfo(const OMCM_ComponentEntry* e, OMCM_ComponentInfo* out) {
    *out = OMCM_ComponentInfo{e->id, e->role, e->codecType, e->priority};
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

OMCM_CMgr* OMCM_CMgrCreate(MMemHandle h) {
    auto* m = static_cast<OMCM_CMgr*>(AllocZeroed(h, sizeof(OMCM_CMgr)));
    if (!m) return nullptr;
    m->handle = h;
    if (ODK_DArrayCreate(sizeof(OMCM_ComponentEntry), h, &m->registry) != MOK ||
        ODK_DArrayCreate(sizeof(OMCM_GlobalDataEntry), h, &m->globalData) != MOK) {
        if (m->registry) ODK_DArrayDestroy(m->registry);
        MMemFree(h, m);
        return nullptr;
    }
    OMCM_CMgrRegisterEx(m, OMCM_ID_PLUGIN_MGR, OMCM_ROLE_PLUGIN_MGR, OMCM_CODEC_PLUGIN_MGR,
                        OMCM_PRIORITY_DEFAULT, MPlugInMgr_Create);
    return m;
}

void OMCM_CMgrDestroy(OMCM_CMgr* m) {
    if (!m) return;
    // The image library's post-processor cache dies with the manager.
    void* cache = nullptr;
    void* destroy = nullptr;
    if (OMCM_CMgrGetGlobalDataPtr(m, OMCM_KEY_PP_CACHE, &cache, INT32_MAX) == MOK && cache &&
        OMCM_GetGlobalPointer(m, OMCM_KEY_PP_CACHE_DESTROY, &destroy) == MOK && destroy)
        reinterpret_cast<OMCM_GlobalDestroyFn>(destroy)(cache);
    OMCM_CMgrFreeAllGlobalData(m);
    ODK_DArrayDestroy(m->registry);
    ODK_DArrayDestroy(m->globalData);
    if (m->plugInMgr) {
        const OMCM_PlugInMgrOps* ops = PlugInOps(m->plugInMgr);
        if (ops && ops->Release) ops->Release(m->plugInMgr);
    }
    MMemFree(m->handle, m);
}

int32_t OMCM_CMgrLocateComponentIDPos(OMCM_CMgr* m, uint32_t id, int32_t* found) {
    const int32_t n = CountOf(m->registry);
    int32_t i = 0;
    while (i < n && EntryAt<OMCM_ComponentEntry>(m->registry, i)->id < id) ++i;
    if (found) *found = (i < n && EntryAt<OMCM_ComponentEntry>(m->registry, i)->id == id) ? 1 : 0;
    return i;
}

int32_t OMCM_CMgrLocateComponent(OMCM_CMgr* m, uint32_t id) {
    int32_t found = 0;
    int32_t pos = OMCM_CMgrLocateComponentIDPos(m, id, &found);
    return found ? pos : -1;
}

MStatus OMCM_CMgrRegisterEx(OMCM_CMgr* m, uint32_t id, uint32_t role, uint32_t codecType,
                            uint32_t priority, OMCM_CreateFn create) {
    int32_t found = 0;
    const int32_t pos = OMCM_CMgrLocateComponentIDPos(m, id, &found);
    if (found) return MERR_BAD_STATE;
    const OMCM_ComponentEntry entry{id, create, uint32_t(m->counter), role, codecType, priority};
    MStatus st;
    if (pos == CountOf(m->registry)) {
        st = ODK_DArrayAdd(m->registry, &entry, nullptr);
    } else {
        st = ODK_DArrayInsertAt(m->registry, pos, &entry);
        // The entry could not be moved into place and stayed last: take it out
        // again so that the registry keeps its id order.
        if (st == MERR_FAILED) ODK_DArrayRemoveAt(m->registry, CountOf(m->registry) - 1, 1);
    }
    ++m->counter;
    return st;
}

MStatus OMCM_CMgrUnregister(OMCM_CMgr* m, uint32_t id) {
    int32_t index = OMCM_CMgrLocateComponent(m, id);
    if (index < 0) return MERR_BAD_STATE;
    return ODK_DArrayRemoveAt(m->registry, index, 1);
}

MStatus OMCM_CMgrCreateComponent(OMCM_CMgr* m, uint32_t id, void** out) {
    int32_t index = OMCM_CMgrLocateComponent(m, id);
    if (index < 0) {
        if (!EnsurePlugInManager(m)) return MERR_FAILED;
        const OMCM_PlugInMgrOps* ops = PlugInOps(m->plugInMgr);
        if (!ops->Load || ops->Load(m->plugInMgr, id) != MOK) return MERR_FAILED;
        index = OMCM_CMgrLocateComponent(m, id);
        if (index < 0) return MERR_FAILED;
    }
    OMCM_CreateFn create = EntryAt<OMCM_ComponentEntry>(m->registry, index)->create;
    return create ? create(m, out) : MERR_FAILED;
}

MStatus OMCM_CMgrGetComponentInfo(OMCM_CMgr* m, uint32_t id, OMCM_ComponentInfo* out) {
    int32_t index = OMCM_CMgrLocateComponent(m, id);
    if (index >= 0) {
        FillInfo(EntryAt<OMCM_ComponentEntry>(m->registry, index), out);
        return MOK;
    }
    if (!EnsurePlugInManager(m)) return MERR_FAILED;
    const OMCM_PlugInMgrOps* ops = PlugInOps(m->plugInMgr);
    return ops->ComponentInfo ? ops->ComponentInfo(m->plugInMgr, id, out) : MERR_FAILED;
}

MStatus OMCM_CMgrEnumComponentStart(OMCM_CMgr* m, OMCM_EnumContext** out) {
    auto* ctx = static_cast<OMCM_EnumContext*>(AllocZeroed(m->handle, sizeof(OMCM_EnumContext)));
    if (!ctx) return MERR_NO_MEMORY;
    if (EnsurePlugInManager(m)) {
        const OMCM_PlugInMgrOps* ops = PlugInOps(m->plugInMgr);
        if (ops->EnumStart) ops->EnumStart(m->plugInMgr, &ctx->plugInHandle);
    }
    *out = ctx;
    return MOK;
}

MStatus OMCM_CMgrEnumComponentNext(OMCM_CMgr* m, OMCM_EnumContext* ctx, OMCM_ComponentInfo* out) {
    if (ctx->index >= 0 && ctx->index < CountOf(m->registry)) {
        FillInfo(EntryAt<OMCM_ComponentEntry>(m->registry, ctx->index), out);
        ++ctx->index;
        return MOK;
    }
    if (!ctx->plugInHandle) return MERR_BAD_STATE;
    if (!m->plugInMgr) return MERR_INVALID_PARAM;
    const OMCM_PlugInMgrOps* ops = PlugInOps(m->plugInMgr);
    if (!ops->EnumNext) return MERR_BAD_STATE;
    for (;;) {
        if (MStatus st = ops->EnumNext(m->plugInMgr, ctx->plugInHandle, out); st != MOK) return st;
        if (OMCM_CMgrLocateComponent(m, out->id) < 0) return MOK;  // local ones came first
    }
}

MStatus OMCM_CMgrEnumComponentEnd(OMCM_CMgr* m, OMCM_EnumContext* ctx) {
    if (ctx->plugInHandle && m->plugInMgr) {
        const OMCM_PlugInMgrOps* ops = PlugInOps(m->plugInMgr);
        if (ops->EnumEnd) ops->EnumEnd(m->plugInMgr, ctx->plugInHandle);
    }
    MMemFree(m->handle, ctx);
    return MOK;
}

MStatus OMCM_Create(MMemHandle h, OMCM_CMgr** out) {
    if (!out) return MERR_INVALID_PARAM;
    OMCM_CMgr* m = OMCM_CMgrCreate(h);
    if (!m) return MERR_NO_MEMORY;
    *out = m;
    return MOK;
}

MStatus OMCM_Destroy(OMCM_CMgr* m) {
    if (!m) return MERR_INVALID_PARAM;
    OMCM_CMgrDestroy(m);
    return MOK;
}

MStatus OMCM_RegisterEx(OMCM_CMgr* m, uint32_t id, uint32_t role, uint32_t codecType,
                        uint32_t priority, OMCM_CreateFn create) {
    if (!m) return MERR_INVALID_PARAM;
    return OMCM_CMgrRegisterEx(m, id, role, codecType, priority, create);
}

MStatus OMCM_CreateComponent(OMCM_CMgr* m, uint32_t id, void** out) {
    if (!m || !out) return MERR_INVALID_PARAM;
    return OMCM_CMgrCreateComponent(m, id, out);
}

MStatus OMCM_GetComponentInfo(OMCM_CMgr* m, uint32_t id, OMCM_ComponentInfo* out) {
    if (!m || !out) return MERR_INVALID_PARAM;
    return OMCM_CMgrGetComponentInfo(m, id, out);
}

MStatus OMCM_EnumComponentStart(OMCM_CMgr* m, OMCM_EnumContext** out) {
    if (!m || !out) return MERR_INVALID_PARAM;
    return OMCM_CMgrEnumComponentStart(m, out);
}

MStatus OMCM_EnumComponentNext(OMCM_CMgr* m, OMCM_EnumContext* ctx, OMCM_ComponentInfo* out) {
    if (!m || !ctx || !out) return MERR_INVALID_PARAM;
    return OMCM_CMgrEnumComponentNext(m, ctx, out);
}

MStatus OMCM_EnumComponentEnd(OMCM_CMgr* m, OMCM_EnumContext* ctx) {
    if (!m || !ctx) return MERR_INVALID_PARAM;
    return OMCM_CMgrEnumComponentEnd(m, ctx);
}

// The manager reports the platform library's version.
MStatus OMCM_GetVersionInfo(int32_t* major, int32_t* minor, int32_t* build, char* text,
                            int32_t size) {
    return ODKUTILS_GetVersionInfo(major, minor, build, text, size);
}

MStatus MPlugInMgr_Create(OMCM_CMgr* m, void** out) {
    if (!m || !out) return MERR_INVALID_PARAM;
    *out = nullptr;
    return MERR_UNSUPPORTED;
}
