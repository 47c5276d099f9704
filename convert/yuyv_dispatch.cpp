// YUV_YUV_C_FAST: the fifth link of the chain. Packed YUYV output from planar
// YUV, grey, 24-bit RGB and YUYV itself, and planar 4:2:0 to NV21 through the
// pass's level maps, by source, orientation, block mode and steps.
#include "convert/yuyv_dispatch.h"

#include "convert/format.h"
#include "convert/kernel_support.h"
#include "convert/rgb24_dispatch.h"

using namespace lupex::convert;

namespace {

using K = YuyvKernelId;

// The main table's members of one source, the two-by-two ones by the pair
// layout of the orientation: none or flip, mirror, mirror and flip, swap, swap
// and flip, swap and mirror (with or without flip).
struct Family {
    K pixelOneToOne, pixelNearest;
    K pairOneToOne[6], pairNearest[6];
    K blockOneToOne, blockNearest;
};

constexpr Family kPlanar = {
    K::I420_To_YUYV_NOREAMPLE_ROTATE_Fast,
    K::I420_To_YUYV_Fast,
    {K::I420_To_YUYV_Fast_NORESAMPLE_2x2, K::I420_To_YUYV_Fast_NORESAMPLE_2x2_MLR,
     K::I420_To_YUYV_Fast_NORESAMPLE_2x2_R180, K::I420_To_YUYV_Fast_NORESAMPLE_2x2_SXY,
     K::I420_To_YUYV_Fast_NORESAMPLE_2x2_R270, K::I420_To_YUYV_Fast_NORESAMPLE_2x2_R90},
    {K::I420_To_YUYV_Fast_2x2, K::I420_To_YUYV_Fast_2x2_MLR, K::I420_To_YUYV_Fast_2x2_R180,
     K::I420_To_YUYV_Fast_2x2_SXY, K::I420_To_YUYV_Fast_2x2_R270, K::I420_To_YUYV_Fast_2x2_R90},
    K::I420toYUYVFast_NORESAMPLE,
    K::I420toYUYVFast_RESAMPLE,
};
constexpr Family kRgb = {
    K::RGB24_To_YUYV_NOREAMPLE_ROTATE_Fast,
    K::RGB24_To_YUYV_Fast,
    {K::RGB24_To_YUYV_Fast_NORESAMPLE_2x2, K::RGB24_To_YUYV_Fast_NORESAMPLE_2x2_MLR,
     K::RGB24_To_YUYV_Fast_NORESAMPLE_2x2_R180, K::RGB24_To_YUYV_Fast_NORESAMPLE_2x2_SXY,
     K::RGB24_To_YUYV_Fast_NORESAMPLE_2x2_R270, K::RGB24_To_YUYV_Fast_NORESAMPLE_2x2_R90},
    {K::RGB24_To_YUYV_Fast_2x2, K::RGB24_To_YUYV_Fast_2x2_MLR, K::RGB24_To_YUYV_Fast_2x2_R180,
     K::RGB24_To_YUYV_Fast_2x2_SXY, K::RGB24_To_YUYV_Fast_2x2_R270, K::RGB24_To_YUYV_Fast_2x2_R90},
    K::RGB24toYUYVFast_NORESAMPLE,
    K::RGB24toYUYVFast_RESAMPLE,
};
constexpr Family kGrey = {
    K::Gray_To_YUYV_NOREAMPLE_ROTATE_Fast,
    K::Gray_To_YUYV_Fast,
    {K::Gray_To_YUYV_Fast_NORESAMPLE_2x2, K::Gray_To_YUYV_Fast_NORESAMPLE_2x2_MLR,
     K::Gray_To_YUYV_Fast_NORESAMPLE_2x2_R180, K::Gray_To_YUYV_Fast_NORESAMPLE_2x2_SXY,
     K::Gray_To_YUYV_Fast_NORESAMPLE_2x2_R270, K::Gray_To_YUYV_Fast_NORESAMPLE_2x2_R90},
    {K::Gray_To_YUYV_Fast_2x2, K::Gray_To_YUYV_Fast_2x2_MLR, K::Gray_To_YUYV_Fast_2x2_R180,
     K::Gray_To_YUYV_Fast_2x2_SXY, K::Gray_To_YUYV_Fast_2x2_R270, K::Gray_To_YUYV_Fast_2x2_R90},
    K::GraytoYUYVFast_NORESAMPLE,
    K::GraytoYUYVFast_RESAMPLE,
};

// Orientations by the flags they set.
enum Orientation { kNone = 0, kM = 2, kF = 4, kFM = 6, kS = 1, kSM = 3, kSF = 5, kSMF = 7 };

int32_t PairLayout(int32_t orient) {
    switch (orient) {
        case kNone:
        case kF:
            return 0;
        case kM:
            return 1;
        case kFM:
            return 2;
        case kS:
            return 3;
        case kSF:
            return 4;
        default:
            return 5;  // swap and mirror, with or without flip
    }
}

K MainTable(const Family& f, bool i420, bool one, int32_t block, int32_t orient) {
    if (block == MPP_BLOCK_2X2)
        return one ? f.pairOneToOne[PairLayout(orient)] : f.pairNearest[PairLayout(orient)];
    if (block == MPP_BLOCK_4X4) {
        if (one) {
            if (orient == kNone || orient == kF) return f.blockOneToOne;
            if ((orient == kSM || orient == kSMF) && i420) return K::I420toYUYVFast_NORESAMPLE_90;
            return f.pairOneToOne[PairLayout(orient)];
        }
        return orient == kNone ? f.blockNearest : f.pairNearest[PairLayout(orient)];
    }
    return one ? f.pixelOneToOne : f.pixelNearest;
}

}  // namespace

