// The three dispatchers of 32-bit RGB: YUV_RGB32_C_FAST (planar YUV and grey
// to 32-bit RGB, one 32-bit nearest resize), YUYV_RGB32_FAST (32-bit RGB and
// YUYV at 1:1) and ANY_ANY_C_FAST_RGB32 (32- and 24-bit RGB resizes and
// repacks, semi-planar and 4:4:4 to 32-bit RGB). 32-bit sides are taken only
// in the two layouts whose channels are bytes with the top byte free, which
// the kernels read and write; other layouts go to the generic converter.
// Block members run only on bands whose edges lie on their block.
#include "convert/format.h"
#include "convert/kernel_support.h"
#include "convert/pixel_dispatch.h"
#include "convert/rgb24_dispatch.h"

using namespace lupex::convert;

namespace {

using K = Rgb32KernelId;

// The decision: a kernel with the band's y0 and the context's steps (unit
// steps at 1:1) and the source's chroma shifts for the shapes that take them.
class Choice {
  public:
    // Works out the call data once, before any kernel is picked, so every id a chooser can return
    // shares the same start and steps. An RGB source passes a null layout because it has no chroma
    // shifts to hand over.
    Choice(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, Rgb32Dispatch* out, bool yuvSource)
        : out_(out), call_(PixelCall(band, ctx, yuvSource ? &ctx->srcLayout : nullptr)) {}
    // Stores the id with the prepared call and returns true, so a chooser can end an && chain with
    // c(id). It has to stay the last operand: short-circuiting then leaves *out unwritten whenever
    // an earlier condition refuses.
    bool operator()(K id) {
        *out_ = {id, call_};
        return true;
    }

  private:
    // Borrowed from the chooser's caller and written only by operator().
    Rgb32Dispatch* out_;
    KernelCall call_;
};

// The pass runs the 4-aligned core of a split handle (its mode word is the
// pass number) on a band that keeps that alignment.
bool ModeThree(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx) {
    return ctx->param.mode == 3 && BandAligned(band, 4);
}

// True for either accepted 32-bit layout. Callers that need one particular channel order test
// IsRgb32 or IsBgr32 themselves.
bool Is32(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return IsRgb32(ctx, source) || IsBgr32(ctx, source);
}

}  // namespace

// Tests one side of the conversion for an exact pixel size and exact channel positions. With bits
// 32 and r, g, b = 16, 8, 0, a 32-bit format holding red at position 0 fails, and so does one
// whose channels are not 8 bits wide.
bool lupex::convert::HasRgbBytes(const MPP_CONVERT_CONTEXT* ctx, bool source, int32_t bits,
                                 int32_t r, int32_t g, int32_t b) {
    const MPP_FORMAT_DESC& d = source ? ctx->srcDesc : ctx->dstDesc;
    const MPP_PIXEL_INFO& info = source ? ctx->srcInfo : ctx->dstInfo;
    // Palette formats are refused even when the pixel size matches, since their pixels are indices
    // and not channel bytes.
    if (d.formatCode != MPP_FMT_RGB || info.palette || d.bitsPerPixel != bits) return false;
    const MPP_PLANE_LAYOUT& l = source ? ctx->srcLayout : ctx->dstLayout;
    return l.chanBits[0] == 8 && l.chanBits[1] == 8 && l.chanBits[2] == 8 && l.chanPos[0] == r &&
           l.chanPos[1] == g && l.chanPos[2] == b;
}

