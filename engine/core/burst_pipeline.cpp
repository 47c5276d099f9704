// The engine's working entry point: the checks of a call, the normalised
// crop, and the choice of road (fusion alone, super clarity of one frame, the
// tiled zoom, or continuous mode).
#include <algorithm>

#include "engine/core/engine_internal.h"
#include "engine/core/zoom_roads.h"

namespace lupex::engine {
namespace {

// The checks of a call in their order; each answers 2. The input's format
// and size are recorded in the handle as they are checked.
MStatus CheckCall(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, const OSVLOFFSCREEN* dst,
                  const OTV_PARAM* param) {
    if (!frames || !engine || !param || !dst) return MERR_INVALID_PARAM;
    if (param->mode != 1 && param->mode != 2) return MERR_INVALID_PARAM;
    if (!IsOpen(engine)) return MERR_INVALID_PARAM;
    const int32_t n = frames->count;
    if (n < 1 || n > 10) return MERR_INVALID_PARAM;
    for (int32_t k = 0; k < n; ++k)
        if (!frames->frame[k]) return MERR_INVALID_PARAM;
    const OSVLOFFSCREEN* f0 = frames->frame[0];
    if (!IsEngineFormat(f0->format)) return MERR_INVALID_PARAM;
    engine->format = f0->format;
    for (int32_t k = 1; k < n; ++k)
        if (frames->frame[k]->format != f0->format) return MERR_INVALID_PARAM;
    if (dst->format != f0->format && !IsAdmittedPair(f0->format, dst->format))
        return MERR_INVALID_PARAM;
    for (int32_t k = 1; k < n; ++k)
        if (frames->frame[k]->width != f0->width || frames->frame[k]->height != f0->height)
            return MERR_INVALID_PARAM;
    engine->width = f0->width;
    engine->height = f0->height;
    // Every plane present with a pitch that holds a row, even sizes where the
    // format halves them; the output likewise for its own format and size.
    if (CheckBurst(frames) != MOK) return MERR_INVALID_PARAM;
    if (!PlanesCover(dst, dst->width, dst->height)) return MERR_INVALID_PARAM;
    const MIntRect& c = param->crop;
    if (c.top < 0 || c.left < 0 || c.bottom > f0->height || c.right > f0->width ||
        c.top > c.bottom || c.left > c.right)
        return MERR_INVALID_PARAM;
    return MOK;
}

// Edges to even (left and top down, right and bottom up); an empty crop is
// the whole frame, {0, 0, 0, 0}.
MIntRect Normalised(MIntRect c) {
    c.left &= ~1;
    c.top &= ~1;
    c.right = (c.right + 1) & ~1;
    c.bottom = (c.bottom + 1) & ~1;
    if (c.right == c.left || c.bottom == c.top) c = MIntRect{0, 0, 0, 0};
    return c;
}

// The crop of every frame, one sub-image each, in a list of the engine's.
OTV_FRAMELIST* MakeCropList(MMemHandle mem, const OTV_FRAMELIST* frames, const MIntRect& c) {
    auto* list = AllocateArray<OTV_FRAMELIST>(mem, 1);
    if (!list) return nullptr;
    auto* records = AllocateArray<OSVLOFFSCREEN>(mem, 10);
    list->frame[0] = records;
    if (!records) {
        otvFreeFrameList(mem, &list);
        return nullptr;
    }
    list->count = frames->count;
    for (int32_t k = 0; k < frames->count; ++k) {
        list->frame[k] = &records[k];
        otvGetInterstedImg(&records[k], c.left, c.top, c.right, c.bottom, frames->frame[k]);
    }
    return list;
}

// Formats whose layouts differ only in the order of the chroma pair.
bool SwappedPair(uint32_t a, uint32_t b) {
    return (a == OSVL_PAF_NV12 && b == OSVL_PAF_NV21) ||
           (a == OSVL_PAF_NV21 && b == OSVL_PAF_NV12) ||
           (a == OSVL_PAF_NV16 && b == OSVL_PAF_NV61) || (a == OSVL_PAF_NV61 && b == OSVL_PAF_NV16);
}

// One frame enlarged (or reduced) to dst. Super clarity writes the input's
// layout: an output in the other chroma order has its pairs exchanged after,
// any other output format is converted from an image of the engine's.
MStatus SingleFrame(OTV_ENGINE* engine, const OSVLOFFSCREEN* frame, OSVLOFFSCREEN* dst,
                    OTV_PARAM* param) {
    param->reference = 0;
    const MMemHandle mem = engine->memHandle;
    if (MStatus st = EnsureSuperClarity(mem, &engine->superClarity, frame->format, frame->width,
                                        frame->height, dst->width, dst->height))
        return st;
    if (dst->format == frame->format || SwappedPair(frame->format, dst->format)) {
        OSVLOFFSCREEN out = *dst;
        out.format = frame->format;
        if (MStatus st = RunSuperClarity(engine->superClarity, frame, &out, param->mode)) return st;
        if (dst->format != frame->format) otvUVImage_Swap(dst);
        return MOK;
    }
    const int64_t bytes = LayOutImage(frame->format, dst->width, dst->height, nullptr, nullptr);
    auto* block = static_cast<uint8_t*>(Allocate(mem, bytes));
    if (!block) return MERR_NO_MEMORY;
    OSVLOFFSCREEN out;
    LayOutImage(frame->format, dst->width, dst->height, block, &out);
    MStatus st = RunSuperClarity(engine->superClarity, frame, &out, param->mode);
    if (st == MOK) st = otvCopyImageData(dst, &out);
    Release(mem, block);
    return st;
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

void otvFreeFrameList(MMemHandle mem, OTV_FRAMELIST** list) {
    if (!list || !*list) return;
    Release(mem, (*list)->frame[0]);
    Release(mem, *list);
}

void otvFreeTileList(MMemHandle mem, OTV_FRAMELIST* list) {
    if (!list) return;
    if (OSVLOFFSCREEN* records = list->frame[0]) {
        Release(mem, records->plane[0]);
        Release(mem, records);
    }
    MMemFree(mem, list);
}

MStatus OTV_Enhancement(OTV_ENGINE* engine, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                        OTV_PARAM* param, OTV_PROGRESSFN /*progress*/, void* /*user*/) {
    if (MStatus st = CheckCall(engine, frames, dst, param)) return st;
    const OSVLOFFSCREEN* f0 = frames->frame[0];
    param->crop = Normalised(param->crop);
    const MIntRect crop = param->crop;
    const bool whole = crop.right == 0 && crop.bottom == 0;
    const int32_t cropW = whole ? f0->width : crop.right - crop.left;
    const int32_t cropH = whole ? f0->height : crop.bottom - crop.top;
    const float scale =
        std::min(float(dst->width) / float(cropW), float(dst->height) / float(cropH));
    if (scale < 0.0f) return MERR_INVALID_PARAM;
    if (param->mode == 2) return ContinuousMode(engine, frames, dst, param, scale);

    // Crops of 100 pixels or less in a direction, and the whole frame, use
    // the frames as they are.
    const MMemHandle mem = engine->memHandle;
    MIntRect checked = crop;
    OTV_FRAMELIST* cropList = nullptr;
    const OTV_FRAMELIST* list = frames;
    if (!whole && Check_Rect(f0, &checked)) {
        cropList = MakeCropList(mem, frames, checked);
        if (!cropList) return MERR_NO_MEMORY;
        list = cropList;
    }
    const OSVLOFFSCREEN* first = list->frame[0];
    MStatus st;
    if (first->width == dst->width && first->height == dst->height)
        st = otvEnhancement(engine, list, dst, param, nullptr, nullptr);
    else if (list->count == 1)
        st = SingleFrame(engine, first, dst, param);
    else
        st = Block_SuperClarity(engine, list, dst, param, nullptr, nullptr);
    otvFreeFrameList(mem, &cropList);
    return st;
}
