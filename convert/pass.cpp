// Pass creation: everything a conversion needs that does not change from call
// to call (formats, steps, origins, clip, orientation, block mode, conversion
// class, lookup block, interpolation-safe zone).
#include "convert/pass.h"
#include "convert/colour_tables.h"
#include "convert/format.h"
#include "platform/internal.h"

namespace lupex::convert {
namespace {

// Geometry is held in 16.16 int32 positions, so every coordinate and extent a
// pass may sample stays below 2^15.
constexpr int32_t kMaxCoordinate = MPP_MAX_COORDINATE;
constexpr int32_t kUnitStep = 0x10000;  // 1:1 in 16.16
// Aspect fit: shrink the destination area, crop the source.
constexpr uint32_t kFitDestination = 1, kFitSource = 2;

bool ValidSize(int32_t v) {
    return v >= 1 && v <= kMaxCoordinate;
}

// An origin and an extent that end inside the coordinate range.
bool ValidSpan(int32_t origin, int32_t extent) {
    int32_t end;
    return origin >= 0 && platform::CheckedAddSize(origin, extent, &end) && end <= kMaxCoordinate;
}

bool ClipIsZero(const MIntRect& r) {
    return !r.left && !r.top && !r.right && !r.bottom;
}

bool ValidGeometry(const MPP_IMAGE_DESC* dst, const MPP_IMAGE_DESC* src, const MPP_PARAM* p) {
    if (!ValidSize(dst->width) || !ValidSize(dst->height) || !ValidSize(src->width) ||
        !ValidSize(src->height))
        return false;
    if (!ValidSpan(p->srcOrgX, src->width) || !ValidSpan(p->srcOrgY, src->height) ||
        !ValidSpan(p->dstOrgX, dst->width) || !ValidSpan(p->dstOrgY, dst->height))
        return false;
    const MIntRect& c = p->srcClip;
    return ClipIsZero(c) || (c.left >= 0 && c.top >= 0 && c.left < c.right && c.top < c.bottom &&
                             c.right <= kMaxCoordinate && c.bottom <= kMaxCoordinate);
}

int32_t Clamp128(int32_t v) {
    return v < -128 ? -128 : (v > 128 ? 128 : v);
}

// trunc(a / b x 65536) in double precision from the sizes.
uint32_t Ratio16(int32_t a, int32_t b) {
    return uint32_t(double(uint32_t(a)) / double(uint32_t(b)) * 65536.0);
}

bool IsRgbCode(MPP_FORMAT_CODE c) {
    return c == MPP_FMT_RGB;
}

// An indexed side: code 256 from the indexed family of colour ids.
bool IsIndexed(const MPP_PIXEL_INFO& info, uint32_t colorId) {
    return info.formatCode == MPP_FMT_RGB && ColorIdFamily(colorId) == kFamilyIndexed;
}

MPP_COLOR_SPACE NormalisedColorSpace(MPP_COLOR_SPACE cs) {
    return (cs == MPP_CS_601_FULL || cs == MPP_CS_709_VIDEO || cs == MPP_CS_709_FULL)
               ? cs
               : MPP_CS_601_VIDEO;
}

// Rules that lower the requested block mode to what the kernels of the pair
// can serve.
void ChooseBlockMode(MPP_CONVERT_CONTEXT* ctx, uint32_t orientation) {
    const MPP_FORMAT_CODE s = ctx->srcDesc.formatCode;
    const MPP_FORMAT_CODE d = ctx->dstDesc.formatCode;
    const bool bilinear = ctx->bilinear != 0;
    const bool packedSide = ctx->srcDesc.packed || ctx->dstDesc.packed;
    int32_t mode = ctx->blockMode;
    if (mode < MPP_BLOCK_2X2 || mode > MPP_BLOCK_4X4_BILINEAR_I420) mode = MPP_BLOCK_1X1;
    if (s == MPP_FMT_PLANAR_SWAPPED || s == MPP_FMT_PLANAR || d == MPP_FMT_PLANAR_SWAPPED ||
        d == MPP_FMT_PLANAR || (s == MPP_FMT_RGB && ctx->srcInfo.palette))
        mode = MPP_BLOCK_1X1;
    if (mode == MPP_BLOCK_4X4_BILINEAR_I420) {
        if (bilinear && s == MPP_FMT_I420 && d == MPP_FMT_I420 &&
            (orientation == MPP_ORIENT_NONE || orientation == MPP_ROTATE_90 ||
             orientation == MPP_ROTATE_270)) {
            ctx->bilinearI420 = 1;
        } else {
            mode = MPP_BLOCK_4X4;
        }
    }
    if (mode == MPP_BLOCK_4X4) {
        if (bilinear && s == MPP_FMT_NV21 && d == MPP_FMT_NV21) {
            // stays 4x4
        } else {
            if ((bilinear || packedSide) && !ctx->oneToOne) mode = MPP_BLOCK_2X2;
            if (!bilinear && s == MPP_FMT_NV21 && d != MPP_FMT_I420 && d != MPP_FMT_NV12)
                mode = MPP_BLOCK_2X2;
            if (!bilinear && s == MPP_FMT_NV12 && d != MPP_FMT_I420 && d != MPP_FMT_NV21)
                mode = MPP_BLOCK_2X2;
        }
        if (d == MPP_FMT_YUYV && s == MPP_FMT_I420 && !ctx->oneToOne &&
            orientation == MPP_ROTATE_90)
            mode = MPP_BLOCK_4X4;
    }
    ctx->blockMode = mode;
}

// Working geometry of a pass while it is fitted.
struct PassGeometry {
    int32_t dstOrg[2];  // destination coordinates: x, y
    int32_t dstSize[2];
    int32_t srcOrg[2];
    int32_t srcSize[2];
};

uint32_t AlignDown(uint32_t v, uint32_t n) {
    return n > 1 ? v / n * n : v;
}
uint32_t AlignUp(uint32_t v, uint32_t n) {
    return (n > 1 && v % n) ? (v / n + 1) * n : v;
}

// Aspect fit: bit 0 shrinks and centres the destination area to the source's
// aspect ratio, bit 1 centre-crops the source to the destination's. With both
// bits the destination is fitted and nothing is left to crop. Returns false when
// the fit leaves an empty area.
bool ApplyAspectFit(MPP_CONVERT_CONTEXT* ctx, PassGeometry* g, uint32_t fit, int32_t swapXY) {
    if (!(fit & (kFitDestination | kFitSource)) || ctx->xStep == ctx->yStep) return true;
    const uint32_t n =
        ctx->blockMode == MPP_BLOCK_2X2 ? 2 : (ctx->blockMode == MPP_BLOCK_4X4 ? 4 : 1);
    // A: the destination axis along the source's y, B: along its x.
    const int ia = swapXY ? 0 : 1;
    const int ib = swapXY ? 1 : 0;
    const uint32_t dA = uint32_t(g->dstSize[ia]);
    const uint32_t dB = uint32_t(g->dstSize[ib]);
    const uint32_t sW = uint32_t(g->srcSize[0]);
    const uint32_t sH = uint32_t(g->srcSize[1]);
    if (fit & kFitDestination) {
        const bool alongA = uint32_t(ctx->xStep) > uint32_t(ctx->yStep);
        const int axis = alongA ? ia : ib;
        uint32_t m = alongA ? (sH * dA / dA) * dB / sW : (sW * dB / dB) * dA / sH;
        m = AlignDown(m, n);
        const uint32_t current = uint32_t(g->dstSize[axis]);
        int32_t e = int32_t(current + 1 - m) >> 1;
        if (e > 0) e = int32_t(AlignUp(uint32_t(e), n));
        g->dstOrg[axis] += e;
        g->dstSize[axis] -= 2 * e;
        if (alongA) {
            ctx->yStep = ctx->xStep;
            ctx->yInverse = ctx->xInverse;
        } else {
            ctx->xStep = ctx->yStep;
            ctx->xInverse = ctx->yInverse;
        }
    } else {
        const bool cropHeight = uint32_t(ctx->xStep) < uint32_t(ctx->yStep);
        const int axis = cropHeight ? 1 : 0;
        uint32_t l = cropHeight ? sW * dA / dB : sH * dB / dA;
        l = AlignDown(l, n);
        const uint32_t current = uint32_t(g->srcSize[axis]);
        int32_t f = int32_t(current + 1 - l) >> 1;
        if (f > 0) f = int32_t(AlignDown(uint32_t(f), n));
        g->srcOrg[axis] += f;
        g->srcSize[axis] -= 2 * f;
        if (cropHeight) {
            ctx->yStep = ctx->xStep;
            ctx->yInverse = ctx->xInverse;
        } else {
            ctx->xStep = ctx->yStep;
            ctx->xInverse = ctx->yInverse;
        }
    }
    for (int i = 0; i < 2; ++i)
        if (g->dstSize[i] < 1 || g->srcSize[i] < 1 || g->dstOrg[i] < 0 || g->srcOrg[i] < 0)
            return false;
    return true;
}

// The first and the end of the interpolation-safe zone along one kernel axis.
void SafeZone(int32_t step, int32_t clipLo, int32_t clipHi, int32_t srcOrg, int32_t dstOrg,
              int32_t* first, int32_t* end) {
    // 64-bit: a clip of 32768 or more pixels overflows 16.16 in 32 bits, and
    // a fine step can put the zone's end past the int32 range (clamped there).
    const int64_t half = int64_t(uint32_t(step) >> 1);
    const auto at = [&](int64_t offset, int64_t bias) {
        return platform::SaturateToInt32((half + 0x8000 + offset * 65536) / step + dstOrg + bias);
    };
    *first = at(int64_t(clipLo) - srcOrg, 0);
    *end = at(int64_t(clipHi) - 1 - srcOrg, 1);
}

// Every source position a kernel may sample without clamping (nearest from the
// area's first to its last pixel, or the bilinear row and column next to it)
// lies inside the source area or the clip; refuse a pass where it would not.
bool SamplingStaysInside(const MPP_CONVERT_CONTEXT* ctx, const PassGeometry& g) {
    const int32_t kw = ctx->swapXY ? g.dstSize[1] : g.dstSize[0];
    const int32_t kh = ctx->swapXY ? g.dstSize[0] : g.dstSize[1];
    const int64_t lastX = (int64_t(kw - 1) * ctx->xStep + int64_t(g.srcOrg[0]) * 65536) >> 16;
    const int64_t lastY = (int64_t(kh - 1) * ctx->yStep + int64_t(g.srcOrg[1]) * 65536) >> 16;
    const int64_t limitX = g.srcOrg[0] + g.srcSize[0] > ctx->srcClip.right
                               ? g.srcOrg[0] + g.srcSize[0]
                               : ctx->srcClip.right;
    const int64_t limitY = g.srcOrg[1] + g.srcSize[1] > ctx->srcClip.bottom
                               ? g.srcOrg[1] + g.srcSize[1]
                               : ctx->srcClip.bottom;
    return lastX < limitX && lastY < limitY;
}

// The pass and its context, both zero-filled, or nullptr.
MPP_PASS* AllocatePass() {
    MPP_PASS* pass = static_cast<MPP_PASS*>(MMemAlloc(nullptr, int32_t(sizeof(MPP_PASS))));
    MPP_CONVERT_CONTEXT* ctx =
        static_cast<MPP_CONVERT_CONTEXT*>(MMemAlloc(nullptr, int32_t(sizeof(MPP_CONVERT_CONTEXT))));
    if (!pass || !ctx) {
        MMemFree(nullptr, pass);
        MMemFree(nullptr, ctx);
        return nullptr;
    }
    MMemSet(pass, 0, int32_t(sizeof *pass));
    MMemSet(ctx, 0, int32_t(sizeof *ctx));
    pass->context = ctx;
    return pass;
}

// The context's copy of the parameters, its dither and its alpha (at most 255).
void CopyParameters(MPP_CONVERT_CONTEXT* ctx, const MPP_PARAM& p) {
    ctx->param = p;
    ctx->dither = p.dither;
    ctx->alpha = uint8_t(p.alpha > 255u ? 255u : p.alpha);
}

// Both colour ids decoded; an indexed side needs its palette, and no writer
// produces indexed pixels.
MPP_RESULT DecodeSides(MPP_CONVERT_CONTEXT* ctx, const MPP_IMAGE_DESC& dst,
                       const MPP_IMAGE_DESC& src, bool* srcIndexed) {
    MPP_RESULT r = MPPParsePixelFormat(&ctx->dstInfo, &dst);
    if (r == MOK) r = MPPParsePixelFormat(&ctx->srcInfo, &src);
    if (r != MOK) return r;
    *srcIndexed = IsIndexed(ctx->srcInfo, src.colorId);
    if (IsIndexed(ctx->dstInfo, dst.colorId)) return MERR_UNSUPPORTED;
    if (*srcIndexed && !src.palette) return MERR_INVALID_PARAM;
    return MOK;
}

void SetOrientation(MPP_CONVERT_CONTEXT* ctx, uint32_t orientation) {
    ctx->swapXY = (orientation & MPP_ORIENT_SWAPXY) ? 1 : 0;
    ctx->mirror = (orientation & MPP_ORIENT_MIRROR) ? 1 : 0;
    ctx->flip = (orientation & MPP_ORIENT_FLIP) ? 1 : 0;
}

// 16.16 steps along the kernel's axes (the destination's exchanged under
// transposition) and their inverses.
void ComputeSteps(MPP_CONVERT_CONTEXT* ctx, const MPP_IMAGE_DESC& dst, const MPP_IMAGE_DESC& src) {
    const int32_t kdw = ctx->swapXY ? dst.height : dst.width;
    const int32_t kdh = ctx->swapXY ? dst.width : dst.height;
    ctx->xStep = int32_t(Ratio16(src.width, kdw));
    ctx->yStep = int32_t(Ratio16(src.height, kdh));
    ctx->xInverse = Ratio16(kdw, src.width);
    ctx->yInverse = Ratio16(kdh, src.height);
}

void ClampAdjustments(MPP_CONVERT_CONTEXT* ctx, const MPP_PARAM& p) {
    ctx->param.brightness = Clamp128(p.brightness);
    ctx->param.contrast = Clamp128(p.contrast);
    ctx->param.saturation = Clamp128(p.saturation);
}

// Bilinear only where the steps resize; chroma planes only of an RGB source.
void ChooseInterpolation(MPP_CONVERT_CONTEXT* ctx, int32_t interpolation) {
    const bool unitSteps = ctx->xStep == kUnitStep && ctx->yStep == kUnitStep;
    ctx->bilinear = (interpolation == MPP_INTERP_BILINEAR && !unitSteps) ? 1 : 0;
    if (IsRgbCode(ctx->srcInfo.formatCode)) ctx->bilinearUV[0] = ctx->bilinearUV[1] = ctx->bilinear;
    ctx->oneToOne = unitSteps ? 1 : 0;
}

// Format descriptors and plane layouts of both sides, the RGB channels from
// their masks; false for a code without a layout.
bool InitFormats(MPP_CONVERT_CONTEXT* ctx, bool srcIndexed) {
    MPPInitFormatDesc(&ctx->srcInfo, &ctx->srcDesc);
    MPPInitFormatDesc(&ctx->dstInfo, &ctx->dstDesc);
    const auto channels = [](const MPP_PIXEL_INFO& info, MPP_PLANE_LAYOUT* l) {
        // mask[] holds B, G, R; the layout keeps R, G, B.
        const uint32_t m[3] = {info.mask[2], info.mask[1], info.mask[0]};
        for (int i = 0; i < 3; ++i) {
            l->chanBits[i] = MGetMaskSize(m[i]);
            l->chanPos[i] = MGetMaskPos(m[i]);
        }
    };
    if (IsRgbCode(ctx->srcInfo.formatCode) && !srcIndexed) channels(ctx->srcInfo, &ctx->srcLayout);
    if (IsRgbCode(ctx->dstInfo.formatCode)) channels(ctx->dstInfo, &ctx->dstLayout);
    return MPPInitPlaneLayout(&ctx->srcInfo, &ctx->srcDesc, &ctx->srcLayout) == MOK &&
           MPPInitPlaneLayout(&ctx->dstInfo, &ctx->dstDesc, &ctx->dstLayout) == MOK;
}

// The geometry as given, and the source clip: the parameters' when any field
// is set, else the source area.
PassGeometry InitialGeometry(MPP_CONVERT_CONTEXT* ctx, const MPP_IMAGE_DESC& dst,
                             const MPP_IMAGE_DESC& src, const MPP_PARAM& p) {
    const PassGeometry g = {{p.dstOrgX, p.dstOrgY},
                            {dst.width, dst.height},
                            {p.srcOrgX, p.srcOrgY},
                            {src.width, src.height}};
    ctx->srcClip = ClipIsZero(p.srcClip) ? MIntRect{p.srcOrgX, p.srcOrgY, p.srcOrgX + src.width,
                                                    p.srcOrgY + src.height}
                                         : p.srcClip;
    return g;
}

// The destination's strides and divisors as they are before mirroring and
// transposition change them.
void KeepDestinationCopies(MPP_CONVERT_CONTEXT* ctx) {
    for (int i = 0; i < 3; ++i) {
        ctx->dstStrideOrig[i] = ctx->dstDesc.pixelStride[i];
        ctx->dstHdivOrig[i] = ctx->dstLayout.hdiv[i];
        ctx->dstVdivOrig[i] = ctx->dstLayout.vdiv[i];
    }
}

// The conversion class, the colour spaces the tables know, and whether a
// YUV-to-YUV pass maps its levels; 3 for 16-bit RGB channels the YUV-to-RGB
// clamp tables do not hold (5 and 6 bits only).
MPP_RESULT ChooseClass(MPP_CONVERT_CONTEXT* ctx) {
    const bool srcRgb = IsRgbCode(ctx->srcInfo.formatCode);
    const bool dstRgb = IsRgbCode(ctx->dstInfo.formatCode);
    ctx->convClass = srcRgb ? (dstRgb ? MPP_CLASS_RGB_TO_RGB : MPP_CLASS_RGB_TO_YUV)
                            : (dstRgb ? MPP_CLASS_YUV_TO_RGB : MPP_CLASS_YUV_TO_YUV);
    if (ctx->convClass == MPP_CLASS_YUV_TO_RGB && ctx->dstInfo.depth == 16) {
        for (int i = 0; i < 3; ++i)
            if (ctx->dstLayout.chanBits[i] != 5 && ctx->dstLayout.chanBits[i] != 6)
                return MERR_UNSUPPORTED;
    }
    if (!srcRgb) ctx->srcInfo.colorSpace = NormalisedColorSpace(ctx->srcInfo.colorSpace);
    if (!dstRgb) ctx->dstInfo.colorSpace = NormalisedColorSpace(ctx->dstInfo.colorSpace);
    const bool rangesDiffer =
        (ctx->srcInfo.colorSpace & kRangeBits) != (ctx->dstInfo.colorSpace & kRangeBits);
    ctx->adjustTable =
        (ctx->convClass == MPP_CLASS_YUV_TO_YUV &&
         (ctx->param.brightness || ctx->param.contrast || ctx->param.saturation || rangesDiffer))
            ? 1
            : 0;
    return MOK;
}

// After the fit: a 1:1 pass is one-to-one and has no bilinear I420 variant; a
// level-mapped 1:1 pass serves 2x2 blocks at most.
void ApplyFinalFixes(MPP_CONVERT_CONTEXT* ctx) {
    const bool unitSteps = ctx->xStep == kUnitStep && ctx->yStep == kUnitStep;
    if (unitSteps) {
        ctx->oneToOne = 1;
        ctx->bilinearI420 = 0;
        if (ctx->blockMode == MPP_BLOCK_4X4_BILINEAR_I420) ctx->blockMode = MPP_BLOCK_4X4;
    }
    if (ctx->adjustTable && unitSteps && ctx->blockMode == MPP_BLOCK_4X4)
        ctx->blockMode = MPP_BLOCK_2X2;
}

// Mirroring negates the destination's strides; transposition exchanges its
// divisors and puts the destination origin into kernel coordinates.
void OrientDestination(MPP_CONVERT_CONTEXT* ctx, const PassGeometry& g) {
    if (ctx->mirror)
        for (int i = 0; i < 3; ++i) ctx->dstDesc.pixelStride[i] = -ctx->dstDesc.pixelStride[i];
    ctx->dstOrgX = g.dstOrg[0];
    ctx->dstOrgY = g.dstOrg[1];
    if (ctx->swapXY) {
        for (int i = 0; i < 3; ++i) {
            const int32_t t = ctx->dstLayout.hdiv[i];
            ctx->dstLayout.hdiv[i] = ctx->dstLayout.vdiv[i];
            ctx->dstLayout.vdiv[i] = t;
        }
        ctx->dstOrgX = g.dstOrg[1];
        ctx->dstOrgY = g.dstOrg[0];
    }
}

// The fitted origins and sizes in the context and its parameters.
void StoreFittedGeometry(MPP_CONVERT_CONTEXT* ctx, const PassGeometry& g) {
    ctx->srcOrgX = g.srcOrg[0];
    ctx->srcOrgY = g.srcOrg[1];
    ctx->param.srcOrgX = g.srcOrg[0];
    ctx->param.srcOrgY = g.srcOrg[1];
    ctx->param.dstOrgX = g.dstOrg[0];
    ctx->param.dstOrgY = g.dstOrg[1];
    ctx->dstInfo.width = g.dstSize[0];
    ctx->dstInfo.height = g.dstSize[1];
    ctx->srcInfo.width = g.srcSize[0];
    ctx->srcInfo.height = g.srcSize[1];
}

void SetSafeZones(MPP_CONVERT_CONTEXT* ctx) {
    SafeZone(ctx->xStep, ctx->srcClip.left, ctx->srcClip.right, ctx->srcOrgX, ctx->dstOrgX,
             &ctx->safeLeft, &ctx->safeRight);
    SafeZone(ctx->yStep, ctx->srcClip.top, ctx->srcClip.bottom, ctx->srcOrgY, ctx->dstOrgY,
             &ctx->safeTop, &ctx->safeBottom);
}

// The pass's own copies of the context's fields and the fitted geometry.
void FillPass(MPP_PASS* pass, const MPP_CONVERT_CONTEXT& ctx, const PassGeometry& g,
              const MPP_PARAM& p) {
    pass->bilinearI420 = ctx.bilinearI420;
    pass->srcOrgX = g.srcOrg[0];
    pass->srcOrgY = g.srcOrg[1];
    pass->dstOrgX = g.dstOrg[0];
    pass->dstOrgY = g.dstOrg[1];
    pass->passType = p.passType;
    pass->srcWidth = g.srcSize[0];
    pass->srcHeight = g.srcSize[1];
    pass->dstWidth = g.dstSize[0];
    pass->dstHeight = g.dstSize[1];
    pass->orientation = p.orientation;
    pass->interpolation = p.interpolation;
    pass->srcDesc = ctx.srcDesc;
    pass->dstDesc = ctx.dstDesc;
    for (int i = 0; i < 3; ++i) {
        pass->dstStrideOrig[i] = ctx.dstStrideOrig[i];
        pass->dstHdivOrig[i] = ctx.dstHdivOrig[i];
        pass->dstVdivOrig[i] = ctx.dstVdivOrig[i];
    }
    pass->swapXY = ctx.swapXY;
    pass->mirror = ctx.mirror;
    pass->flip = ctx.flip;
    pass->xStep = ctx.xStep;
    pass->yStep = ctx.yStep;
    pass->xInverse = ctx.xInverse;
    pass->yInverse = ctx.yInverse;
    pass->kernelDstOrgX = ctx.dstOrgX;
    pass->kernelDstOrgY = ctx.dstOrgY;
    pass->srcClip = ctx.srcClip;
    pass->safeLeft = ctx.safeLeft;
    pass->safeTop = ctx.safeTop;
    pass->safeRight = ctx.safeRight;
    pass->safeBottom = ctx.safeBottom;
    pass->dither = ctx.dither;
    pass->alpha = ctx.alpha;
}

// Everything a pass needs, in the order each step needs the one before.
MPP_RESULT BuildPass(MPP_PASS* pass, const MPP_IMAGE_DESC& dst, const MPP_IMAGE_DESC& src,
                     const MPP_PARAM& p) {
    MPP_CONVERT_CONTEXT* ctx = pass->context;
    CopyParameters(ctx, p);
    bool srcIndexed = false;
    MPP_RESULT r = DecodeSides(ctx, dst, src, &srcIndexed);
    if (r != MOK) return r;
    SetOrientation(ctx, p.orientation);
    ctx->blockMode = p.mode;
    ComputeSteps(ctx, dst, src);
    ClampAdjustments(ctx, p);
    ChooseInterpolation(ctx, p.interpolation);
    if (!InitFormats(ctx, srcIndexed)) return MERR_UNSUPPORTED;
    PassGeometry g = InitialGeometry(ctx, dst, src, p);
    KeepDestinationCopies(ctx);
    r = ChooseClass(ctx);
    if (r != MOK) return r;
    ChooseBlockMode(ctx, p.orientation);
    if (!ApplyAspectFit(ctx, &g, p.aspectFit, ctx->swapXY)) return MERR_INVALID_PARAM;
    r = BuildLookupBlock(ctx);
    if (r != MOK) return r;
    ApplyFinalFixes(ctx);
    OrientDestination(ctx, g);
    StoreFittedGeometry(ctx, g);
    if (ctx->xStep <= 0 || ctx->yStep <= 0) return MERR_INVALID_PARAM;
    if (!SamplingStaysInside(ctx, g)) return MERR_INVALID_PARAM;
    SetSafeZones(ctx);
    FillPass(pass, *ctx, g, p);
    return MOK;
}

}  // namespace
}  // namespace lupex::convert

MPP_RESULT MPPCreatePass(const MPP_IMAGE_DESC* dstDesc, const MPP_IMAGE_DESC* srcDesc,
                         const MPP_PARAM* param, MPP_PASS** out) {
    using namespace lupex::convert;
    if (!dstDesc || !srcDesc || !param || !out) return MERR_INVALID_PARAM;
    if (!ValidGeometry(dstDesc, srcDesc, param)) return MERR_INVALID_PARAM;
    MPP_PASS* pass = AllocatePass();
    if (!pass) return MERR_NO_MEMORY;
    const MPP_RESULT r = BuildPass(pass, *dstDesc, *srcDesc, *param);
    if (r != MOK) {
        MPPFreePass(pass);
        return r;
    }
    *out = pass;
    return MOK;
}

void MPPFreePass(MPP_PASS* pass) {
    if (!pass) return;
    if (pass->context) {
        MMemFree(nullptr, pass->context->lut);
        MMemFree(nullptr, pass->context);
    }
    MMemFree(nullptr, pass);
}
