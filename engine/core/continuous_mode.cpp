// Continuous mode: each call brings one frame, which joins a history of the
// last three on the handle and becomes the reference. The newest frame is
// enlarged once and kept; older frames are not enlarged again but their kept
// images are moved for their new shift, the uncovered strips resampled from
// the frame. The three images are fused without the block stage and the
// output's luma edges are sharpened.
#include <algorithm>

#include "engine/core/engine_internal.h"
#include "engine/core/zoom_roads.h"
#include "engine/upscale/osr_filters.h"

namespace lupex::engine {
namespace {

constexpr int32_t kSlots = 3;

void ForgetHistory(OTV_ENGINE* e) {
    const MMemHandle mem = e->memHandle;
    Release(mem, e->historyFrameBuffer);
    Release(mem, e->historyKeptBuffer);
    Release(mem, e->historyWorkBuffer);
    for (int32_t k = 0; k < kSlots; ++k)
        e->historyFrame[k] = e->historyWork[k] = e->historyKept[k] = OSVLOFFSCREEN{};
    e->historyCount = 0;
    e->prevInWidth = e->prevInHeight = e->prevOutWidth = e->prevOutHeight = 0;
}

// Three slots of frames of the input's size and three each of work and kept
// images of the output's size, each set in one block. A failure forgets the
// history whole, so that no later call reads a freed slot.
MStatus LayOutHistory(OTV_ENGINE* e, const OSVLOFFSCREEN* in, const OSVLOFFSCREEN* dst) {
    ForgetHistory(e);
    const MMemHandle mem = e->memHandle;
    const uint32_t f = in->format;
    const int64_t inSize = LayOutImage(f, in->width, in->height, nullptr, nullptr);
    const int64_t outSize = LayOutImage(f, dst->width, dst->height, nullptr, nullptr);
    e->historyFrameBuffer = static_cast<uint8_t*>(Allocate(mem, kSlots * inSize));
    // The kept images start defined: a slot whose enlargement failed is
    // still read by later calls.
    e->historyKeptBuffer = static_cast<uint8_t*>(AllocateZeroed(mem, kSlots * outSize));
    e->historyWorkBuffer = static_cast<uint8_t*>(Allocate(mem, kSlots * outSize));
    if (!e->historyFrameBuffer || !e->historyKeptBuffer || !e->historyWorkBuffer) {
        ForgetHistory(e);
        return MERR_NO_MEMORY;
    }
    for (int32_t k = 0; k < kSlots; ++k) {
        LayOutImage(f, in->width, in->height, e->historyFrameBuffer + k * inSize,
                    &e->historyFrame[k]);
        LayOutImage(f, dst->width, dst->height, e->historyKeptBuffer + k * outSize,
                    &e->historyKept[k]);
        LayOutImage(f, dst->width, dst->height, e->historyWorkBuffer + k * outSize,
                    &e->historyWork[k]);
    }
    e->prevInWidth = in->width;
    e->prevInHeight = in->height;
    e->prevOutWidth = dst->width;
    e->prevOutHeight = dst->height;
    OTV_GetDefaultParam(&e->historyParam);
    e->historyParam.mode = 2;
    return MOK;
}

bool LaidOutFor(const OTV_ENGINE* e, const OSVLOFFSCREEN* in, const OSVLOFFSCREEN* dst) {
    return e->historyFrameBuffer && e->historyFrame[0].format == in->format &&
           e->prevInWidth == in->width && e->prevInHeight == in->height &&
           e->prevOutWidth == dst->width && e->prevOutHeight == dst->height;
}

// Slot 1 becomes slot 0, slot 2 slot 1, and the oldest slot (record and
// planes) the free slot 2.
void Rotate(OSVLOFFSCREEN* slots) {
    const OSVLOFFSCREEN oldest = slots[0];
    slots[0] = slots[1];
    slots[1] = slots[2];
    slots[2] = oldest;
}

// The newest slot's image for the fusion: its crop enlarged by super clarity
// (reopened for another format, other sizes or another scale), sharpened,
// and kept for the calls to come.
MStatus EnlargeNewest(OTV_ENGINE* e, const OSVLOFFSCREEN* frame, const MIntRect& crop, bool whole,
                      float scale, OSVLOFFSCREEN* work, OSVLOFFSCREEN* kept) {
    const MMemHandle mem = e->memHandle;
    OSVLOFFSCREEN src = *frame;
    if (!whole) otvGetInterstedImg(&src, crop.left, crop.top, crop.right, crop.bottom, frame);
    if (e->oscScale != scale) OSC_UninitSuperClarity(mem, &e->superClarity);
    e->oscScale = scale;
    if (MStatus st = EnsureSuperClarity(mem, &e->superClarity, src.format, src.width, src.height,
                                        work->width, work->height))
        return st;
    if (MStatus st = RunSuperClarity(e->superClarity, &src, work, 2, 0.2f)) return st;
    if (MStatus st = Image_Gaussian_Sharpen(mem, e, work)) return st;
    return otvCopyImageData(kept, work);
}

}  // namespace

MStatus ContinuousMode(OTV_ENGINE* e, const OTV_FRAMELIST* frames, OSVLOFFSCREEN* dst,
                       const OTV_PARAM* param, float scale) {
    const OSVLOFFSCREEN* in = frames->frame[0];
    const uint32_t f = in->format;
    // The history, the rectangle copies and the resampling of the older
    // slots serve the 4:2:0 formats with the input's format as output.
    if ((f != OSVL_PAF_I420 && f != OSVL_PAF_NV12 && f != OSVL_PAF_NV21) || dst->format != f)
        return MERR_UNSUPPORTED;
    if ((dst->width & 1) || (dst->height & 1)) return MERR_UNSUPPORTED;
    const MIntRect crop = param->crop;
    const bool whole = crop.right == 0 && crop.bottom == 0;
    const int32_t cropW = whole ? in->width : crop.right - crop.left;
    const int32_t cropH = whole ? in->height : crop.bottom - crop.top;
    // Copies serve only an output of the crop's very size; any other output
    // is enlarged, whatever the smaller of its ratios.
    const bool sameSize = dst->width == cropW && dst->height == cropH;

    if (!LaidOutFor(e, in, dst)) {
        if (MStatus st = LayOutHistory(e, in, dst)) return st;
    } else if (e->historyCount == kSlots) {
        Rotate(e->historyFrame);
        Rotate(e->historyWork);
        Rotate(e->historyKept);
        e->historyCount = kSlots - 1;
    }
    int32_t r = e->historyCount;
    otvCopyImageData(&e->historyFrame[r], in);
    e->historyParam = *param;
    e->historyParam.reference = r;
    const int32_t c = r + 1;
    e->historyCount = c;
    OTV_FRAMELIST history{}, work{};
    history.count = work.count = c;
    for (int32_t k = 0; k < c; ++k) {
        history.frame[k] = &e->historyFrame[k];
        work.frame[k] = &e->historyWork[k];
        e->valid[k] = 1;
    }
    if (c >= 2 && !whole) {
        // The shift limit follows the frames, not what an earlier call left.
        e->maxShift = 0;
        if (MStatus st =
                otvImage_Alignment(e, &history, &r, r, e->frameShift, e->blockShift, 1, nullptr))
            return st;
    }

    const MMemHandle mem = e->memHandle;
    for (int32_t k = 0; k < c; ++k) {
        OSVLOFFSCREEN* frame = &e->historyFrame[k];
        OSVLOFFSCREEN* out = &e->historyWork[k];
        OSVLOFFSCREEN* kept = &e->historyKept[k];
        MStatus st = MOK;
        if (sameSize && whole) {
            e->oscScale = 1.0f;
            st = otvCopyImageData(out, frame);
        } else if (k == r && sameSize) {
            otvCopyImageRect(frame, out, crop.left, crop.top, 0, 0, dst->width, dst->height);
            st = otvCopyImageData(kept, out);
        } else if (k == r) {
            st = EnlargeNewest(e, frame, crop, whole, scale, out, kept);
        } else if (whole) {
            st = otvCopyImageData(out, kept);
        } else {
            MIntRect moved;
            ShiftInterstedRect(&crop, &moved, e->frameShift[k], frame->height, frame->width);
            if (sameSize)
                otvCopyImageRect(frame, out, moved.left, moved.top, 0, 0, dst->width, dst->height);
            else
                st = GetEnhanceImage(mem, frame, kept, out, scale, &crop, &moved);
        }
        if (st != MOK) return st;
    }

    const MStatus st = c == 1 ? otvCopyImageData(dst, &e->historyWork[0])
                              : otvEnhancement(e, &work, dst, &e->historyParam, nullptr, nullptr);
    if (st != MOK) return st;
    return SharpenZoomedLuma(e, dst, nullptr);
}

}  // namespace lupex::engine
