// The post-processor's public face: creation of one pass or a split handle of
// three, conversion of a rectangle (split into an aligned core and edge strips),
// rectangle mapping between the two sides, and the version.
#include "convert/band.h"
#include "convert/format.h"
#include "convert/process_at.h"
#include "convert/split_fusion.h"
#include "platform/internal.h"
#include "platform/platform.h"

#include <stdint.h>
#include <climits>

namespace lupex::convert {
namespace {

// 32-bit RGB ids with alpha in the top byte convert as their low-colour twins;
// the top byte is then written with the alpha value.
uint32_t EffectiveColorId(uint32_t id) {
    if (id == kRgb32AlphaTopRedLowest) return kRgb32RedLowest;
    if (id == kRgb32AlphaTop) return kRgb32;
    return id;
}

bool IsZero(const MIntRect& r) {
    return !r.left && !r.top && !r.right && !r.bottom;
}

MPP_RESULT RunSplit(const MppPostProcessor* h, uint8_t* const* dstPlanes, const MIntRect* rect,
                    const int32_t* dstPitches, uint8_t* const* srcPlanes,
                    const int32_t* srcPitches) {
    const MPP_PASS* edge = h->pass1;
    const MIntRect r = rect ? *rect : PassArea(edge);
    const SplitPlan plan = PlanSplit(h, r, dstPlanes, dstPitches, srcPlanes, srcPitches);
    RunSplitPlan(h, r, plan, dstPlanes, dstPitches, srcPlanes, srcPitches);
    return MOK;
}

}  // namespace
}  // namespace lupex::convert

using namespace lupex::convert;

SplitPlan lupex::convert::PlanSplit(const MppPostProcessor* h, const MIntRect& r,
                                    uint8_t* const* dstPlanes, const int32_t* dstPitches,
                                    uint8_t* const* srcPlanes, const int32_t* srcPitches) {
    const MPP_PASS* edge = h->pass1;
    const uintptr_t bits = uintptr_t(uint32_t(dstPitches[0])) | uintptr_t(uint32_t(srcPitches[0])) |
                           reinterpret_cast<uintptr_t>(dstPlanes[0]) |
                           reinterpret_cast<uintptr_t>(srcPlanes[0]);
    const MPP_PASS* p3 = h->pass3;
    const bool quad = (bits & 3) == 0 && (!(p3->mirror || p3->flip) ||
                                          (p3->dstWidth % 4 == 0 && p3->dstHeight % 4 == 0));
    SplitPlan plan;
    // The 4-aligned core starts strictly inside the rectangle unless the pass
    // type asks for rounding up only; the 2-aligned one rounds up.
    const int32_t up = !quad ? 1 : edge->passType == kPassTypeCoreRoundsUp ? 3 : 4;
    // Truncating toward zero; by a constant block, without a division.
    const auto down = [quad](int64_t v) { return quad ? v / 4 * 4 : v / 2 * 2; };
    const int64_t right = down(r.right), bottom = down(r.bottom);
    // Rounded up in 64 bits, as an edge near INT32_MAX would wrap; capped by the
    // opposite edge, it fits int32 again.
    const auto roundedUp = [&](int32_t v, int64_t cap) {
        const int64_t e = down(int64_t(v) + up);
        return int32_t(e > cap ? cap : e);
    };
    plan.core = {roundedUp(r.left, right), roundedUp(r.top, bottom), int32_t(right),
                 int32_t(bottom)};
    plan.corePass = quad ? h->pass3 : h->pass2;
    const MIntRect& core = plan.core;
    if (!(core.left < core.right && core.top < core.bottom)) plan.corePass = nullptr;
    plan.stripCount = 0;
    const auto strip = [&](bool differs, const MIntRect& s) {
        if (!differs) return;
        const MIntRect c = Clipped(s, r);
        if (c.left < c.right && c.top < c.bottom) plan.strips[plan.stripCount++] = c;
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
    MppPostProcessor* h =
        static_cast<MppPostProcessor*>(MMemAlloc(nullptr, int32_t(sizeof(MppPostProcessor))));
    if (!h) return MERR_NO_MEMORY;
    MMemSet(h, 0, int32_t(sizeof *h));
    h->mode = uint32_t(param->mode);

    MPP_IMAGE_DESC dst = *dstDesc;
    MPP_IMAGE_DESC src = *srcDesc;
    dst.colorId = EffectiveColorId(dst.colorId);
    src.colorId = EffectiveColorId(src.colorId);
    MPP_PARAM p = *param;
    if ((dst.colorId >> 24) != kRgb16TopByte) p.dither = 0;  // dithering serves 16-bit RGB only

    MPP_RESULT r;
    if (param->mode == MPP_MODE_SPLIT) {
        // The edge pass, the 2-aligned and the 4-aligned core.
        p.mode = MPP_BLOCK_1X1;
        r = MPPCreatePass(&dst, &src, &p, &h->pass1);
        if (r == MOK) {
            p.mode = MPP_BLOCK_2X2;
            r = MPPCreatePass(&dst, &src, &p, &h->pass2);
        }
        if (r == MOK) {
            p.mode = MPP_BLOCK_4X4;
            r = MPPCreatePass(&dst, &src, &p, &h->pass3);
        }
    } else {
        r = MPPCreatePass(&dst, &src, &p, &h->pass1);
    }
    if (r != MOK) {
        MPPDestroy(h);
        return r;
    }
    if (h->mode == MPP_MODE_SPLIT) PrepareSplitRoutes(h);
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
    if (!h || !h->pass1 || !dstPlanes || !dstPitches || !srcPlanes || !srcPitches)
        return MERR_INVALID_PARAM;
    // Checked here as well as in each pass, so that a split handle refuses before
    // its first pass writes.
    if (!PlanesPresent(h->pass1->dstDesc, dstPlanes) ||
        !PlanesPresent(h->pass1->srcDesc, srcPlanes))
        return MERR_INVALID_PARAM;
    if (h->mode == MPP_MODE_SPLIT)
        return RunSplit(h, dstPlanes, rect, dstPitches, srcPlanes, srcPitches);
    return MPPRunPass(h->pass1, dstPlanes, rect, dstPitches, srcPlanes, srcPitches);
}

namespace {

// The planes moved back by each plane's offset of the point, as integers:
// the engine adds positions inside the window back on before it touches a
// byte.
uint8_t* MovedBack(uint8_t* plane, int64_t offset) {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(plane) - uintptr_t(offset));
}

}  // namespace

