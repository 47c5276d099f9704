// The post-processor's public face: creation of one pass or a split handle of
// three, conversion of a rectangle (split into an aligned core and edge strips),
// rectangle mapping between the two sides, and the version.
#include "convert/band.h"
#include "platform/platform.h"

#include <stdint.h>

namespace {

// 32-bit RGB ids with alpha in the top byte convert as their low-colour twins;
// the top byte is then written with the alpha value.
uint32_t EffectiveColorId(uint32_t id) {
    if (id == 0x37001777u) return 0x17001777u;
    if (id == 0x37000777u) return 0x17000777u;
    return id;
}

bool IsZero(const MIntRect& r) { return !r.left && !r.top && !r.right && !r.bottom; }

bool PlanesPresent(const MPP_FORMAT_DESC& d, uint8_t* const* planes) {
    const int n = d.planeCount == 3 ? 3 : 1;
    for (int i = 0; i < n; ++i)
        if (!planes[i]) return false;
    return true;
}

MPP_RESULT RunSplit(const MppPostProcessor* h, uint8_t* const* dstPlanes, const MIntRect* rect,
                    const int32_t* dstPitches, uint8_t* const* srcPlanes, const int32_t* srcPitches) {
    const MPP_PASS* edge = h->pass1;
    const MIntRect r = rect ? *rect : lupex::convert::PassArea(edge);
    const lupex::convert::SplitPlan plan =
        lupex::convert::PlanSplit(h, r, dstPlanes, dstPitches, srcPlanes, srcPitches);
    if (plan.corePass) MPPRunPass(plan.corePass, dstPlanes, &plan.core, dstPitches, srcPlanes, srcPitches);
    for (int32_t i = 0; i < plan.stripCount; ++i)
        MPPRunPass(h->pass1, dstPlanes, &plan.strips[i], dstPitches, srcPlanes, srcPitches);
    return MOK;
}

}  // namespace

lupex::convert::SplitPlan lupex::convert::PlanSplit(const MppPostProcessor* h, const MIntRect& r,
                                                    uint8_t* const* dstPlanes, const int32_t* dstPitches,
                                                    uint8_t* const* srcPlanes, const int32_t* srcPitches) {
    const MPP_PASS* edge = h->pass1;
    const uintptr_t bits = uintptr_t(uint32_t(dstPitches[0])) | uintptr_t(uint32_t(srcPitches[0])) |
                           reinterpret_cast<uintptr_t>(dstPlanes[0]) |
                           reinterpret_cast<uintptr_t>(srcPlanes[0]);
    const MPP_PASS* p3 = h->pass3;
    const bool quad = (bits & 3) == 0 &&
                      (!(p3->mirror || p3->flip) || (p3->dstWidth % 4 == 0 && p3->dstHeight % 4 == 0));
    SplitPlan plan;
    if (quad) {
        // The core starts strictly inside the rectangle unless the pass type asks
        // for rounding up only.
        const int32_t up = edge->passType == 5 ? 3 : 4;
        plan.core = {(r.left + up) / 4 * 4, (r.top + up) / 4 * 4, r.right / 4 * 4, r.bottom / 4 * 4};
        plan.corePass = h->pass3;
    } else {
        plan.core = {(r.left + 1) / 2 * 2, (r.top + 1) / 2 * 2, r.right / 2 * 2, r.bottom / 2 * 2};
        plan.corePass = h->pass2;
    }
    MIntRect& core = plan.core;
    if (core.left > core.right) core.left = core.right;
    if (core.top > core.bottom) core.top = core.bottom;
    if (!(core.left < core.right && core.top < core.bottom)) plan.corePass = nullptr;
    plan.stripCount = 0;
    const auto strip = [&](bool differs, MIntRect s) {
        if (!differs) return;
        MPPClipRect(&s, &r);
        if (s.left < s.right && s.top < s.bottom) plan.strips[plan.stripCount++] = s;
    };
    strip(core.top != r.top, {r.left, r.top, r.right, core.top});
    strip(core.bottom != r.bottom, {r.left, core.bottom, r.right, r.bottom});
    strip(core.left != r.left, {r.left, core.top, core.left, core.bottom});
    strip(core.right != r.right, {core.right, core.top, r.right, core.bottom});
    return plan;
}

