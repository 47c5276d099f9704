// Internal C++ helpers of the platform base, shared by every subsystem of the
// library (hidden: nothing here is exported).
#pragma once

#include "platform/platform.h"

#include <climits>
#include <cstdint>

namespace lupex::platform {

// Sizes, offsets and counts derived from outside values are computed in 64 bits
// and refused when they do not fit a non-negative int32.
constexpr bool FitsInt32Size(int64_t v) {
    return v >= 0 && v <= INT32_MAX;
}

// True when v and `room` more bytes (a block header, a terminator, growth
// slack) fit a non-negative int32.
constexpr bool FitsInt32SizeWithRoom(int64_t v, int64_t room) {
    return v >= 0 && v <= INT32_MAX - room;
}

// True with *out = v when v lies in 0..INT32_MAX.
inline bool CheckedSize(int64_t v, int32_t* out) {
    if (!FitsInt32Size(v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// True with *out = a * b (resp. a + b) when the exact result lies in 0..INT32_MAX.
inline bool CheckedMulSize(int64_t a, int64_t b, int32_t* out) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r)) return false;
    return CheckedSize(r, out);
}
inline bool CheckedAddSize(int64_t a, int64_t b, int32_t* out) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return false;
    return CheckedSize(r, out);
}

// Two's-complement wrap-around for int32 arithmetic on caller values whose
// overflow the interfaces leave to the caller (no undefined behaviour).
constexpr int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
// The low 32 bits of a 64-bit result as an int32 (16.16 positions that the
// kernels let wrap as the 32-bit arithmetic they stand for does).
constexpr int32_t WrapToInt32(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// A 64-bit result held at the int32 range's nearer end when it lies outside
// (edges far outside an image stay far outside instead of wrapping into it).
constexpr int32_t SaturateToInt32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Owns one block of a memory handle and frees it through the same handle.
class MemBlock {
  public:
    MemBlock() = default;
    MemBlock(MMemHandle h, void* p) : h_(h), p_(p) {}
    static MemBlock Alloc(MMemHandle h, int32_t size) { return MemBlock(h, MMemAlloc(h, size)); }
    ~MemBlock() { reset(); }
    MemBlock(MemBlock&& o) noexcept : h_(o.h_), p_(o.release()) {}
    MemBlock& operator=(MemBlock&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = o.h_;
            p_ = o.release();
        }
        return *this;
    }
    MemBlock(const MemBlock&) = delete;
    MemBlock& operator=(const MemBlock&) = delete;

    void* get() const { return p_; }
    template <typename T>
    T* as() const {
        return static_cast<T*>(p_);
    }
    explicit operator bool() const { return p_ != nullptr; }
    MMemHandle handle() const { return h_; }
    // Gives up ownership; the caller frees the block.
    void* release() {
        void* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset() {
        if (p_) MMemFree(h_, p_);
        p_ = nullptr;
    }

  private:
    MMemHandle h_ = nullptr;
    void* p_ = nullptr;
};

// Zero-filled allocation through a handle (NULL when it fails).
void* AllocZeroed(MMemHandle h, int32_t size);

// Narrows a 16-bit path into out (low byte of each unit). False when the path is
// NULL, longer than 255 characters or holds a unit above 0xFF: such a path would
// name another file than the caller meant.
bool NarrowPath(const uint16_t* path, char (&out)[256]);

// Global data with an exact stored length, for values whose meaning depends on
// it (pointer-sized keys, the dual-use key 0x92000007).
// Stored length of key, -1 when absent.
int32_t GlobalDataLength(OMCM_CMgr* manager, uint32_t key);
// 0 with size bytes copied to dst when the key holds exactly size bytes;
// 1 (dst untouched) when it is absent or holds another length; 2 for NULL.
MStatus GetGlobalDataExact(OMCM_CMgr* manager, uint32_t key, void* dst, int32_t size);

}  // namespace lupex::platform
