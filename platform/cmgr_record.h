// The component manager's record, shared by the registry and the global data.
#pragma once

#include "platform/internal.h"

struct OMCM_CMgr {
    ODKDArray* registry;    // OMCM_ComponentEntry, increasing id order
    ODKDArray* globalData;  // OMCM_GlobalDataEntry, in order of creation
    MMemHandle handle;
    int32_t counter;  // registration counter
    void* plugInMgr;  // plug-in manager component, NULL while none is loaded
};

namespace lupex::platform {
// The entry at index of an array of T (NULL out of range).
template <typename T>
T* EntryAt(ODKDArray* a, int32_t index) {
    void* p = nullptr;
    ODK_DArrayGetAt(a, index, &p);
    return static_cast<T*>(p);
}

inline int32_t CountOf(ODKDArray* a) {
    int32_t n = 0;
    ODK_DArrayGetCount(a, &n);
    return n;
}
}  // namespace lupex::platform
