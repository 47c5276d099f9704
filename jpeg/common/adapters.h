// The allocator set a codec object carries, with the RAII and typed helpers
// that route every block through JpgMemAlloc / JpgMemFree.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg/jpeg.h"
#include "platform/internal.h"

namespace lupex::jpeg {

// Bytes a block from JpgMemAlloc takes beyond its size: the room to align it
// to 16 bytes.
inline constexpr int32_t kAllocSlack = 16;

// Caller allocator, its user data and the slot table (heap, only with an
// allocator), as a decoder or encoder keeps them.
struct Allocator {
    JpgAllocFn alloc = nullptr;
    JpgFreeFn free = nullptr;
    void* user = nullptr;
    JpgAllocSlots* slots = nullptr;

    // Zero-filled block of n bytes, or null (also for n outside int32).
    void* Zeroed(int64_t n) const {
        if (!lupex::platform::FitsInt32SizeWithRoom(n, kAllocSlack)) return nullptr;
        void* p = JpgMemAlloc(int32_t(n), alloc, slots, user);
        if (p) std::memset(p, 0, size_t(n));
        return p;
    }
    template <class T>
    T* Array(int64_t count) const {
        int32_t bytes;
        if (!lupex::platform::CheckedMulSize(count, int64_t(sizeof(T)), &bytes)) return nullptr;
        return static_cast<T*>(Zeroed(bytes));
    }
    void Release(void* p) const { JpgMemFree(p, free, slots, user); }
    template <class T>
    void Release(T*& p) const {
        JpgMemFree(const_cast<void*>(static_cast<const void*>(p)), free, slots, user);
        p = nullptr;
    }

    // Makes the slot table when a caller allocator is given; false when the
    // heap has no room for it.
    bool Open(JpgAllocFn a, JpgFreeFn f, void* u);
    // Frees the slot table (after every block went back).
    void Close();
};

}  // namespace lupex::jpeg
