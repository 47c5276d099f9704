/*
 * Checks plane descriptors, decides which format conversions are admitted, lays images out in a
 * single block and allocates from the engine's pool. PlanesCover and LayOutImage take row sizes
 * and row counts from the same constexpr helpers, so their geometry agrees. LayOutImage is meant
 * for two calls: one without a block to learn the size, and one with the allocated block to fill
 * the record.
 */
#include "engine/core/plane_layout.h"
#include "platform/internal.h"

#include <cstring>

namespace lupex::engine {

bool PlanesCover(const OSVLOFFSCREEN* image, int32_t width, int32_t height) {
    if (!image || width <= 0 || height <= 0) return false;
    const uint32_t f = image->format;
    if (!IsEngineFormat(f)) return false;
    if (!image->plane[0] || image->pitch[0] < LumaRowBytes(f, width)) return false;
    const int64_t rows = ChromaRows(f, height);
    const int64_t bytes = ChromaRowBytes(f, width);
    for (int p = 1; p <= ChromaPlaneCount(f); ++p) {
        // A 4:2:0 image of height 1 has no chroma rows, so a missing chroma plane is accepted
        // there.
        if (rows > 0 && (!image->plane[p] || image->pitch[p] < bytes)) return false;
    }
    return true;
}

bool IsAdmittedPair(uint32_t from, uint32_t to) {
    switch (from) {
        case OSVL_PAF_NV12:
            return to == OSVL_PAF_NV21;
        case OSVL_PAF_NV21:
            return to == OSVL_PAF_NV12;
        case OSVL_PAF_NV16:
            return to == OSVL_PAF_NV61 || to == OSVL_PAF_NV12 || to == OSVL_PAF_NV21 ||
                   to == OSVL_PAF_YUYV;
        case OSVL_PAF_NV61:
            return to == OSVL_PAF_NV16 || to == OSVL_PAF_NV12 || to == OSVL_PAF_NV21 ||
                   to == OSVL_PAF_YUYV;
        case OSVL_PAF_I422:
            return to == OSVL_PAF_NV12 || to == OSVL_PAF_NV21 || to == OSVL_PAF_YUYV;
        default:
            return false;
    }
}

int64_t LayOutImage(uint32_t format, int32_t width, int32_t height, uint8_t* block,
                    OSVLOFFSCREEN* out) {
    if (!IsEngineFormat(format) || width <= 0 || height <= 0) return 0;
    const int64_t pitch0 = Pitch4(LumaRowBytes(format, width));
    const int64_t pitchC = Pitch4(ChromaRowBytes(format, width));
    const int64_t rowsC = ChromaRows(format, height);
    const int planes = ChromaPlaneCount(format);
    // For I420 at 6 by 4 the pitches are 8 and 4 with 2 chroma rows, so the total is 32 + 2 * 8 =
    // 48 bytes, with U at offset 32 and V at 40.
    const int64_t bytes = pitch0 * height + planes * pitchC * rowsC;
    if (block && out) {
        *out = OSVLOFFSCREEN{};
        out->format = format;
        out->width = width;
        out->height = height;
        out->plane[0] = block;
        out->pitch[0] = static_cast<int32_t>(pitch0);
        for (int p = 1; p <= planes; ++p) {
            out->plane[p] = block + pitch0 * height + (p - 1) * pitchC * rowsC;
            out->pitch[p] = static_cast<int32_t>(pitchC);
        }
    }
    return bytes;
}

void* Allocate(MMemHandle mem, int64_t bytes) {
    int32_t size;
    if (bytes == 0 || !lupex::platform::CheckedSize(bytes, &size)) return nullptr;
    return MMemAlloc(mem, size);
}

void* AllocateZeroed(MMemHandle mem, int64_t bytes) {
    void* p = Allocate(mem, bytes);
    if (p) std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

}  // namespace lupex::engine
