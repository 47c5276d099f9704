// Plane geometry of the eight pixel-array formats, shared by the plane-image
// helpers and the upscalers, and the allocation helpers over the engine's pool.
#pragma once

#include <cstdint>

#include "engine/core/otv.h"
#include "platform/internal.h"

namespace lupex::engine {

enum class PlaneKind { kPacked, kPlanar, kSemiPlanar, kNone };

struct PlaneLayout {
    PlaneKind kind;
    bool halfHeightChroma;  // 4:2:0: chroma rows = height / 2
    bool vuOrder;           // semi-planar with V first (NV21, NV61)
};

constexpr PlaneLayout LayoutOf(uint32_t format) {
    switch (format) {
        case OSVL_PAF_YUYV:
        case OSVL_PAF_UYVY:
            return {PlaneKind::kPacked, false, false};
        case OSVL_PAF_I420:
            return {PlaneKind::kPlanar, true, false};
        case OSVL_PAF_I422:
            return {PlaneKind::kPlanar, false, false};
        case OSVL_PAF_NV12:
            return {PlaneKind::kSemiPlanar, true, false};
        case OSVL_PAF_NV21:
            return {PlaneKind::kSemiPlanar, true, true};
        case OSVL_PAF_NV16:
            return {PlaneKind::kSemiPlanar, false, false};
        case OSVL_PAF_NV61:
            return {PlaneKind::kSemiPlanar, false, true};
        default:
            return {PlaneKind::kNone, false, false};
    }
}

constexpr bool IsEngineFormat(uint32_t format) {
    return LayoutOf(format).kind != PlaneKind::kNone;
}

// Bytes of one luma row (plane 0) of a row of `width` pixels.
constexpr int64_t LumaRowBytes(uint32_t format, int64_t width) {
    return LayoutOf(format).kind == PlaneKind::kPacked ? 2 * width : width;
}

// Rows of each chroma plane for an image of `height` luma rows (0 when packed).
constexpr int64_t ChromaRows(uint32_t format, int64_t height) {
    PlaneLayout l = LayoutOf(format);
    if (l.kind != PlaneKind::kPlanar && l.kind != PlaneKind::kSemiPlanar) return 0;
    return l.halfHeightChroma ? height / 2 : height;
}

// Bytes of one row of each chroma plane: width/2 for planar, width for the
// interleaved pair plane, 0 when packed.
constexpr int64_t ChromaRowBytes(uint32_t format, int64_t width) {
    switch (LayoutOf(format).kind) {
        case PlaneKind::kPlanar:
            return width / 2;
        case PlaneKind::kSemiPlanar:
            return width;
        default:
            return 0;
    }
}

// Number of chroma planes the format uses (U and V, or the one pair plane).
constexpr int ChromaPlaneCount(uint32_t format) {
    switch (LayoutOf(format).kind) {
        case PlaneKind::kPlanar:
            return 2;
        case PlaneKind::kSemiPlanar:
            return 1;
        default:
            return 0;
    }
}

// True when every plane the format uses for a width x height image is present
// and its pitch holds a row. Callers that write through a descriptor check it
// first.
bool PlanesCover(const OSVLOFFSCREEN* image, int32_t width, int32_t height);

// The format conversions the plane copies (and so the engine's outputs)
// admit; false for a pair outside the table and for equal formats.
bool IsAdmittedPair(uint32_t from, uint32_t to);

// Rounds a row of `bytes` bytes up to a multiple of 4: ((bytes * 8 + 31) / 32) * 4.
constexpr int64_t Pitch4(int64_t bytes) {
    return ((bytes * 8 + 31) / 32) * 4;
}

// An image of `format`, width x height, laid out in one block: plane 0 first,
// then each chroma plane, every row padded to a multiple of 4 bytes (Pitch4).
// Returns the block's size in bytes (0 for a format outside the eight codes or
// sizes that are not positive); when `block` is given, also fills `out` with
// the format, the size, the planes inside the block and their pitches.
int64_t LayOutImage(uint32_t format, int32_t width, int32_t height, uint8_t* block,
                    OSVLOFFSCREEN* out);

// A block of `bytes` bytes from the memory handle, or NULL (also for sizes
// outside 1 .. INT32_MAX).
void* Allocate(MMemHandle mem, int64_t bytes);
void* AllocateZeroed(MMemHandle mem, int64_t bytes);

template <class T>
T* AllocateArray(MMemHandle mem, int64_t count, bool zeroed = true) {
    int32_t bytes;
    if (count <= 0 || !lupex::platform::CheckedMulSize(count, int64_t(sizeof(T)), &bytes))
        return nullptr;
    return static_cast<T*>(zeroed ? AllocateZeroed(mem, bytes) : Allocate(mem, bytes));
}

// Frees *p through mem (NULL is harmless) and clears the pointer.
template <class T>
void Release(MMemHandle mem, T*& p) {
    if (p) MMemFree(mem, const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}

}  // namespace lupex::engine
