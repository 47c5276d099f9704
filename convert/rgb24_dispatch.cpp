// ANY_ANY_C_FAST_R8G8B8: the first link of the chain. Jobs with a 24-bit RGB
// side: planar YUV or NV21 to RGB, RGB to planar YUV, RGB resizing, turning and
// mirroring, and 32-bit to 24-bit RGB at 1:1.
#include "convert/rgb24_dispatch.h"

#include "convert/format.h"
#include "convert/kernel_support.h"
#include "convert/pixel_dispatch.h"

using namespace lupex::convert;

namespace {

using K = Rgb24KernelId;

// Picks the kernel for a band with a 24-bit RGB side and runs it through CallKernel.
// ChooseRgb24Kernel walks a list of format pairs; a branch that matches decides alone, returning
// either a filled result or false, so later branches never see its jobs. The layout predicates
// keep byte-wise kernels away from channels that do not fill whole bytes. ANY_ANY_C_FAST_R8G8B8
// turns false into MERR_UNSUPPORTED before any pixel is written.
const MPP_PLANE_LAYOUT& LayoutOf(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return source ? ctx->srcLayout : ctx->dstLayout;
}

}  // namespace

// Three 8-bit channels on byte boundaries, in any order.
bool lupex::convert::IsByteRgb24(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    const MPP_FORMAT_DESC& d = source ? ctx->srcDesc : ctx->dstDesc;
    const MPP_PIXEL_INFO& info = source ? ctx->srcInfo : ctx->dstInfo;
    if (d.formatCode != MPP_FMT_RGB || info.palette || d.bitsPerPixel != 24) return false;
    const MPP_PLANE_LAYOUT& l = LayoutOf(ctx, source);
    int32_t used = 0;
    for (int i = 0; i < 3; ++i) {
        if (l.chanBits[i] != 8 || l.chanPos[i] % 8) return false;
        // Each channel marks its byte: positions 16, 8 and 0 set 4, 2 and 1, giving 7. Two
        // channels on one byte, such as 0, 8 and 8, give 3 and fail the test.
        used |= 1 << (l.chanPos[i] / 8);
    }
    return used == 7;
}

namespace {

bool SameChannels(const MPP_CONVERT_CONTEXT* ctx) {
    // Comparing positions is enough because the caller has already found all channels on both
    // sides to be 8 bits wide.
    for (int i = 0; i < 3; ++i)
        if (ctx->srcLayout.chanPos[i] != ctx->dstLayout.chanPos[i]) return false;
    return true;
}

}  // namespace

bool lupex::convert::IsBgr24(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return HasRgbBytes(ctx, source, 24, 16, 8, 0);
}
bool lupex::convert::IsRgb24(const MPP_CONVERT_CONTEXT* ctx, bool source) {
    return HasRgbBytes(ctx, source, 24, 0, 8, 16);
}