MPP_RESULT lupex::convert::ProcessAtPoints(MPP_HANDLE h, const MPP_PLANES dstPlanes,
                                           const MIntPoint& dstPoint, const MIntRect* rect,
                                           const MPP_PITCHES dstPitches, const MPP_PLANES srcPlanes,
                                           const MIntPoint& srcPoint,
                                           const MPP_PITCHES srcPitches) {
    if (!h || !h->pass1 || !dstPlanes || !dstPitches || !srcPlanes || !srcPitches)
        return MERR_INVALID_PARAM;
    if (dstPoint.x < 0 || dstPoint.y < 0 || srcPoint.x < 0 || srcPoint.y < 0)
        return MERR_INVALID_PARAM;
    const MPP_PASS* p = h->pass1;
    uint8_t* dst[3] = {dstPlanes[0], dstPlanes[1], dstPlanes[2]};
    uint8_t* src[3] = {srcPlanes[0], srcPlanes[1], srcPlanes[2]};
    const int nd = p->dstDesc.planeCount == 3 ? 3 : 1;
    for (int i = 0; i < nd && (dstPoint.x || dstPoint.y); ++i) {
        if (!dst[i]) return MERR_INVALID_PARAM;
        // The strides before mirroring: the point's pixel lies to the right of
        // pixel (0, 0) whatever the orientation.
        const int64_t back = int64_t(dstPoint.y / p->dstVdivOrig[i]) * dstPitches[i] +
                             int64_t(dstPoint.x / p->dstHdivOrig[i]) * p->dstStrideOrig[i];
        dst[i] = MovedBack(dst[i], back);
    }
    const MPP_PLANE_LAYOUT& sl = p->context->srcLayout;
    const int ns = p->srcDesc.planeCount == 3 ? 3 : 1;
    const int32_t bits = p->srcDesc.bitsPerPixel;
    for (int i = 0; i < ns && (srcPoint.x || srcPoint.y); ++i) {
        if (!src[i]) return MERR_INVALID_PARAM;
        const int64_t column = srcPoint.x / sl.hdiv[i];
        int64_t across = column * p->srcDesc.pixelStride[i];
        if (i == 0 && bits > 0 && bits < 8) {
            if ((column * bits) % 8 != 0) return MERR_INVALID_PARAM;
            across = column * bits / 8;
        }
        src[i] = MovedBack(src[i], int64_t(srcPoint.y / sl.vdiv[i]) * srcPitches[i] + across);
    }
    return MPProcess(h, dst, rect, dstPitches, src, srcPitches);
}

MPP_RESULT MPProcessEx(MPP_HANDLE h, const MPP_PLANES dstPlanesAtPoint, const MIntPoint* point,
                       const MIntRect* rect, const MPP_PITCHES dstPitches,
                       const MPP_PLANES srcPlanes, const MPP_PITCHES srcPitches) {
    if (!h || !h->pass1 || !dstPlanesAtPoint || !point || !dstPitches) return MERR_INVALID_PARAM;
    const int n = h->pass1->dstDesc.planeCount == 3 ? 3 : 1;
    for (int i = 0; i < n; ++i)
        if (!dstPlanesAtPoint[i]) return MERR_INVALID_PARAM;
    return lupex::convert::ProcessAtPoints(h, dstPlanesAtPoint, *point, rect, dstPitches, srcPlanes,
                                           MIntPoint{0, 0}, srcPitches);
}

