// ANY_ANY_C_FAST_R5G6B5: the third link of the chain. Every band with a 16-bit
// side: planar, NV21 and NV12 YUV to RGB565 or BGR565, 24-bit RGB to 16-bit
// RGB, 16-bit RGB resizes and turns, 16-bit RGB to planar YUV and YUYV. A
// 16-bit side must have 5, 6 and 5 bits in one of the two orders, but for the
// 1:1 YUV kernel that packs by the destination's own fields; other layouts
// (5-5-5, 4-4-4) go to the generic converter. Block members run only on bands
// whose edges lie on their block.
#include "convert/format.h"
#include "convert/pixel_dispatch.h"
#include "convert/rgb24_dispatch.h"

using namespace lupex::convert;

namespace {

using K = Rgb16KernelId;

// Decides which 16-bit RGB kernel fits one band and runs it, or reports that none does.
// ChooseRgb16Kernel narrows by conversion class, then format and channel layout, then scaling,
// orientation, dither and block size. Each class branch builds a Choice, which stores the kernel
// id and call parameters in the caller's struct and returns true, so a condition joined to it by
// && either fills the result or yields false with the struct untouched. ANY_ANY_C_FAST_R5G6B5
// makes that choice anew for its band and hands the result to CallKernel.
class Choice {
  public:
    // The call is worked out once, before any kernel is known to fit. yuvSide is the layout of the
    // side that holds YUV, or null when neither does.
    Choice(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx, Rgb16Dispatch* out,
           const MPP_PLANE_LAYOUT* yuvSide)
        : out_(out), call_(PixelCall(band, ctx, yuvSide)) {}
    bool operator()(K id) {
        *out_ = {id, call_};
        return true;
    }

  private:
    Rgb16Dispatch* out_;
    KernelCall call_;
};

// A packed 16-bit RGB side without a palette, of any channel widths.
bool IsRgb16(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    const MPP_FORMAT_DESC& d = source ? ctx->srcDesc : ctx->dstDesc;
    const MPP_PIXEL_INFO& info = source ? ctx->srcInfo : ctx->dstInfo;
    return d.formatCode == MPP_FMT_RGB && !info.palette && d.bitsPerPixel == 16;
}

}  // namespace

bool lupex::convert::Is565(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    if (!IsRgb16(ctx, source)) return false;
    const MPP_PLANE_LAYOUT& l = source ? ctx->srcLayout : ctx->dstLayout;
    // Green sits at bit 5 in both orders, so one test covers it; the final return accepts red at
    // 11 with blue at 0, or the reverse. A 5-5-5 pixel fails on green's width.
    if (l.chanBits[0] != 5 || l.chanBits[1] != 6 || l.chanBits[2] != 5 || l.chanPos[1] != 5)
        return false;
    return (l.chanPos[0] == 11 && l.chanPos[2] == 0) || (l.chanPos[0] == 0 && l.chanPos[2] == 11);
}

