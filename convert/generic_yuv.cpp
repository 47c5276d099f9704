// The generic converter's row-at-a-time path for planar, semi-planar and grey
// YUV on both sides: the YUV kernel template run with the generic converter's
// own sampling (edge zones on every axis), its orientation by the context's
// strides, the last pixel of each destination chroma sample, and the level maps
// of the adjust table.
#include "convert/generic_yuv.h"

#include "convert/format.h"
#include "convert/generic_rules.h"
#include "convert/pixel_dispatch.h"
#include "convert/pixel_kernels.h"
#include "convert/yuv_kernels.h"

namespace lupex::convert {
namespace {

using namespace yuv;

enum class Side { Planar, SemiPlanar, Grey, Other };

// A kernel's arguments for a band with the context's steps.
KernelArgs BandArgs(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                    uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                    const MPP_CONVERT_CONTEXT* ctx) {
    KernelArgs a{};
    a.band = band;
    a.src = srcPlanes;
    a.dst = dstPlanes;
    a.srcPitch = srcPitches;
    a.dstPitch = dstPitches;
    a.xStep = ctx->xStep;
    a.yStep = ctx->yStep;
    a.ctx = ctx;
    return a;
}

bool Unturned(const MPP_CONVERT_CONTEXT* ctx) {
    return !ctx->swapXY && !ctx->mirror && !ctx->flip;
}

// The source or destination kinds this path serves: chroma divisors of 1 or 2.
Side SideOf(const MPP_FORMAT_DESC& d, const MPP_PLANE_LAYOUT& l) {
    const MPP_FORMAT_CODE c = d.formatCode;
    if (c == MPP_FMT_GREY) return Side::Grey;
    const bool small = l.hdiv[1] >= 1 && l.hdiv[1] <= 2 && l.vdiv[1] >= 1 && l.vdiv[1] <= 2 &&
                       l.hdiv[2] == l.hdiv[1] && l.vdiv[2] == l.vdiv[1];
    if (!small) return Side::Other;
    if (IsPlanarCode(c)) return Side::Planar;
    if (IsSemiPlanar(c)) return Side::SemiPlanar;
    return Side::Other;
}

template <class Sampler, class Src, class Dst>
void Run(const KernelArgs& a) {
    YuvKernel<Sampler, Src, Dst, Orient::FromContext, PickSlotLast>::Run(a);
}

template <class Sampler, class Src>
bool RunFor(Side dst, const KernelArgs& a) {
    switch (dst) {
        case Side::Planar:
            Run<Sampler, Src, DstPlanar>(a);
            return true;
        case Side::SemiPlanar:
            Run<Sampler, Src, DstSemiPlanar>(a);
            return true;
        case Side::Grey:
            Run<Sampler, Src, DstGrey>(a);
            return true;
        default:
            return false;
    }
}

template <class Sampler>
bool RunFor(Side src, Side dst, const KernelArgs& a) {
    switch (src) {
        case Side::Planar:
        case Side::Grey:
            return RunFor<Sampler, SrcPlanar>(dst, a);
        case Side::SemiPlanar:
            return RunFor<Sampler, SrcSemiPlanar>(dst, a);
        default:
            return false;
    }
}

}  // namespace

bool GenericYuvFastPath(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                        uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                        const MPP_CONVERT_CONTEXT* ctx) {
    if (ctx->convClass != MPP_CLASS_YUV_TO_YUV) return false;
    const Side src = SideOf(ctx->srcDesc, ctx->srcLayout);
    const Side dst = SideOf(ctx->dstDesc, ctx->dstLayout);
    if (src == Side::Other || dst == Side::Other) return false;
    KernelArgs a = BandArgs(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx);
    a.y0 = BandY0(band, ctx);
    if (ctx->adjustTable) {
        a.lumaMap = ctx->lut;
        a.chromaMap = ctx->lut + 256;
    }
    // A band sampled at a plain 1:1 offset is what the 1:1 kernels do.
    if (SamplesOneToOne(band, ctx)) return RunFor<OneToOneSampler>(src, dst, a);
    return ctx->bilinear ? RunFor<BilinearSampler>(src, dst, a)
                         : RunFor<ZonedNearestSampler>(src, dst, a);
}

bool GenericRgb32ToYuyvPath(const MIntRect* band, const int32_t* dstPitches,
                            const int32_t* srcPitches, uint8_t* const* dstPlanes,
                            uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    if (ctx->convClass != MPP_CLASS_RGB_TO_YUV || !Unturned(ctx) || !IsRgb32(ctx, true) ||
        !SamplesOneToOne(band, ctx))
        return false;
    return px::Bgr32ToYuyvRows(BandArgs(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx),
                               true);
}

bool GenericYuyvToRgb32Path(const MIntRect* band, const int32_t* dstPitches,
                            const int32_t* srcPitches, uint8_t* const* dstPlanes,
                            uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    if (ctx->convClass != MPP_CLASS_YUV_TO_RGB || ctx->srcDesc.formatCode != MPP_FMT_YUYV ||
        ctx->srcDesc.planar || !Unturned(ctx) || !SamplesOneToOne(band, ctx) ||
        !(IsRgb32(ctx, false) || IsBgr32(ctx, false)))
        return false;
    return px::YuvRgb32Rows<px::OneToOneSampler, px::PickOwn, px::DestinationLayout>(
        BandArgs(band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx));
}

}  // namespace lupex::convert