MPP_RESULT MPPCreate(const MPP_IMAGE_DESC* dstDesc, const MPP_IMAGE_DESC* srcDesc,
                     const MPP_PARAM* param, MPP_HANDLE* handle) {
    if (!handle) return MERR_INVALID_PARAM;
    *handle = nullptr;
    if (!dstDesc || !srcDesc || !param) return MERR_INVALID_PARAM;
    MppPostProcessor* h = static_cast<MppPostProcessor*>(MMemAlloc(nullptr, int32_t(sizeof(MppPostProcessor))));
    if (!h) return MERR_NO_MEMORY;
    MMemSet(h, 0, int32_t(sizeof *h));
    h->mode = uint32_t(param->mode);

    MPP_IMAGE_DESC dst = *dstDesc;
    MPP_IMAGE_DESC src = *srcDesc;
    dst.colorId = EffectiveColorId(dst.colorId);
    src.colorId = EffectiveColorId(src.colorId);
    MPP_PARAM p = *param;
    if ((dst.colorId >> 24) != 0x15) p.dither = 0;  // dithering serves 16-bit RGB only

    MPP_RESULT r;
    if (param->mode == MPP_MODE_SPLIT) {
        p.mode = 1;
        r = MPPCreatePass(&dst, &src, &p, &h->pass1);
        if (r == MOK) {
            p.mode = 2;
            r = MPPCreatePass(&dst, &src, &p, &h->pass2);
        }
        if (r == MOK) {
            p.mode = 3;
            r = MPPCreatePass(&dst, &src, &p, &h->pass3);
        }
    } else {
        r = MPPCreatePass(&dst, &src, &p, &h->pass1);
    }
    if (r != MOK) {
        MPPDestroy(h);
        return r;
    }
    *handle = h;
    return MOK;
}

MPP_RESULT MPPDestroy(MPP_HANDLE h) {
    if (!h) return MOK;
    MPPFreePass(h->pass1);
    MPPFreePass(h->pass2);
    MPPFreePass(h->pass3);
    MMemFree(nullptr, h);
    return MOK;
}

MPP_RESULT MPProcess(MPP_HANDLE h, const MPP_PLANES dstPlanes, const MIntRect* rect,
                     const MPP_PITCHES dstPitches, const MPP_PLANES srcPlanes,
                     const MPP_PITCHES srcPitches) {
    if (!h || !h->pass1 || !dstPlanes || !dstPitches || !srcPlanes || !srcPitches) return MERR_INVALID_PARAM;
    if (!PlanesPresent(h->pass1->dstDesc, dstPlanes) || !PlanesPresent(h->pass1->srcDesc, srcPlanes))
        return MERR_INVALID_PARAM;
    if (h->mode == MPP_MODE_SPLIT) return RunSplit(h, dstPlanes, rect, dstPitches, srcPlanes, srcPitches);
    return MPPRunPass(h->pass1, dstPlanes, rect, dstPitches, srcPlanes, srcPitches);
}

MPP_RESULT MPProcessEx(MPP_HANDLE h, const MPP_PLANES dstPlanesAtPoint, const MIntPoint* point,
                       const MIntRect* rect, const MPP_PITCHES dstPitches, const MPP_PLANES srcPlanes,
                       const MPP_PITCHES srcPitches) {
    if (!h || !h->pass1 || !dstPlanesAtPoint || !point || !dstPitches) return MERR_INVALID_PARAM;
    if (point->x < 0 || point->y < 0) return MERR_INVALID_PARAM;
    const MPP_PASS* p = h->pass1;
    uint8_t* planes[3] = {dstPlanesAtPoint[0], dstPlanesAtPoint[1], dstPlanesAtPoint[2]};
    const int n = p->dstDesc.planeCount == 3 ? 3 : 1;
    for (int i = 0; i < n; ++i) {
        if (!planes[i]) return MERR_INVALID_PARAM;
        // The strides before mirroring: the point's pixel lies to the right of
        // pixel (0, 0) whatever the orientation.
        const int64_t back = int64_t(point->y / p->dstVdivOrig[i]) * dstPitches[i] +
                             int64_t(point->x / p->dstHdivOrig[i]) * p->dstStrideOrig[i];
        planes[i] = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(planes[i]) - uintptr_t(back));
    }
    return MPProcess(h, planes, rect, dstPitches, srcPlanes, srcPitches);
}