bool lupex::convert::ChooseRgb16Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                       Rgb16Dispatch* out) {
    const MPP_FORMAT_DESC& s = ctx->srcDesc;
    const MPP_FORMAT_DESC& d = ctx->dstDesc;
    if (s.bitsPerPixel != 16 && d.bitsPerPixel != 16) return false;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    const bool dither = ctx->dither != 0;
    const bool plain = !ctx->swapXY && !ctx->mirror && !ctx->flip;
    // The block mode depends on the band as well as the context, so bands of one job can end up
    // with different kernels.
    const int32_t block = EffectiveBlockMode(band, ctx);
    const bool quad = block == MPP_BLOCK_4X4;
    const bool pair = block == MPP_BLOCK_2X2;

    // YUV to 16-bit RGB.
    if (ctx->convClass == MPP_CLASS_YUV_TO_RGB) {
        if (!IsRgb16(ctx, false)) return false;
        Choice c(band, ctx, out, &ctx->srcLayout);
        const bool bgr = IsBgr565(ctx, false);
        if (s.planar && IsFixedPlanar(s.formatCode)) {
            if (!Is565(ctx, false))  // other fields: the kernel that packs by them
                return one && c(K::YUV2RGBFast_NORESAMPLE_R5G6B5);
            if (bgr) {
                if (one) {
                    if (quad) return !dither && c(K::YUV2RGBFast_NORESAMPLE_B5G6R5_4x4);
                    return c(K::YUV2RGBFast_NORESAMPLE_B5G6R5);
                }
                return c(bilinear ? K::YUV2RGBFast_B5G6R5 : K::YUV2RGBFast_B5G6R5_Nearest);
            }
            if (one) {
                if (quad)
                    return c(dither ? K::YUV2RGBFast_NORESAMPLE_R5G6B5_4x4_Dither
                                    : K::YUV2RGBFast_NORESAMPLE_R5G6B5_4x4);
                return c(K::YUV2RGBFast_NORESAMPLE_R5G6B5);
            }
            if (!bilinear) {
                if (dither) return false;
                // The kernel named 2x2 is chosen for 4x4 blocks in an upright job; a 2x2 band gets
                // the general nearest kernel.
                return c(quad && plain ? K::YUV2RGBFast_R5G6B5_Nearest_2x2
                                       : K::YUV2RGBFast_R5G6B5_Nearest);
            }
            if (dither) return c(K::YUV2RGBFast_R5G6B5);
            return c(pair && plain ? K::YUV2RGBFast_R5G6B5_NODither_2x2
                                   : K::YUV2RGBFast_R5G6B5_NODither);
        }
        if (!Is565(ctx, false) || bgr) return false;
        // Steps are 16.16 fixed point, so 0x10000 advances one source pixel per destination pixel.
        // The axes are kept apart because NV21 and NV12 treat scaling along one axis differently.
        const bool xOne = ctx->xStep == 0x10000, yOne = ctx->yStep == 0x10000;
        if (s.formatCode == MPP_FMT_NV21) {
            if (one) {
                if (!ctx->mirror && !ctx->swapXY) {
                    if (!dither)
                        return c(pair ? K::NV21_To_RGB565_NoResample_2x2
                                      : K::NV21_To_RGB565_NoResample_1x1);
                    return pair && c(K::NV21_To_RGB565_NoResample_2x2_Dither);
                }
                // Of the turned 1:1 NV21 jobs only this orientation has kernels: 4x4 blocks
                // undithered, 2x2 blocks either way. A band with neither block mode falls to the
                // return below.
                if (ctx->swapXY && ctx->flip && !ctx->mirror) {
                    if (quad) return !dither && c(K::NV21_To_RGB565_NoResample_4x4_R270);
                    if (pair)
                        return c(dither ? K::NV21_To_RGB565_NoResample_2x2_R270_Dither
                                        : K::NV21_To_RGB565_NoResample_2x2_R270);
                }
                return false;
            }
            // Both axes must scale: with xStep 0x20000 and yStep 0x10000 this declines, whereas
            // the NV12 test below accepts the same steps.
            return !xOne && !yOne && !ctx->mirror && !ctx->swapXY && !dither && !bilinear &&
                   c(K::NV21_TO_RGBFast_R5G6B5_Nearest);
        }
        if (s.formatCode == MPP_FMT_NV12) {
            if (!xOne || !yOne)
                return !ctx->mirror && !ctx->swapXY && !dither && !bilinear &&
                       c(pair ? K::NV21_TO_RGBFast_R5G6B5_Nearest_2x2
                              : K::NV21_TO_RGBFast_R5G6B5_Nearest);
            if (ctx->mirror || ctx->swapXY || dither || bilinear) return false;
            return c(pair ? K::NV21_TO_RGBFast_R5G6B5_NoResample_2x2
                          : K::NV21_TO_RGBFast_R5G6B5_NoResample);
        }
        return false;
    }

    // 16-bit RGB to planar YUV and YUYV.
    if (IsRgb16(ctx, true) && (IsFixedPlanar(d.formatCode) || d.formatCode == MPP_FMT_YUYV)) {
        if (ctx->convClass != MPP_CLASS_RGB_TO_YUV || !Is565(ctx, true)) return false;
        Choice c(band, ctx, out, &ctx->dstLayout);
        const bool bgr = IsBgr565(ctx, true);
        if (d.formatCode == MPP_FMT_YUYV) {
            // YUYV output is served for upright 1:1 jobs only, but from both 565 orders; planar
            // output further down takes any orientation at 1:1, but not BGR565.
            if (!one || !plain || d.planar) return false;
            if (bgr)
                return c(quad ? K::BGR2YUYVFast_NORESAMPLE_NOROTATE_B5G6R5_4x4
                              : K::BGR2YUYVFast_NORESAMPLE_B5G6R5);
            return c(quad ? K::RGB2YUYVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4
                          : K::RGB2YUYVFast_NORESAMPLE_R5G6B5);
        }
        if (bgr) return false;
        if (one) {
            const bool i420 = d.formatCode == MPP_FMT_I420;
            // The block kernels are for upright I420. Other planar formats, turned jobs and bands
            // without a block mode share the general 1:1 kernel.
            if (plain && quad && i420) return c(K::RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_4x4);
            if (plain && pair && i420) return c(K::RGB2YUVFast_NORESAMPLE_NOROTATE_R5G6B5_2x2);
            return c(K::RGB2YUVFast_NORESAMPLE_R5G6B5);
        }
        return bilinear && c(K::RGB2YUVFast_R5G6B5);
    }

    if (ctx->convClass != MPP_CLASS_RGB_TO_RGB || s.formatCode != MPP_FMT_RGB ||
        d.formatCode != MPP_FMT_RGB)
        return false;
    Choice c(band, ctx, out, nullptr);

    // 16-bit RGB to 16-bit RGB of the same layout.
    if (s.bitsPerPixel == 16 && d.bitsPerPixel == 16) {
        if (!Is565(ctx, true) || !Is565(ctx, false)) return false;
        const bool sb = IsBgr565(ctx, true), db = IsBgr565(ctx, false);
        // No kernel is chosen here for exchanging red and blue, so both sides must use one order.
        if (sb != db) return false;
        if (one) {
            if (sb) return false;
            if (ctx->swapXY && ctx->mirror && !ctx->flip && (pair || quad))
                return c(K::RGB2RGBFast_NORESAMPLE_R5G6B5_2x2_R90);
            return c(K::RGB2RGBFast_NORESAMPLE_R5G6B5);
        }
        if (bilinear) {
            if (pair) return c(K::RGB2RGBFast_R5G6B5_BILINAR_RESIZE_2x2);
            // Outside 2x2 blocks, bilinear resizing covers RGB565 but not BGR565.
            return !sb && c(K::RGB2RGBFast_R5G6B5);
        }
        return c(quad && plain ? K::RGB2RGBFast_R5G6B5_N_RESIZE_4x4
                               : K::RGB2RGBFast_R5G6B5_N_Resize);
    }

    // 24-bit RGB to 16-bit RGB: the B, G, R kernels serve R, G, B to BGR565 too.
    if (s.bitsPerPixel == 24 && d.bitsPerPixel == 16) {
        if (!Is565(ctx, false)) return false;
        const bool dstBgr = IsBgr565(ctx, false);
        if (IsBgr24(ctx, true)) {
            if (dstBgr) return false;
            // For B, G, R sources dither matters at 1:1 only; the scaled kernels that follow are
            // chosen without looking at it.
            if (one)
                return plain && c(dither ? K::RGB888Fast_NORESAMPLE_R5G6B5_Dither
                                         : K::RGB888Fast_NORESAMPLE_R5G6B5);
            if (!bilinear) {
                if (plain) return c(K::RGB888Fast_R5G6B5);
                return c(quad ? K::RGB888Fast_R5G6B5_Resample_4x4 : K::RGB888Fast_R5G6B5_Resample);
            }
            return c(pair ? K::RGB888Fast_R5G6B5_Resample_BILINEAR_2x2
                          : K::RGB888Fast_R5G6B5_Resample_BILINEAR_1x1);
        }
        if (!IsRgb24(ctx, true) || one) return false;
        // Byte 0 is red here and red is the low field of BGR565, just as byte 0 is blue and blue
        // is the low field when B, G, R goes to RGB565. The bytes land in the same bits, so the
        // same kernels serve both.
        if (dstBgr) {
            if (!bilinear) return quad && c(K::RGB888Fast_R5G6B5_Resample_4x4);
            return pair && c(K::RGB888Fast_R5G6B5_Resample_BILINEAR_2x2);
        }
        // Here the outer channels do change places, and only nearest scaling in 4x4 blocks has a
        // kernel for it.
        return !bilinear && quad && c(K::BGR888Fast_R5G6B5_Resample_4x4);
    }
    return false;
}

int32_t ANY_ANY_C_FAST_R5G6B5(const MIntRect* band, const int32_t* dstPitches,
                              const int32_t* srcPitches, uint8_t* const* dstPlanes,
                              uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    Rgb16Dispatch d;
    // The fields of d are not filled in when the choice fails, so they must not be read on this
    // path; no pixel has been written yet.
    if (!ChooseRgb16Kernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(Rgb16KernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}
