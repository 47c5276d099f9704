// YUV2YUV_Fast: the second link of the chain. YUV-to-YUV jobs without level
// adjustment between planar, semi-planar 4:2:0 and 4:2:2 and YUYV layouts, by
// source and destination code, orientation, block mode and steps.
#include "convert/yuv2yuv_dispatch.h"

#include "convert/format.h"
#include "convert/kernel_support.h"
#include "convert/yuv_kernel_traits.h"

using namespace lupex::convert;

namespace lupex::convert {
namespace {

using K = YuvKernelId;

// Orientations by the flags they set.
enum Orientation { kNone = 0, kM = 2, kF = 4, kFM = 6, kT = 1, kTM = 3, kTF = 5, kTMF = 7 };

// Lets each case of ChooseYuvKernel fill the result and return in one expression. The three
// pointers are borrowed and kept only for the length of that call.
class Choice {
  public:
    Choice(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, YuvDispatch* out)
        : band_(band), ctx_(ctx), out_(out) {}

    // 1:1 kernels take unit steps and y0 0.
    bool Unit(K id, int32_t order = kOrderUFirst) { return Set(id, 0, 0x10000, 0x10000, order); }
    // Nearest resizers take the context's steps and compute their own start.
    bool Scaled(K id, int32_t order = kOrderUFirst) {
        // The start goes out as 0 whatever the band's top, so only the steps describe the resize.
        return Set(id, 0, ctx_->xStep, ctx_->yStep, order);
    }
    // Bilinear resizers take the centred y0 of the band.
    bool Bilinear(K id) {
        // The start follows the band's top, so two bands of one job can get the same kernel with
        // different y0, and a choice made for one band must not be reused for another.
        return Set(id, BilinearStart(band_->top, ctx_->dstOrgY, ctx_->srcOrgY, ctx_->yStep),
                   ctx_->xStep, ctx_->yStep, 0);
    }

  private:
    // Returning true is what makes "return quad && c.Unit(...)" work: when the condition fails,
    // the short circuit skips this write, so a refused job leaves the output as it was.
    bool Set(K id, int32_t y0, int32_t xs, int32_t ys, int32_t order) {
        *out_ = {id, y0, xs, ys, order};
        return true;
    }
    const MIntRect* band_;
    const MPP_CONVERT_CONTEXT* ctx_;
    YuvDispatch* out_;
};

bool IsPlanar(MPP_FORMAT_CODE c) {
    return IsFixedPlanar(c);
}
// Grey counts only as a source, in cases 8 and 11; case 2 uses the narrower test above, so grey to
// grey is not matched there.
bool IsPlanarOrGrey(MPP_FORMAT_CODE c) {
    return IsFixedPlanar(c) || c == MPP_FMT_GREY;
}

}  // namespace
}  // namespace lupex::convert