bool lupex::convert::ChooseYuyvKernel(const MIntRect* band, const MPP_CONVERT_CONTEXT* ctx,
                                      YuyvDispatch* out) {
    const MPP_FORMAT_DESC& s = ctx->srcDesc;
    const MPP_FORMAT_DESC& d = ctx->dstDesc;
    const int32_t cls = ctx->convClass;
    if (cls == MPP_CLASS_YUV_TO_RGB || cls == MPP_CLASS_RGB_TO_RGB) return false;
    const bool one = ctx->xStep == 0x10000 && ctx->yStep == 0x10000;
    const bool bilinear = ctx->bilinear != 0;
    const int32_t orient = (ctx->swapXY ? kS : 0) | (ctx->mirror ? kM : 0) | (ctx->flip ? kF : 0);
    const int32_t block = EffectiveBlockMode(band, ctx);
    const auto choose = [&](K id, int32_t y0) {
        out->id = id;
        out->call = {y0, one ? 0x10000 : ctx->xStep, one ? 0x10000 : ctx->yStep, 0, 0, 0};
        return true;
    };
    const int32_t y0 = BandY0(band, ctx);

    // Level-mapped I420 to NV21, unturned and unmirrored.
    if (cls == MPP_CLASS_YUV_TO_YUV && s.formatCode == MPP_FMT_I420 &&
        d.formatCode == MPP_FMT_NV21) {
        if (!d.planar || !s.planar || !ctx->adjustTable || orient) return false;
        if (one) return choose(K::YUV2NV21_LookupTable_R0, y0);
        if (bilinear)
            return choose(K::YUV2NV21_LookupTable_BILINEAR_NOROTATE_Fast,
                          BilinearStart(band->top, ctx->dstOrgY, ctx->srcOrgY, ctx->yStep));
        return choose(K::YUV2NV21_LookupTable_Nearest_RESAMPLE_R0_1x1, y0);
    }
    if (d.formatCode != MPP_FMT_YUYV || !d.packed) return false;
    // The YUYV kernels copy samples unchanged; a pass with level maps is the
    // generic converter's.
    if (ctx->adjustTable) return false;
    const Family* f = nullptr;
    if (cls == MPP_CLASS_RGB_TO_YUV) {
        // Only bytes B, G, R are read as such.
        if (s.formatCode != MPP_FMT_RGB || !IsBgr24(ctx, true)) return false;
        f = &kRgb;
    } else if (IsFixedPlanar(s.formatCode) && s.planar) {
        f = &kPlanar;
    } else if (s.formatCode == MPP_FMT_GREY && s.planar) {
        f = &kGrey;
    } else if (s.formatCode == MPP_FMT_YUYV && s.packed) {
        // Whole source pairs only: 1:1, block mode 3 and an even column offset.
        if (!one || block != MPP_BLOCK_4X4 || ((ctx->srcOrgX - ctx->dstOrgX) & 1)) return false;
        switch (orient) {
            case kNone:
                return choose(K::YUYVtoYUYVFast_NORESAMPLE, y0);
            case kFM:
                return choose(K::YUYVtoYUYVFast_NORESAMPLE_180, y0);
            case kSF:
                return choose(K::YUYVtoYUYVFast_NORESAMPLE_270, y0);
            case kSM:
            case kSMF:
                return choose(K::YUYVtoYUYVFast_NORESAMPLE_90, y0);
            default:
                return false;
        }
    } else {
        return false;
    }
    if (!one && bilinear) return false;
    return choose(MainTable(*f, s.formatCode == MPP_FMT_I420, one, block, orient), y0);
}

int32_t YUV_YUV_C_FAST(const MIntRect* band, const int32_t* dstPitches, const int32_t* srcPitches,
                       uint8_t* const* dstPlanes, uint8_t* const* srcPlanes,
                       const MPP_CONVERT_CONTEXT* ctx) {
    YuyvDispatch d;
    if (!ChooseYuyvKernel(band, ctx, &d)) return MERR_UNSUPPORTED;
    CallKernel(YuyvKernelInfo(d.id), band, dstPitches, srcPitches, dstPlanes, srcPlanes, ctx,
               d.call);
    return MOK;
}