namespace {

void DestinationToSource(const MPP_PASS* p, const MIntRect& in, MIntRect* out) {
    MIntRect r = {in.left - p->dstOrgX, in.top - p->dstOrgY, in.right - p->dstOrgX, in.bottom - p->dstOrgY};
    const uint32_t o = p->orientation;
    if (o & MPP_ORIENT_FLIP) {
        const int32_t t = p->dstHeight - r.bottom;
        r.bottom = p->dstHeight - r.top;
        r.top = t;
    }
    if (o & MPP_ORIENT_MIRROR) {
        const int32_t l = p->dstWidth - r.right;
        r.right = p->dstWidth - r.left;
        r.left = l;
    }
    if (o & MPP_ORIENT_SWAPXY) MSwapRect(&r);
    const bool bilinear = (p->interpolation & 2) != 0;
    const int64_t ox = bilinear ? int64_t(int32_t(uint32_t(p->xStep) >> 1) - 32768) : 0;
    const int64_t oy = bilinear ? int64_t(int32_t(uint32_t(p->yStep) >> 1) - 32768) : 0;
    const int64_t m = bilinear ? 3 : 1;
    int64_t left = (int64_t(r.left) * p->xStep + ox) >> 16;
    int64_t top = (int64_t(r.top) * p->yStep + oy) >> 16;
    int64_t right = ((int64_t(r.right) - 1) * p->xStep + ox) >> 16;
    int64_t bottom = ((int64_t(r.bottom) - 1) * p->yStep + oy) >> 16;
    right += m;
    bottom += m;
    left += p->srcOrgX;
    top += p->srcOrgY;
    right += p->srcOrgX;
    bottom += p->srcOrgY;
    const MIntRect& c = p->srcClip;
    if (left < 0) left = 0;
    if (left < c.left) left = c.left;
    if (top < 0) top = 0;
    if (top < c.top) top = c.top;
    if (right < 0) right = 0;
    if (right > c.right) right = c.right;
    if (bottom < 0) bottom = 0;
    if (bottom > c.bottom) bottom = c.bottom;
    *out = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
}

void SourceToDestination(const MPP_PASS* p, const MIntRect& in, MIntRect* out) {
    MIntRect r = {in.left - p->srcOrgX, in.top - p->srcOrgY, in.right - p->srcOrgX, in.bottom - p->srcOrgY};
    uint32_t o = p->orientation;
    if (o == 5) o = 3;
    else if (o == 3) o = 5;
    int32_t srcW = p->srcWidth, srcH = p->srcHeight;
    uint32_t xs = uint32_t(p->xStep), ys = uint32_t(p->yStep);
    if (o & MPP_ORIENT_FLIP) {
        const int32_t t = srcH - r.bottom;
        r.bottom = srcH - r.top;
        r.top = t;
    }
    if (o & MPP_ORIENT_MIRROR) {
        const int32_t l = srcW - r.right;
        r.right = srcW - r.left;
        r.left = l;
    }
    if (o & MPP_ORIENT_SWAPXY) {
        MSwapRect(&r);
        const uint32_t ts = xs;
        xs = ys;
        ys = ts;
        const int32_t t = srcW;
        srcW = srcH;
        srcH = t;
    }
    const bool bilinear = (p->interpolation & 2) != 0;
    const int64_t cx = bilinear ? 32768 - int64_t(xs >> 1) : 0;
    const int64_t cy = bilinear ? 32768 - int64_t(ys >> 1) : 0;
    const auto scaled = [](int64_t v, int64_t c, uint32_t step) {
        const int64_t n = v * 65536 + c;
        return uint32_t(uint64_t(n < 0 ? 0 : n) / step);
    };
    uint32_t top = scaled(r.top, cy, ys);
    uint32_t left = scaled(r.left, cx, xs);
    uint32_t bottom = scaled(r.bottom == srcH ? srcH : int64_t(r.bottom) - 1, cy, ys) + 1;
    uint32_t right = scaled(r.right == srcW ? srcW : int64_t(r.right) - 1, cx, xs) + 1;
    if (right > uint32_t(p->dstWidth)) right = uint32_t(p->dstWidth);
    if (bottom > uint32_t(p->dstHeight)) bottom = uint32_t(p->dstHeight);
    *out = {int32_t(left) + p->dstOrgX, int32_t(top) + p->dstOrgY, int32_t(right) + p->dstOrgX,
            int32_t(bottom) + p->dstOrgY};
}

}  // namespace

MPP_RESULT MPPAlign(MPP_HANDLE h, MIntRect* dstRect, MIntRect* srcRect) {
    if (!h || !h->pass1 || !dstRect || !srcRect) return MERR_INVALID_PARAM;
    const bool dstZero = IsZero(*dstRect);
    const bool srcZero = IsZero(*srcRect);
    if (!dstZero && !srcZero) return MERR_INVALID_PARAM;
    if (srcZero) {
        const MIntRect in = *dstRect;
        DestinationToSource(h->pass1, in, srcRect);
    } else {
        const MIntRect in = *srcRect;
        SourceToDestination(h->pass1, in, dstRect);
    }
    return MOK;
}

MPP_RESULT PostProcessGetVersionInfo(int32_t* major, int32_t* minor, int32_t* build, char* text,
                                     int32_t len) {
    if (!major || !minor || !build) return MERR_INVALID_PARAM;
    *major = 1;
    *minor = 0;
    *build = 8;
    static const char kVersion[] = "SVN:01893";
    if (text && len > 8) {
        MMemCpy(text, kVersion, 9);
        if (len >= 10) text[9] = '\0';
    }
    return MOK;
}