// Settles the conversion class first, then the source format, the destination channel order, and
// last scaling, orientation and block. Returning false leaves *out as it was, and the dispatcher
// reports the conversion as unsupported.
bool lupex::convert::ChooseYuvRgb32Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                          Rgb32Dispatch* out) {
    const MPP_FORMAT_CODE s = ctx->srcDesc.formatCode;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    const bool plain = !ctx->swapXY && !ctx->mirror && !ctx->flip;
    const bool turned = ctx->swapXY && ctx->mirror;  // 90 degrees, flipped or not
    // Depends on the band as well as the context, so two bands of one image can get different
    // kernels.
    const bool quad = EffectiveBlockMode(band, ctx) == MPP_BLOCK_4X4;
    if (ctx->convClass == MPP_CLASS_RGB_TO_RGB) {
        // Whole words of one layout (not the one with R at bit 0) to the
        // nearest pixel, in the 4-aligned core.
        Choice c(band, ctx, out, false);
        return !one && !bilinear && ModeThree(band, ctx) && IsRgb32(ctx, true) &&
               IsRgb32(ctx, false) && c(K::RGB2RGBFast_RGBA_N_RESIZE_4x4);
    }
    if (ctx->convClass != MPP_CLASS_YUV_TO_RGB || !ctx->srcDesc.planar || !Is32(ctx, false))
        return false;
    Choice c(band, ctx, out, true);
    const bool bgr = IsBgr32(ctx, false);
    const bool i420 = s == MPP_FMT_I420;
    // The three planar formats share kernels because the chroma shifts travel in the call. The
    // block kernels below still ask for I420 itself; I440 and I422 get only the bilinear and the
    // Any members.
    if (i420 || s == MPP_FMT_I440 || s == MPP_FMT_I422) {
        if (bgr) {
            // Comes before the orientation test, so mirrored or turned bilinear resizes land here
            // too. At 1:1 the bilinear flag is ignored, as there is nothing to interpolate.
            if (bilinear && !one) return c(K::I420toBGR32_Fast_BilNear);
            if (i420 && plain && quad)
                return c(one ? K::I420toBGR32_Fast_NORESAMPLE : K::I420toBGR32_Fast_4x4);
            // Takes what is left for this layout: 1:1 or nearest, in any orientation, on any band.
            return c(K::I420toBGR32_Any_Fast_1x1);
        }
        if (!i420)
            return c(bilinear && !one ? K::I420toRGB32_Fast_BilNear : K::I420toRGB32_Any_Fast_1x1);
        if (one) {
            // Must precede the !plain test, which would otherwise send every turned band to the
            // Any kernel.
            if (turned && quad) return c(K::I420toRGB32_Fast_NORESAMPLE_90);
            if (!plain) return c(K::I420toRGB32_Any_Fast_1x1);
            if (!quad) return c(K::I420toRGB32_Fast_NORESAMPLE_1x1);
            // A 4x4 band is not enough here: this kernel needs edges on multiples of 8. A band
            // starting at column 4 passes the quad test but fails this one, and goes to the Any
            // kernel.
            return c(BandAligned(band, 8) ? K::I420toRGB32_Fast_NORESAMPLE
                                          : K::I420toRGB32_Any_Fast_1x1);
        }
        if (bilinear)
            return c(plain && ModeThree(band, ctx) ? K::I420toRGB32_R0_Fast_BilNear_4x4
                                                   : K::I420toRGB32_Fast_BilNear);
        if (plain) return c(quad ? K::I420toRGB32_Fast : K::I420toRGB32_Fast_1x1);
        if (turned) return c(quad ? K::I420toRGB32_Fast_90 : K::I420toRGB32_Fast_90_1x1);
        // Reached by nearest resizes that are neither plain nor turned, such as a mirror alone or
        // a swap without a mirror.
        return c(K::I420toRGB32_Any_Fast_1x1);
    }
    // Grey uses this one kernel whether or not the context asks for bilinear or a resize; the
    // other 32-bit layout is refused.
    if (s == MPP_FMT_GREY) return bgr && c(K::GreytoBGR32_Fast_BilNear);
    if (s == MPP_FMT_YV12) {
        if (bgr || !one) return false;
        if (!plain) return c(K::I420toRGB32_Any_Fast_1x1);
        return c(ModeThree(band, ctx) ? K::YV12toRGB32_Fast_NORESAMPLE_4x4
                                      : K::YV12toRGB32_Fast_NORESAMPLE_1x1);
    }
    if (s == MPP_FMT_I444) return bgr && !bilinear && plain && c(K::I444toRGB32_Any_Fast_1x1);
    return false;
}

// Each kernel here works at 1:1 on 4x4 blocks, so the first test turns away resizes and unaligned
// bands before anything else is looked at.
bool lupex::convert::ChooseYuyvRgb32Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                           Rgb32Dispatch* out) {
    if (!ctx->oneToOne || EffectiveBlockMode(band, ctx) != MPP_BLOCK_4X4) return false;
    Choice c(band, ctx, out, false);
    const bool t = ctx->swapXY, m = ctx->mirror, f = ctx->flip;
    if (ctx->convClass == MPP_CLASS_RGB_TO_YUV) {
        if (!IsRgb32(ctx, true) || ctx->dstDesc.formatCode != MPP_FMT_YUYV || ctx->dstDesc.planar)
            return false;
        if (!t && !m && !f) return c(K::RGB32toYUYV_Fast_NORESAMPLE);
        // Flip is not tested, so both turned variants come here. Of the eight orientations five
        // are served; a mirror alone, a flip alone and a swap alone fall through to false.
        if (t && m) return c(K::RGB32toYUYV_Fast_NORESAMPLE_90);
        if (!t && m && f) return c(K::RGB32toYUYV_Fast_NORESAMPLE_180);
        if (t && !m && f) return c(K::RGB32toYUYV_Fast_NORESAMPLE_270);
        return false;
    }
    return ctx->convClass == MPP_CLASS_YUV_TO_RGB && ctx->srcDesc.formatCode == MPP_FMT_YUYV &&
           !ctx->srcDesc.planar && IsRgb32(ctx, false) && !t && !m && !f &&
           c(K::YUYVtoRGB32_Fast_NORESAMPLE);
}

