// Stream adapters (a caller's JpgStreamCallback or the platform streams) and
// memory adapters (16-byte-aligned blocks from a caller's allocator, tracked
// in a slot table, or from the system heap).
#include <cstdint>
#include <cstring>

#include "jpeg/common/adapters.h"

// The callback decides what stream is: with one it is the caller's own handle, passed on
// untouched, and without one it is cast to MStream. The same pairing has to hold across read,
// write, seek, tell and flush on one stream. A null stream gives 0 before either route is tried.
int32_t JpgStreamRead(void* stream, uint8_t* buffer, int32_t length, JpgStreamCallback callback) {
    if (!stream) return 0;
    if (callback) {
        JpgStreamData args{buffer, length};
        return callback(JPG_STREAM_READ, stream, &args);
    }
    return MStreamRead(static_cast<MStream*>(stream), buffer, length);
}

int32_t JpgStreamWrite(void* stream, const uint8_t* data, int32_t length,
                       JpgStreamCallback callback) {
    if (!stream) return 0;
    if (callback) {
        // JpgStreamData serves both directions and holds a non-const pointer, hence the cast; a
        // callback handling JPG_STREAM_WRITE must only read from the buffer.
        JpgStreamData args{const_cast<uint8_t*>(data), length};
        return callback(JPG_STREAM_WRITE, stream, &args);
    }
    return MStreamWrite(static_cast<MStream*>(stream), data, length);
}

int32_t JpgStreamSeek(void* stream, int16_t origin, int32_t offset, JpgStreamCallback callback) {
    if (!stream) return 0;
    if (callback) {
        JpgStreamSeekArgs args{int32_t(origin), offset};
        return callback(JPG_STREAM_SEEK, stream, &args);
    }
    return MStreamSeek(static_cast<MStream*>(stream), origin, offset);
}

int32_t JpgStreamTell(void* stream, JpgStreamCallback callback) {
    if (!stream) return 0;
    if (callback) return callback(JPG_STREAM_TELL, stream, nullptr);
    return MStreamTell(static_cast<MStream*>(stream));
}

int32_t JpgStreamFlush(void* stream, JpgStreamCallback callback) {
    if (!stream) return 0;
    if (callback) return callback(JPG_STREAM_FLUSH, stream, nullptr);
    return MStreamFlush(static_cast<MStream*>(stream));
}

namespace {

// The first 16-byte boundary strictly after raw, with the distance stored in
// the word before it.
void* AlignBlock(void* raw) {
    uintptr_t r = reinterpret_cast<uintptr_t>(raw);
    // Adding 16 before masking keeps the distance in 1..16, so an aligned block still gets room
    // for the stored word: r = 0x1000 gives p = 0x1010 and distance 16, r = 0x1008 gives 0x1010
    // and 8. The word at p - 4 lies inside the block when raw is at least 4-byte aligned.
    uintptr_t p = (r + 16) & ~uintptr_t(15);
    int32_t distance = int32_t(p - r);
    std::memcpy(reinterpret_cast<void*>(p - 4), &distance, sizeof distance);
    return reinterpret_cast<void*>(p);
}

}  // namespace

void* JpgMemAlloc(int32_t size, JpgAllocFn alloc, JpgAllocSlots* slots, void* user) {
    // Tested before the int32 sum on the next line is formed.
    if (!lupex::platform::FitsInt32SizeWithRoom(size, lupex::jpeg::kAllocSlack)) return nullptr;
    int32_t n = size + lupex::jpeg::kAllocSlack;
    if (alloc && slots) {
        // The first empty slot takes the raw pointer, not the aligned one, and that entry is what
        // later marks the block as the caller's. With a full table the loop runs out and the heap
        // serves as well.
        for (void*& slot : slots->blocks) {
            if (slot) continue;
            slot = alloc(n, user);
            if (slot) return AlignBlock(slot);
            break;  // a failing allocator: the heap serves
        }
    }
    void* raw = MMemAlloc(nullptr, n);
    return raw ? AlignBlock(raw) : nullptr;
}

void JpgMemFree(void* p, JpgFreeFn free, JpgAllocSlots* slots, void* user) {
    if (!p) return;
    int32_t distance;
    std::memcpy(&distance, static_cast<uint8_t*>(p) - 4, sizeof distance);
    // Undoes AlignBlock; the distance has to be read before the block is released.
    void* raw = static_cast<uint8_t*>(p) - distance;
    if (free && slots) {
        // A match in the table sends the block to the caller's free, and no match means it came
        // from the heap. The table and free function must therefore be the ones used at
        // allocation.
        for (void*& slot : slots->blocks) {
            if (slot == raw) {
                free(raw, user);
                // Emptying the slot makes it reusable and stops a later heap block at the same
                // address from matching.
                slot = nullptr;
                return;
            }
        }
    }
    MMemFree(nullptr, raw);
}

void* JpgMemCopy(void* dst, const void* src, int32_t length) {
    MMemCpy(dst, src, length);
    return dst;
}

void* JpgMemSet(void* p, int32_t fill, int32_t length) {
    // Just the low byte counts: 0x1FF fills with 0xFF.
    MMemSet(p, fill & 0xFF, length);
    return p;
}

namespace lupex::jpeg {

bool Allocator::Open(JpgAllocFn a, JpgFreeFn f, void* u) {
    alloc = a;
    free = f;
    user = u;
    // Left null without a caller allocator, which sends JpgMemAlloc and JpgMemFree straight to the
    // heap.
    slots = nullptr;
    if (!a) return true;
    slots = static_cast<JpgAllocSlots*>(MMemAlloc(nullptr, int32_t(sizeof(JpgAllocSlots))));
    if (!slots) return false;
    // A null entry means a free slot, so leftover bytes would pass for live blocks.
    std::memset(slots, 0, sizeof *slots);
    return true;
}

// Blocks must go back first: once slots is null, JpgMemFree can't recognise the caller's blocks
// and hands them to the heap.
void Allocator::Close() {
    MMemFree(nullptr, slots);
    slots = nullptr;
}

}  // namespace lupex::jpeg
