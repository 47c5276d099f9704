// Super-clarity handles in the engine's slots, the runs of the enlarging
// roads, the sharpening of a zoomed output, and the two exported helpers that
// run super clarity through the slots.
#include <algorithm>

#include "engine/core/engine_internal.h"
#include "engine/core/zoom_roads.h"
#include "engine/upscale/edge_sharpen.h"
#include "engine/upscale/osr_filters.h"

namespace lupex::engine {

bool SuperClarityFits(const OSC_HANDLE* h, uint32_t format, int32_t srcWidth, int32_t srcHeight,
                      int32_t dstWidth, int32_t dstHeight) {
    return h && h->format == format && h->srcWidth == srcWidth && h->srcHeight == srcHeight &&
           h->dstWidth == dstWidth && h->dstHeight == dstHeight;
}

MStatus EnsureSuperClarity(MMemHandle mem, OSC_HANDLE** slot, uint32_t format, int32_t srcWidth,
                           int32_t srcHeight, int32_t dstWidth, int32_t dstHeight) {
    if (SuperClarityFits(*slot, format, srcWidth, srcHeight, dstWidth, dstHeight)) return MOK;
    // The release clears the slot, so a failed open never leaves a freed
    // handle behind for the next call or for OTV_Uninit.
    OSC_UninitSuperClarity(mem, slot);
    *slot = nullptr;
    return OSC_InitSuperClarity(mem, slot, format, srcWidth, srcHeight, dstWidth, dstHeight);
}

MStatus RunSuperClarity(OSC_HANDLE* handle, const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst,
                        int32_t mode, float edgeGain) {
    OSC_PARAM p;
    OSC_GetDefaultParam(2, &p);
    p.mode = mode;
    if (edgeGain >= 0.0f) p.edgeGain = edgeGain;
    return OSC_SuperClarity(handle, src, dst, &p);
}

MStatus SharpenZoomedLuma(OTV_ENGINE* engine, OSVLOFFSCREEN* dst, OSC_HANDLE* owner) {
    const MMemHandle mem = engine->memHandle;
    uint8_t* buffer = nullptr;
    if (owner) {
        if (MStatus st = upscale::ReplaceEdgeSharpenBuffer(mem, owner, dst->width, dst->pitch[0]))
            return st;
        buffer = owner->edgeSharpenBuffer;
    } else {
        buffer = static_cast<uint8_t*>(
            Allocate(mem, upscale::EdgeSharpenBufferBytes(dst->width, dst->pitch[0])));
        if (!buffer) return MERR_NO_MEMORY;
    }
    OSR_SharpenEdge_C1_S4_Thread(engine, dst->plane[0], dst->width, dst->height, dst->pitch[0],
                                 buffer, 2, 0.5f);
    if (!owner) Release(mem, buffer);
    return MOK;
}

namespace {

// Both helpers: the slot opened (or kept), then super clarity in mode 2 with
// edge gain 0.2 and the caller's chroma flag; a failure empties the slot.
MStatus SlotSuperClarity(MMemHandle mem, OTV_ENGINE* engine, OSC_HANDLE** slot,
                         const OSVLOFFSCREEN* src, OSVLOFFSCREEN* dst, int32_t reopen,
                         int32_t chroma, bool recordScale) {
    if (!IsOpen(engine) || !src || !dst || mem != engine->memHandle) return MERR_INVALID_PARAM;
    if (src->width <= 0 || src->height <= 0 || dst->width <= 0 || dst->height <= 0)
        return MERR_INVALID_PARAM;
    if (reopen == 1) OSC_UninitSuperClarity(mem, slot);
    // A kept handle serves only its own format and sizes, whatever the flag.
    if (!SuperClarityFits(*slot, src->format, src->width, src->height, dst->width, dst->height)) {
        if (recordScale)
            engine->oscScale = std::max(float(dst->width) / float(src->width),
                                        float(dst->height) / float(src->height));
        if (MStatus st = EnsureSuperClarity(mem, slot, src->format, src->width, src->height,
                                            dst->width, dst->height))
            return st;
    }
    OSC_PARAM p;
    OSC_GetDefaultParam(2, &p);
    p.mode = 2;
    p.edgeGain = 0.2f;
    p.processChroma = chroma;
    const MStatus st = OSC_SuperClarity(*slot, src, dst, &p);
    if (st != MOK) OSC_UninitSuperClarity(mem, slot);
    return st;
}

}  // namespace
}  // namespace lupex::engine

using namespace lupex::engine;

MStatus Down_Image_SuperClarity_x4(MMemHandle mem, OTV_ENGINE* engine, const OSVLOFFSCREEN* src,
                                   OSVLOFFSCREEN* dst, int32_t reopen, int32_t chroma) {
    if (!engine) return MERR_INVALID_PARAM;
    return SlotSuperClarity(mem, engine, &engine->superClarity2, src, dst, reopen, chroma, false);
}

MStatus Down_Image_SuperClarity_x16(MMemHandle mem, OTV_ENGINE* engine, const OSVLOFFSCREEN* src,
                                    OSVLOFFSCREEN* dst, int32_t reopen, int32_t chroma) {
    if (!engine) return MERR_INVALID_PARAM;
    return SlotSuperClarity(mem, engine, &engine->superClarity, src, dst, reopen, chroma, true);
}
