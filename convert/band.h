// How a pass cuts a rectangle into bands, and how a split handle divides one
// into an aligned core and edge strips.
#pragma once

#include "convert/pass.h"

namespace lupex::convert {

// Each edge of r moved into the range of the bounds (what MPPClipRect does).
inline MIntRect Clipped(MIntRect r, const MIntRect& bounds) {
    const auto clamp = [](int32_t v, int32_t lo, int32_t hi) {
        return v < lo ? lo : (v > hi ? hi : v);
    };
    r.left = clamp(r.left, bounds.left, bounds.right);
    r.right = clamp(r.right, bounds.left, bounds.right);
    r.top = clamp(r.top, bounds.top, bounds.bottom);
    r.bottom = clamp(r.bottom, bounds.top, bounds.bottom);
    return r;
}

// The destination area of a pass: origin to origin plus size.
inline MIntRect PassArea(const MPP_PASS* pass) {
    return {pass->dstOrgX, pass->dstOrgY, pass->dstOrgX + pass->dstWidth,
            pass->dstOrgY + pass->dstHeight};
}

// True when every plane that a side's format uses (three for planar and
// semi-planar formats, plane 0 otherwise) is non-NULL.
inline bool PlanesPresent(const MPP_FORMAT_DESC& d, uint8_t* const* planes) {
    return planes[0] && (d.planeCount != 3 || (planes[1] && planes[2]));
}

// Calls f(band) for each band of a pass over a non-empty rectangle in
// destination coordinates: the rectangle itself, or for a transposing pass full
// bands of 32 rows (64 for pass type 4) and a last one of 1 to 32 (64) rows, so
// that a band touches few source and destination rows.
template <class F>
void ForEachBand(const MPP_PASS* pass, const MIntRect& r, F&& f) {
    if (!pass->swapXY) {
        f(r);
        return;
    }
    const int32_t h = pass->passType == kPassTypeTallBands ? 64 : 32;
    const int32_t height = r.bottom - r.top;
    int32_t offset = 0;
    for (; offset < height - h; offset += h)
        f(MIntRect{r.left, r.top + offset, r.right, r.top + offset + h});
    f(MIntRect{r.left, r.top + offset, r.right, r.bottom});
}

// What MPPRunPass does (argument checks, clipping to the pass's area, binding,
// bands), each band in kernel coordinates handed to `run` in place of the chain.
MPP_RESULT RunPassThrough(MPP_PASS* pass, uint8_t* const* dstPlanes, const MIntRect* rect,
                          const int32_t* dstPitches, uint8_t* const* srcPlanes,
                          const int32_t* srcPitches, MppDispatcher* run);
// What MPPRunBand does, handing the band to `run`; returns its result.
int32_t RunBandThrough(MPP_PASS* pass, const MIntRect& band, MppDispatcher* run);

// The division of a split handle's rectangle: the core (possibly empty) with the
// pass that converts it, and the edge strips for the edge pass, in order.
struct SplitPlan {
    MIntRect core;
    MPP_PASS* corePass;
    int32_t stripCount;
    MIntRect strips[4];
};
SplitPlan PlanSplit(const MppPostProcessor* h, const MIntRect& r, uint8_t* const* dstPlanes,
                    const int32_t* dstPitches, uint8_t* const* srcPlanes,
                    const int32_t* srcPitches);

}  // namespace lupex::convert