bool lupex::convert::ChooseRgb24Kernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                       Rgb24Dispatch* out) {
    const MPP_FORMAT_DESC& s = ctx->srcDesc;
    const MPP_FORMAT_DESC& d = ctx->dstDesc;
    if (s.bitsPerPixel != 24 && d.bitsPerPixel != 24) return false;
    const bool one = ctx->oneToOne != 0;
    const bool bilinear = ctx->bilinear != 0;
    const int32_t block = EffectiveBlockMode(band, ctx);
    const int32_t y0 = BandY0(band, ctx);
    const auto choose = [&](K id, int32_t hShift, int32_t vShift) {
        out->id = id;
        // At 1:1 the steps are fixed to one source pixel (0x10000), whatever the context holds.
        // The true returned below lets a branch join a condition to this call by &&, which leaves
        // out untouched when the condition fails.
        out->call = {y0, one ? 0x10000 : ctx->xStep, one ? 0x10000 : ctx->yStep, hShift, vShift, 0};
        return true;
    };
    // Subsampling divisors become shifts: 1 gives 0 and 2 gives 1, a rule that holds for those two
    // values only. The RGB to RGB branches pass zeros instead.
    const int32_t sh = ctx->srcLayout.hdiv[1] - 1, sv = ctx->srcLayout.vdiv[1] - 1;
    const int32_t dh = ctx->dstLayout.hdiv[1] - 1, dv = ctx->dstLayout.vdiv[1] - 1;

    // Planar YUV to 24-bit RGB.
    if (ctx->convClass == MPP_CLASS_YUV_TO_RGB && IsFixedPlanar(s.formatCode) &&
        d.formatCode == MPP_FMT_RGB) {
        if (IsBgr24(ctx, false)) {
            if (one) return choose(K::YUV2RGBFast_NORESAMPLE, sh, sv);
            return choose(bilinear ? K::YUV2RGBFast : K::YUV2RGBFast_R8G8B8_Nearest, sh, sv);
        }
        if (IsRgb24(ctx, false)) {
            if (one) return choose(K::YUV2RGBFast_NORESAMPLE_B8G8R8, sh, sv);
            return choose(bilinear ? K::YUV2RGBFast_B8G8R8 : K::YUV2RGBFast_B8G8R8_Nearest, sh, sv);
        }
        return false;
    }
    // 24-bit RGB to 24-bit RGB. Byte-wise kernels serve only 8-bit channels on
    // byte boundaries; the generic converter takes other layouts.
    if (ctx->convClass == MPP_CLASS_RGB_TO_RGB && s.formatCode == MPP_FMT_RGB &&
        d.formatCode == MPP_FMT_RGB && s.bitsPerPixel == 24 && d.bitsPerPixel == 24) {
        if (!IsByteRgb24(ctx, true) || !IsByteRgb24(ctx, false)) return false;
        const bool srcRgb = IsRgb24(ctx, true), dstRgb = IsRgb24(ctx, false);
        // Any equal byte order except R, G, B comes this way, including those with green
        // outermost; R, G, B on both sides has its own, narrower branch below.
        if (SameChannels(ctx) && !srcRgb) {
            if (one) return choose(K::RGB2RGBFast_NORESAMPLE, 0, 0);
            if (bilinear)
                return choose(
                    block == MPP_BLOCK_2X2 ? K::RGB2RGBFast_RGB888_N_RESIZE_2x2 : K::RGB2RGBFast, 0,
                    0);
            if (block != MPP_BLOCK_4X4) return choose(K::RGB2RGBFast_RGB888_N_RESIZE, 0, 0);
            // Mirror is tested first, so the kernels below, which are split by swapXY and flip,
            // are reached only unmirrored.
            if (ctx->mirror) return choose(K::RGB2RGBFast_RGB888_N_RESIZE_4x4, 0, 0);
            if (ctx->swapXY)
                return choose(ctx->flip ? K::RGB2RGBFast_RGB888_N_RESIZE_4x4_R270
                                        : K::RGB2RGBFast_RGB888_N_RESIZE_4x4_SwapXY,
                              0, 0);
            return choose(ctx->flip ? K::RGB2RGBFast_RGB888_N_RESIZE_4x4_VERTICAL
                                    : K::RGB2RGBFast_RGB888_N_RESIZE_4x4_R0,
                          0, 0);
        }
        if (srcRgb && dstRgb) {
            // Declined at 1:1, and bilinear needs 2x2 blocks; nearest scaling in 4x4 blocks uses
            // one kernel for every orientation instead of a set.
            if (one) return false;
            if (bilinear)
                return block == MPP_BLOCK_2X2 && choose(K::RGB2RGBFast_RGB888_N_RESIZE_2x2, 0, 0);
            return choose(block == MPP_BLOCK_4X4 ? K::RGB2RGBFast_RGB888_N_RESIZE_4x4
                                                 : K::RGB2RGBFast_RGB888_N_RESIZE,
                          0, 0);
        }
        // Exchanging red and blue has a kernel only for nearest scaling in 4x4 blocks, and only
        // from R, G, B to B, G, R; the opposite direction falls to the false below.
        if (srcRgb && IsBgr24(ctx, false))
            return !one && !bilinear && block == MPP_BLOCK_4X4 &&
                   choose(K::BGR2RGBFast_RGB888_N_RESIZE_4x4, 0, 0);
        return false;
    }
    // 24-bit RGB (B, G, R) to planar YUV.
    if (IsFixedPlanar(d.formatCode) && s.formatCode == MPP_FMT_RGB && s.bitsPerPixel == 24) {
        if (!IsBgr24(ctx, true)) return false;
        // Scaled jobs must be bilinear; nearest ones are declined.
        if (!one) return bilinear && choose(K::RGB2YUVFast, dh, dv);
        const bool plain = !ctx->swapXY && !ctx->mirror && !ctx->flip;
        if (plain && d.formatCode == MPP_FMT_I420 && block == MPP_BLOCK_4X4)
            return choose(K::RGB2YUVFast_NORESAMPLE_NOROTATE_R8G8B8_4x4, dh, dv);
        return choose(K::RGB2YUVFast_NORESAMPLE, dh, dv);
    }
    // 32-bit RGB (R at bit 16) to 24-bit RGB (B, G, R) at 1:1.
    if (ctx->convClass == MPP_CLASS_RGB_TO_RGB && IsRgb32(ctx, true) && IsBgr24(ctx, false))
        return one && choose(K::RGB2RGBFast_RGB32_TO_RGB24_NORESAMPLE, 0, 0);
    // NV21 to 24-bit RGB (B, G, R) at 1:1, unturned and unmirrored.
    if (ctx->convClass == MPP_CLASS_YUV_TO_RGB && s.formatCode == MPP_FMT_NV21 &&
        IsBgr24(ctx, false))
        return one && !ctx->swapXY && !ctx->mirror && !ctx->dither &&
               choose(K::NV21_To_RGB888_NoResample_1x1, sh, sv);
    return false;
}

int32_t ANY_ANY_C_FAST_R8G8B8(const MIntRect* band, const int32_t* dstPitches,
                              const int32_t* srcPitches, uint8_t* const* dstPlanes,
                              uint8_t* const* srcPlanes, const MPP_CONVERT_CONTEXT* ctx) {
    Rgb24Dispatch d;
    // d is read only after a true result, since a decline leaves its fields unfilled.
    if (!ChooseRgb24Kernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(Rgb24KernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}