// Tests the format pair first, then scale, orientation and block mode, and writes out only when it
// returns true. It sees no planes and runs nothing, which lets split_fusion.cpp ask about small
// sample bands; the band may matter only through its effective block mode and the bilinear start.
bool lupex::convert::ChooseYuvKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                     YuvDispatch* out) {
    if (ctx->adjustTable || ctx->convClass != MPP_CLASS_YUV_TO_YUV) return false;
    const MPP_FORMAT_CODE s = ctx->srcDesc.formatCode;
    const MPP_FORMAT_CODE d = ctx->dstDesc.formatCode;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    // The bits add up to the Orientation values: swapXY with mirror is 1 + 2 = 3, kTM, which goes
    // to the R90 kernels; swapXY with flip is 5, kTF, R270; mirror with flip is 6, kFM, R180.
    const int orient = (ctx->swapXY ? kT : 0) | (ctx->mirror ? kM : 0) | (ctx->flip ? kF : 0);
    // Taken from the band, not from the context's mode alone, since a ragged band can lose the
    // mode. At most one of quad and pair is true; with neither, a case needs a kernel for any band
    // or must refuse.
    const bool quad = EffectiveBlockMode(band, ctx) == MPP_BLOCK_4X4;
    const bool pair = EffectiveBlockMode(band, ctx) == MPP_BLOCK_2X2;
    Choice c(band, ctx, out);

    // Case 1: between planar 4:2:0 and the planar forms with chroma halved
    // along one axis; a flip is carried by the pitch.
    if (((s == MPP_FMT_I440 || s == MPP_FMT_I422) && d == MPP_FMT_I420) ||
        (s == MPP_FMT_I420 && (d == MPP_FMT_I440 || d == MPP_FMT_I422))) {
        // A lone flip passes, as 4 & 3 is 0, while kFM fails, as 6 & 3 is 2. The block mode is not
        // asked, so every band gets the same kernel.
        if (!one || (orient & (kT | kM))) return false;
        return c.Unit(K::I422_TO_I420_NORESAMPLE_4x4);
    }
    // Case 2: a planar layout to itself.
    if (IsPlanar(s) && d == s) {
        if (!one || orient) return false;
        // Other planar layouts take the 1x1 kernel even in 4x4 bands.
        if (quad && (s == MPP_FMT_I420 || s == MPP_FMT_I422))
            return c.Unit(K::YUV_TO_YUV_NORESAMPLE_NO_4x4);
        return c.Unit(K::YUV_TO_YUV_NORESAMPLE_NO_1x1);
    }
    // Case 3: NV21 to planar 4:2:0.
    if (s == MPP_FMT_NV21 && d == MPP_FMT_I420) {
        if (one && orient == kNone && quad) return c.Unit(K::NV21toI420Fast_NORESAMPLE_R0_4x4);
        if (one && orient == kTF) {
            if (quad) return c.Unit(K::NV21VtoI420Fast_NORESAMPLE_R270_4x4);
            if (pair) return c.Unit(K::NV21VtoI420Fast_NORESAMPLE_R270_2x2);
            return false;
        }
        // Unturned 1:1 bands without the 4x4 mode arrive here along with real resizes, and then
        // take the nearest kernel with the context's steps.
        if (bilinear || orient) return false;
        return c.Scaled(quad ? K::NV21toI420Fast_Nearest_RESAMPLE_R0_4x4
                             : K::NV21toI420Fast_Nearest_RESAMPLE_R0_1x1);
    }
    // Case 4: NV12 to planar 4:2:0.
    if (s == MPP_FMT_NV12 && d == MPP_FMT_I420) {
        // The nearest kernel also serves 1:1 here: Unit gives it steps of 0x10000, one source
        // pixel for each destination pixel.
        if (!one || orient) return false;
        return c.Unit(quad ? K::NV21toI420Fast_NORESAMPLE_R0_4x4
                           : K::NV21toI420Fast_Nearest_RESAMPLE_R0_1x1);
    }
    // Case 5: YUYV to planar 4:2:0.
    if (s == MPP_FMT_YUYV && d == MPP_FMT_I420) {
        if (one && orient == kNone && quad) return c.Unit(K::YUYVtoI420Fast_NORESAMPLE_R0_4x4);
        return false;
    }
    // Case 6: semi-planar 4:2:0 to the same order.
    if ((s == MPP_FMT_NV21 || s == MPP_FMT_NV12) && d == s) {
        // Source and destination codes are equal, so one order describes both sides.
        const int32_t order = s == MPP_FMT_NV21 ? kOrderVFirst : kOrderUFirst;
        if (one) {
            switch (orient) {
                case kNone:
                    return c.Unit(K::NV21toNV21Fast_NORESAMPLE_R0_1x1, order);
                case kM:
                    return quad && c.Unit(K::NV21toNV21Fast_NORESAMPLE_H_Flip_4x4, order);
                case kF:
                    return quad && c.Unit(K::NV21toNV21Fast_NORESAMPLE_V_Flip_4x4, order);
                case kFM:
                    return quad ? c.Unit(K::NV21toNV21Fast_NORESAMPLE_R180_4x4, order)
                                : c.Unit(K::NV12_TO_NV12_NORESAMPLE_Rotate180);
                // One Rotate kernel serves both quarter turns outside 4x4 bands. The dispatch has
                // no field for the direction, so only the context handed to the kernel tells them
                // apart.
                case kTM:
                    return quad ? c.Unit(K::NV21toNV21Fast_NORESAMPLE_R90_4x4, order)
                                : c.Unit(K::NV12_TO_NV12_NORESAMPLE_Rotate);
                case kTF:
                    return quad ? c.Unit(K::NV21toNV21Fast_NORESAMPLE_R270_4x4, order)
                                : c.Unit(K::NV12_TO_NV12_NORESAMPLE_Rotate);
                default:
                    return false;
            }
        }
        if (orient) return false;
        // Bilinear has a kernel for any block mode; nearest below needs a 4x4 band.
        if (bilinear)
            return c.Bilinear(quad ? K::NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast_2x2
                                   : K::NV21_To_NV21_REAMPLE_NOROTATE_BILINEAR_Fast);
        return quad && c.Scaled(K::NV21toNV21Fast_N_RESAMPLE_R0_4x4, order);
    }
    // Case 7: semi-planar 4:2:0 between the two orders.
    if ((s == MPP_FMT_NV12 && d == MPP_FMT_NV21) || (s == MPP_FMT_NV21 && d == MPP_FMT_NV12)) {
        if (!one) return false;
        if (orient == kNone)
            return c.Unit(quad ? K::NV12_TO_NV21_NORESAMPLE_4x4 : K::NV12_TO_NV21_NORESAMPLE);
        if (orient == kFM)
            return c.Unit(quad ? K::NV12_TO_NV21_NORESAMPLE_R180_4x4
                               : K::NV12_TO_NV21_NORESAMPLE_R180);
        // Takes the six remaining orientations in any block mode, lone mirrors and flips included.
        return c.Unit(K::NV12_TO_NV21_NORESAMPLE_Rotate);
    }
    // Case 8: planar or grey to semi-planar 4:2:0.
    if (IsPlanarOrGrey(s) && (d == MPP_FMT_NV21 || d == MPP_FMT_NV12)) {
        // The source has no interleaved chroma, so the order is the destination's.
        const int32_t order = d == MPP_FMT_NV21 ? kOrderVFirst : kOrderUFirst;
        if (!one) return false;
        // Only the unturned job has a kernel for bands outside the 4x4 mode.
        switch (orient) {
            case kNone:
                return c.Unit(
                    quad ? K::YUVtoNV21Fast_NORESAMPLE_R0_4x4 : K::YUVtoNV21Fast_NORESAMPLE_R0_1x1,
                    order);
            case kM:
                return quad && c.Unit(K::YUVtoNV21Fast_NORESAMPLE_H_Flip_4x4, order);
            case kF:
                return quad && c.Unit(K::YUVtoNV21Fast_NORESAMPLE_V_Flip_4x4, order);
            case kFM:
                return quad && c.Unit(K::YUVtoNV21Fast_NORESAMPLE_R180_4x4, order);
            case kT:
                return quad && c.Unit(K::YUVtoNV21Fast_NORESAMPLE_SwapXY_4x4, order);
            case kTM:
                return quad && c.Unit(K::YUVtoNV21Fast_NORESAMPLE_R90_4x4, order);
            case kTF:
                return quad && c.Unit(K::YUVtoNV21Fast_NORESAMPLE_R270_4x4, order);
            default:
                return false;
        }
    }
    // Case 9: semi-planar 4:2:2 to planar 4:2:0.
    if (s == MPP_FMT_NV422 && d == MPP_FMT_I420) {
        return one && orient == kNone && quad && c.Unit(K::YUV422toI420Fast_NORESAMPLE_R0_4x4);
    }
    // Case 10: semi-planar 4:2:2 to itself.
    if (s == MPP_FMT_NV422 && d == MPP_FMT_NV422) {
        if (!quad) return false;
        // Resizing is nearest and unturned only.
        if (!one)
            return !bilinear && orient == kNone &&
                   c.Scaled(K::YUV422toYUV422Fast_N_RESAMPLE_R0_4x4);
        // At 1:1, kNone, kT and kTMF end in the default and are refused.
        switch (orient) {
            case kM:
                return c.Unit(K::YUV422toYUV422Fast_NORESAMPLE_H_Flip_4x4);
            case kF:
                return c.Unit(K::YUV422toYUV422Fast_NORESAMPLE_V_Flip_4x4);
            case kFM:
                return c.Unit(K::YUV422toYUV422Fast_NORESAMPLE_R180_4x4);
            case kTM:
                return c.Unit(K::YUV422toYUV422Fast_NORESAMPLE_R90_4x4);
            case kTF:
                return c.Unit(K::YUV422toYUV422Fast_NORESAMPLE_R270_4x4);
            default:
                return false;
        }
    }
    // Case 11: planar or grey to semi-planar 4:2:2.
    if (IsPlanarOrGrey(s) && d == MPP_FMT_NV422) {
        // Unlike case 8, even the unturned job needs a 4x4 band.
        if (!one || !quad) return false;
        switch (orient) {
            case kNone:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_R0_4x4);
            case kM:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_H_Flip_4x4);
            case kF:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_V_Flip_4x4);
            case kFM:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_R180_4x4);
            case kT:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_SwapXY_4x4);
            case kTM:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_R90_4x4);
            case kTF:
                return c.Unit(K::YUVtoYUV422Fast_NORESAMPLE_R270_4x4);
            default:
                return false;
        }
    }
    // Case 12: YUYV resized by nearest.
    if (s == MPP_FMT_YUYV && d == MPP_FMT_YUYV) {
        // Asks for the 2x2 mode exactly, so a band in 4x4 mode is refused too.
        return !one && !bilinear && orient == kNone && pair &&
               c.Scaled(K::YUYVtoYUYVFast_N_RESAMPLE_R0_4x4);
    }
    // Format pairs that no case names end here, such as planar 4:2:0 to YUYV.
    return false;
}

// Chooses again for each band. A refusal comes back before any plane is touched, so the caller can
// still give the band to another converter.
int32_t YUV2YUV_Fast(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                     uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                     const MPP_CONVERT_CONTEXT* ctx) {
    YuvDispatch d;
    if (!ChooseYuvKernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(YuvKernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               {d.y0, d.xStep, d.yStep, 0, 0, d.order});
    return MOK;
}

// Must choose and pass arguments just as YUV2YUV_Fast does: RunSplitPlan uses it to rewrite strip
// chroma after the core pass has covered the whole rectangle, and the result has to equal what the
// edge pass would have written.
int32_t lupex::convert::YuvChromaOnly(const MIntRect* band, const int32_t* dstPitches,
                                      const int32_t* srcPitches, uint8_t* const* dstPlanes,
                                      uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    YuvDispatch d;
    if (!ChooseYuvKernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    // RouteFor gives the strip chroma route only after checking commonChroma for the edge pass's
    // kernel; a new caller needs the same check.
    CallKernel(YuvKernelTraitsOf(d.id).chroma, band, dstPitches, srcPitches, dstPlanes, srcPlanes,
               ctx, {d.y0, d.xStep, d.yStep, 0, 0, d.order});
    return MOK;
}