bool lupex::convert::ChooseRgb32Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                       Rgb32Dispatch* out) {
    if (ctx->dstDesc.formatCode != MPP_FMT_RGB) return false;
    const MPP_FORMAT_CODE s = ctx->srcDesc.formatCode;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    const bool plain = !ctx->swapXY && !ctx->mirror && !ctx->flip;
    const int32_t block = EffectiveBlockMode(band, ctx);
    const bool quad = block == MPP_BLOCK_4X4;
    // Bands aligned to 4 are also aligned to 2, so a kernel chosen through this flag must cope
    // with 2x2 bands, even where its name says 4x4.
    const bool paired = block == MPP_BLOCK_2X2 || quad;
    if (ctx->convClass == MPP_CLASS_RGB_TO_RGB && s == MPP_FMT_RGB) {
        Choice c(band, ctx, out, false);
        if (Is32(ctx, true) && Is32(ctx, false)) {
            // Bilinear is decided before the channel order is split and without looking at
            // oneToOne. A bilinear request on the other layout therefore returns false and does
            // not drop to a nearest kernel.
            if (bilinear)
                return IsRgb32(ctx, true) && IsRgb32(ctx, false) &&
                       c(paired ? K::RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_4x4
                                : K::RGB2RGBFast_RGB32_TO_RGB32__BILINEARN_RESIZE_1x1);
            if (IsBgr32(ctx, false)) {
                // No kernel here exchanges red and blue between two 32-bit layouts: this line and
                // the final return of the block both insist on equal orders.
                if (!IsBgr32(ctx, true)) return false;
                if (!quad) return c(K::RGB2RGBFast_BGR32_N_RESIZE_1x1);
                return c(plain ? K::RGB2RGBFast_BGR32_N_RESIZE_4x4_R0
                               : K::RGB2RGBFast_BGR32_N_RESIZE_4x4);
            }
            return IsRgb32(ctx, true) && c(K::RGB2RGBFast_RGB32_N_RESIZE);
        }
        if (IsByteRgb24(ctx, true) && Is32(ctx, false)) {
            if (one) {
                // At 1:1 the orientation alone decides, ahead of the bilinear test, so a plain
                // copy never reaches the resize kernels.
                if (plain) return c(K::RGB2RGBFast_RGB24_To_RGB32_NO_NO_AlphaSpecial);
                // Unlike the turned case of the planar chooser, flip must be clear here. Only a
                // 2x2 band takes the first kernel; a 4x4 band goes to the second along with
                // unaligned ones.
                if (ctx->swapXY && ctx->mirror && !ctx->flip)
                    return c(block == MPP_BLOCK_2X2
                                 ? K::RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_2x2
                                 : K::RGB2RGBFast_RGB24_TO_RGB32__NoResample);
                return false;
            }
            if (bilinear) return c(K::RGB2RGBFast_RGB24_TO_RGB32__BILINEARN_RESIZE_1x1);
            return quad && IsRgb24(ctx, true) && IsBgr32(ctx, false) &&
                   c(K::RGB2RGBFast_BGR24_TO_BGR32_N_RESIZE_4x4);
        }
        if (Is32(ctx, true) && IsByteRgb24(ctx, false)) {
            if (bilinear)
                return IsRgb32(ctx, true) && IsBgr24(ctx, false) &&
                       c(paired ? K::RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_2x2
                                : K::RGB2RGBFast_RGB32_TO_RGB24_N_RESIZE_1x1);
            return quad && IsBgr32(ctx, true) && IsRgb24(ctx, false) &&
                   c(K::RGB2RGBFast_BGR32_TO_BGR24_N_RESIZE_4x4);
        }
        return false;
    }
    if (ctx->convClass != MPP_CLASS_YUV_TO_RGB || !Is32(ctx, false)) return false;
    Choice c(band, ctx, out, true);
    // NV21 and NV12 get the same kernel id, and only for plain 1:1 into the IsRgb32 layout.
    if (s == MPP_FMT_NV21 || s == MPP_FMT_NV12)
        return one && plain && IsRgb32(ctx, false) &&
               c(paired ? K::NV12_TO_RGB32Fast_NORESAMPLE_4x4 : K::NV12_TO_RGB32Fast_NORESAMPLE);
    if (s == MPP_FMT_I444) {
        if (!plain) return false;
        // Either 32-bit layout is accepted at 1:1, while the resize below needs both bilinear and
        // IsBgr32.
        if (one) return c(K::I444_TO_RGB32Fast_NORESAMPLE);
        return bilinear && IsBgr32(ctx, false) && c(K::I444toBGR32_Fast_BilNear);
    }
    return false;
}

int32_t YUV_RGB32_C_FAST(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                         uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                         const MPP_CONVERT_CONTEXT* ctx) {
    Rgb32Dispatch d;
    // d holds nothing usable until the chooser returns true, so this test must come before d.id is
    // read. On failure no destination byte has been written, which leaves the caller free to try
    // another converter.
    if (!ChooseYuvRgb32Kernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(Rgb32KernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}

int32_t YUYV_RGB32_FAST(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                        uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                        const MPP_CONVERT_CONTEXT* ctx) {
    Rgb32Dispatch d;
    if (!ChooseYuyvRgb32Kernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(Rgb32KernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}

int32_t ANY_ANY_C_FAST_RGB32(const MIntRect* band, const int32_t* dstPitches,
                             const int32_t* srcPitches, uint8_t* const* dstPlanes,
                             uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    Rgb32Dispatch d;
    if (!ChooseRgb32Kernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(Rgb32KernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}