namespace lupex::convert {
namespace {

// The caller's rectangle in 64 bits from the origin subtraction on: its edges
// may lie anywhere in the int32 range, and shifting or reflecting them must not
// wrap. Scaled by a 16.16 step below 2^31 they stay below 2^63.
struct WideRect {
    int64_t left, top, right, bottom;
};

WideRect MinusOrigin(const MIntRect& r, int32_t x, int32_t y) {
    return {int64_t(r.left) - x, int64_t(r.top) - y, int64_t(r.right) - x, int64_t(r.bottom) - y};
}

// Flip up-down within height, mirror within width, then transpose.
void Reorient(WideRect* r, uint32_t o, int64_t width, int64_t height) {
    if (o & MPP_ORIENT_FLIP) {
        const int64_t t = height - r->bottom;
        r->bottom = height - r->top;
        r->top = t;
    }
    if (o & MPP_ORIENT_MIRROR) {
        const int64_t l = width - r->right;
        r->right = width - r->left;
        r->left = l;
    }
    if (o & MPP_ORIENT_SWAPXY) *r = {r->top, r->left, r->bottom, r->right};
}

// Results of rectangles far outside the images do not fit int32: they saturate,
// staying empty or clamped rather than wrapping into the image.
using platform::SaturateToInt32;

void DestinationToSource(const MPP_PASS* p, const MIntRect& in, MIntRect* out) {
    WideRect r = MinusOrigin(in, p->dstOrgX, p->dstOrgY);
    Reorient(&r, p->orientation, p->dstWidth, p->dstHeight);
    const bool bilinear = (p->interpolation & MPP_INTERP_BILINEAR) != 0;
    const int64_t ox = bilinear ? int64_t(int32_t(uint32_t(p->xStep) >> 1) - 32768) : 0;
    const int64_t oy = bilinear ? int64_t(int32_t(uint32_t(p->yStep) >> 1) - 32768) : 0;
    const int64_t m = bilinear ? 3 : 1;
    int64_t left = (r.left * p->xStep + ox) >> 16;
    int64_t top = (r.top * p->yStep + oy) >> 16;
    int64_t right = ((r.right - 1) * p->xStep + ox) >> 16;
    int64_t bottom = ((r.bottom - 1) * p->yStep + oy) >> 16;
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
    *out = {SaturateToInt32(left), SaturateToInt32(top), SaturateToInt32(right),
            SaturateToInt32(bottom)};
}

void SourceToDestination(const MPP_PASS* p, const MIntRect& in, MIntRect* out) {
    WideRect r = MinusOrigin(in, p->srcOrgX, p->srcOrgY);
    uint32_t o = p->orientation;
    // Quarter turns the other way round.
    if (o == MPP_ROTATE_270)
        o = MPP_ROTATE_90;
    else if (o == MPP_ROTATE_90)
        o = MPP_ROTATE_270;
    int32_t srcW = p->srcWidth, srcH = p->srcHeight;
    uint32_t xs = uint32_t(p->xStep), ys = uint32_t(p->yStep);
    Reorient(&r, o, srcW, srcH);
    if (o & MPP_ORIENT_SWAPXY) {
        const uint32_t ts = xs;
        xs = ys;
        ys = ts;
        const int32_t t = srcW;
        srcW = srcH;
        srcH = t;
    }
    const bool bilinear = (p->interpolation & MPP_INTERP_BILINEAR) != 0;
    const int64_t cx = bilinear ? 32768 - int64_t(xs >> 1) : 0;
    const int64_t cy = bilinear ? 32768 - int64_t(ys >> 1) : 0;
    // Non-negative quotients, kept whole in 64 bits (the edges may lie far
    // outside the source).
    const auto scaled = [](int64_t v, int64_t c, uint32_t step) {
        const int64_t n = v * 65536 + c;
        return int64_t(uint64_t(n < 0 ? 0 : n) / step);
    };
    const int64_t top = scaled(r.top, cy, ys);
    const int64_t left = scaled(r.left, cx, xs);
    int64_t bottom = scaled(r.bottom == srcH ? srcH : r.bottom - 1, cy, ys) + 1;
    int64_t right = scaled(r.right == srcW ? srcW : r.right - 1, cx, xs) + 1;
    if (right > p->dstWidth) right = p->dstWidth;
    if (bottom > p->dstHeight) bottom = p->dstHeight;
    *out = {SaturateToInt32(left + p->dstOrgX), SaturateToInt32(top + p->dstOrgY),
            SaturateToInt32(right + p->dstOrgX), SaturateToInt32(bottom + p->dstOrgY)};
}

}  // namespace
}  // namespace lupex::convert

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
