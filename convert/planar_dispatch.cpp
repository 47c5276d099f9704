// The planar-YUV and grey links of the chain: I420_To_I422_Fast (I420 to the
// 4:2:2 layouts by a quarter turn, same-format resizes, 1:1 copies of any
// planar pair) and Gray2Gray_C_FAST (grey copies, turns and resizes, the luma
// of planar YUV to grey). Both decline a pass that remaps levels, which only
// the generic converter applies.
#include "convert/format.h"
#include "convert/pixel_dispatch.h"

using namespace lupex::convert;

namespace {

using K = PlanarKernelId;

// Ends a chooser's && chain: the tests run first, and the call with a kernel id comes last, so
// *out is written only once a kernel is settled. The call data is built once, in the constructor,
// whichever kernel wins.
class Choice {
  public:
    Choice(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, PlanarDispatch* out)
        : out_(out), call_(PixelCall(band, ctx, nullptr)) {}
    bool operator()(K id) {
        *out_ = {id, call_};
        // Constantly true, so `return test && c(id)` reports the choice and fills *out in one
        // expression.
        return true;
    }

  private:
    PlanarDispatch* out_;
    KernelCall call_;
};

// The same-format resizers of one planar layout: nearest in 4-aligned bands,
// bilinear in 2-aligned ones, neither turned nor mirrored.
struct Resizers {
    K nearest, bilinear;
    // False where the layout has no bilinear kernel; the bilinear field is then only a filler and
    // must not be picked.
    bool hasBilinear;
};

}  // namespace

// Returns true with *out filled, or false with *out untouched, so a caller may read *out only
// after true.
bool lupex::convert::ChoosePlanarKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                        PlanarDispatch* out) {
    if (ctx->convClass != MPP_CLASS_YUV_TO_YUV || ctx->adjustTable) return false;
    const MPP_FORMAT_CODE s = ctx->srcDesc.formatCode, d = ctx->dstDesc.formatCode;
    if (!IsFixedPlanar(s) || !IsFixedPlanar(d) || !ctx->srcDesc.planar || !ctx->dstDesc.planar)
        return false;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    const bool plain = !ctx->swapXY && !ctx->mirror && !ctx->flip;
    // Flip is not tested here, so a turned pass qualifies with either value of it.
    const bool turned = ctx->swapXY && ctx->mirror;
    const int32_t block = EffectiveBlockMode(band, ctx);
    Choice c(band, ctx, out);
    // The one pair of differing formats accepted. At 1:1 it must be turned; when resized it must
    // be nearest, and either plain or turned. The block mode plays no part.
    if (s == MPP_FMT_I420 && (d == MPP_FMT_I440 || d == MPP_FMT_I422)) {
        if (one) return turned && c(K::I420_To_I422_Fast_NORESAMPLE_90);
        return !bilinear && (plain || turned) && c(K::I420_To_I422_Fast_90);
    }
    if (s != d) return false;
    // Must stay ahead of the plain test below: a 1:1 pass is taken in any orientation, block mode
    // or interpolation.
    if (one) return c(K::YUV_To_YUV_NOREAMPLE_ROTATE_Fast);
    Resizers r;
    switch (s) {
        case MPP_FMT_I420:
            r = {K::I420_To_I420_REAMPLE_NOROTATE_Fast,
                 K::I420_To_I420_REAMPLE_NOROTATE_BILINEAR_Fast, true};
            break;
        case MPP_FMT_I422:
            r = {K::I422H_To_I422H_REAMPLE_NOROTATE_Fast,
                 K::I422H_To_I422H_REAMPLE_NOROTATE_BILINEAR_Fast, true};
            break;
        case MPP_FMT_I440:
            r = {K::I422V_To_I422V_REAMPLE_NOROTATE_Fast,
                 K::I422V_To_I422V_REAMPLE_BILINEAR_NOROTATE_Fast, true};
            break;
        // Whatever other layout IsFixedPlanar lets through lands here. Nearest fills both slots,
        // and a bilinear pass is declined through hasBilinear.
        default:
            r = {K::I444_To_I444_REAMPLE_NOROTATE_Fast, K::I444_To_I444_REAMPLE_NOROTATE_Fast,
                 false};
            break;
    }
    if (!plain) return false;
    // Block mode and interpolation must agree: bilinear with 4x4 blocks is declined, as is nearest
    // with 2x2, and any other block mode falls through to false.
    if (block == MPP_BLOCK_4X4) return !bilinear && c(r.nearest);
    if (block == MPP_BLOCK_2X2) return bilinear && r.hasBilinear && c(r.bilinear);
    return false;
}

bool lupex::convert::ChooseGreyKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                      PlanarDispatch* out) {
    // Levels remapped between ranges need the generic converter's table.
    if (ctx->convClass != MPP_CLASS_YUV_TO_YUV || ctx->adjustTable) return false;
    const MPP_FORMAT_CODE s = ctx->srcDesc.formatCode, d = ctx->dstDesc.formatCode;
    if (d != MPP_FMT_GREY) return false;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    // Looser than the planar chooser's plain: a flipped pass still counts as unturned.
    const bool unturned = !ctx->swapXY && !ctx->mirror;
    const int32_t block = EffectiveBlockMode(band, ctx);
    Choice c(band, ctx, out);
    // Grey to grey is never declined from here on: what the unrotated kernels cannot take, such as
    // a mirrored pass or another block mode, goes to the general nearest or bilinear kernel.
    if (s == MPP_FMT_GREY) {
        if (one) return c(K::Gray2Gray_C_NORESAMPLE_FAST);
        if (bilinear)
            return c(unturned && block == MPP_BLOCK_2X2
                         ? K::Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST
                         : K::Gray_To_Gray_BILINEAR_Fast);
        return c(unturned && block == MPP_BLOCK_4X4 ? K::Gray2Gray_C_RESAMPLE_NOROTATE_FAST
                                                    : K::Gray_To_Gray_Nearest_Fast);
    }
    // Planar sources have no general kernel to fall back on, so all conditions must hold. The 1:1
    // flag is not consulted: a 1:1 pass without bilinear is declined too.
    return IsFixedPlanar(s) && ctx->srcDesc.planar && bilinear && unturned &&
           block == MPP_BLOCK_2X2 && c(K::Gray2Gray_C_RESAMPLE_BILINEAR_NOROTATE_FAST);
}

int32_t I420_To_I422_Fast(const MIntRect* band, const int32_t* dstPitches,
                          const int32_t* srcPitches, uint8_t* const* dstPlanes,
                          uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    PlanarDispatch d;
    // Declining comes before any kernel runs, so the planes are still untouched when
    // MERR_UNSUPPORTED is returned.
    if (!ChoosePlanarKernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(PlanarKernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}

int32_t Gray2Gray_C_FAST(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                         uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                         const MPP_CONVERT_CONTEXT* ctx) {
    PlanarDispatch d;
    if (!ChooseGreyKernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(PlanarKernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}
