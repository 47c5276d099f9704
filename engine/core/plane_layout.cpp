#include "engine/core/plane_layout.h"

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

void* Allocate(MMemHandle mem, int64_t bytes) {
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    return MMemAlloc(mem, static_cast<int32_t>(bytes));
}

void* AllocateZeroed(MMemHandle mem, int64_t bytes) {
    void* p = Allocate(mem, bytes);
    if (p) std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

}  // namespace lupex::engine
