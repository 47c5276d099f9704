// Memory front: allocation dispatched on the memory handle, byte helpers and
// the huge-memory family (always the system heap).
#include "platform/internal.h"

#include <cstdlib>
#include <cstring>

namespace lupex::platform {

void* AllocZeroed(MMemHandle h, int32_t size) {
    void* p = MMemAlloc(h, size);
    if (p && size > 0) memset(p, 0, static_cast<size_t>(size));
    return p;
}

namespace {

void* HeapAlloc(int32_t size) {
    return size >= 0 ? malloc(static_cast<size_t>(size)) : nullptr;
}

// realloc(p, 0) may free p and still return NULL; callers take NULL to mean
// "p is still valid", so a size of 0 or less is refused before the C library.
void* HeapRealloc(void* p, int32_t size) {
    if (size <= 0) return nullptr;
    return p ? realloc(p, static_cast<size_t>(size)) : malloc(static_cast<size_t>(size));
}

}  // namespace
}  // namespace lupex::platform

using namespace lupex::platform;

void* MMemAlloc(MMemHandle h, int32_t size) {
    if (!h) return HeapAlloc(size);
    return size > 0 ? MMemAllocStatic(h, static_cast<uint32_t>(size)) : nullptr;
}

void* MMemRealloc(MMemHandle h, void* p, int32_t size) {
    if (!h) return HeapRealloc(p, size);
    return size > 0 ? MMemReallocStatic(h, p, static_cast<uint32_t>(size)) : nullptr;
}

void MMemFree(MMemHandle h, void* p) {
    if (!p) return;
    if (!h)
        free(p);
    else
        MMemFreeStatic(h, p);
}

void* MHugeMemAlloc(MMemHandle, int32_t size) {
    return HeapAlloc(size);
}
void* MHugeMemReAlloc(MMemHandle, void* p, int32_t size) {
    return HeapRealloc(p, size);
}
void MHugeMemFree(MMemHandle, void* p) {
    free(p);
}
void* MHugeMemLock(MMemHandle, void* p) {
    return p;
}
void MHugeMemUnlock(MMemHandle, void*) {}

void MMemSet(void* dst, int32_t value, int32_t n) {
    if (n > 0) memset(dst, value & 0xFF, static_cast<size_t>(n));
}

void MMemCpy(void* dst, const void* src, int32_t n) {
    if (n > 0) memcpy(dst, src, static_cast<size_t>(n));
}

void MMemMove(void* dst, const void* src, int32_t n) {
    if (n > 0) memmove(dst, src, static_cast<size_t>(n));
}

int32_t MMemCmp(const void* a, const void* b, int32_t n) {
    return n > 0 ? memcmp(a, b, static_cast<size_t>(n)) : 0;
}
