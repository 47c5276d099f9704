// Bitmap transforms: crop, quarter-turn rotation, mirroring, resampling and
// colour conversion in one post-processor pass from the manager's cache.
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/color_id.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/pp_wrapper.h"

namespace lupex::imaging {
namespace {

// Copies a rectangle of one bitmap into a rectangle of another, scaling, turning, mirroring and
// converting colour as the two descriptions differ. The public functions choose the rectangles,
// and their calls end in Transform, which checks the arguments, fills the descriptions, borrows a
// processor through the manager, points it at the rectangle corners, runs it once and releases it.
// Dithering to RGB565 may take two such runs with a temporary bitmap between them. The functions
// hold no state of their own, and CheckTransform has to pass before a rectangle or colour id is
// read.
bool RotationCode(int32_t rotation, uint32_t* code) {
    switch (rotation) {
        case 0:
            *code = 0;
            return true;
        case 90:
            *code = MPP_ROTATE_90;
            return true;
        case 180:
            *code = MPP_ROTATE_180;
            return true;
        case 270:
            *code = MPP_ROTATE_270;
            return true;
        default:
            return false;
    }
}

MIntRect WholeRect(const MdBitmap* b) {
    return {0, 0, b->width, b->height};
}

// Plane pointers at the rectangle's top-left corner. Semi-planar chroma moves
// by whole V/U pairs so the two chroma pointers keep their roles.
void PlanesAt(const MdBitmap* b, const ColorLayout& l, const MIntRect& r, uint8_t* planes[3],
              int32_t pitches[3]) {
    // Whole bytes per pixel of plane 0, also used as the size of one chroma sample. An id with
    // fewer than 8 bits gives 0, so the column then adds no offset.
    const int64_t bytes = l.bits / 8;
    for (int k = 0; k < 3; ++k) {
        planes[k] = b->plane[k];
        pitches[k] = b->pitch[k];
    }
    // The products are widened to 64 bits before they are added. With 3 bytes per pixel, left 10,
    // top 2 and pitch 300 the offset is 2 * 300 + 30 = 630.
    planes[0] = b->plane[0] + int64_t(r.top) * b->pitch[0] + bytes * r.left;
    if (l.planes != 3) return;
    for (int k = 1; k < 3; ++k) {
        // With hSub 2, interleave 2 and left 5 the semi-planar form gives 2 * (5 / 2) = 4, an even
        // offset that stays on a pair boundary. The other form would give 5 * 2 / 2 = 5 and swap
        // the two channels. A planar layout with interleave 1 gives 5 / 2 = 2.
        const int64_t column = IsSemiPlanar(b->colorId)
                                   ? int64_t(l.interleave) * (r.left / int64_t(l.hSub))
                                   : (int64_t(r.left) * l.interleave) / l.hSub;
        planes[k] = b->plane[k] + (r.top / int64_t(l.vSub)) * b->pitch[k] + bytes * column;
    }
}

// The argument checks every transform makes before converting.
MStatus CheckTransform(const MdBitmap* src, const MdBitmap* dst, const MIntRect* srcRect,
                       const MIntRect* dstRect, int32_t rotation) {
    uint32_t code;
    if (!src || !dst || !srcRect || !dstRect) return MERR_INVALID_PARAM;
    // The code itself is dropped here; the call only tests that the rotation is 0, 90, 180 or 270.
    // Values such as -90 or 360 are refused, not normalised.
    if (!RotationCode(rotation, &code)) return MERR_INVALID_PARAM;
    // This comes before the rectangle test so that an empty or negative bitmap size reports
    // unsupported. A rectangle could not fit in such a bitmap and would otherwise report an
    // invalid parameter.
    if (src->width <= 0 || src->height <= 0 || dst->width <= 0 || dst->height <= 0)
        return MERR_UNSUPPORTED;
    if (!MdUtilIsRectValid(srcRect, src->width, src->height) ||
        !MdUtilIsRectValid(dstRect, dst->width, dst->height))
        return MERR_INVALID_PARAM;
    return MOK;
}

MStatus Transform(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst, const MIntRect* srcRect,
                  const MIntRect* dstRect, int32_t rotation, uint32_t flags, int32_t dither) {
    MStatus status = CheckTransform(src, dst, srcRect, dstRect, rotation);
    if (status != MOK) return status;
    ColorLayout srcLayout, dstLayout;
    if (!DecomposeColorId(src->colorId, &srcLayout) || !DecomposeColorId(dst->colorId, &dstLayout))
        return MERR_UNSUPPORTED;
    // The pitches are tested before a processor is requested, because the plane pointers and row
    // steps handed to it are computed from them.
    if (!PitchesHoldRows(*src) || !PitchesHoldRows(*dst)) return MERR_INVALID_PARAM;

    MPP_PARAM param;
    MPP_IMAGE_DESC srcDesc, dstDesc;
    // MdUtilInitPPPara sets only some of the fields, so the rest must start at zero instead of
    // holding stack contents.
    std::memset(&param, 0, sizeof param);
    std::memset(&srcDesc, 0, sizeof srcDesc);
    std::memset(&dstDesc, 0, sizeof dstDesc);
    status = MdUtilInitPPPara(src, dst, srcRect, dstRect, &param, &srcDesc, &dstDesc);
    if (status != MOK) return status;
    uint32_t orientation = (flags & MD_FLIP_LEFT_RIGHT) ? MPP_ORIENT_MIRROR : 0;
    if (flags & MD_FLIP_UP_DOWN) orientation |= MPP_ORIENT_FLIP;
    uint32_t code = 0;
    // The result needs no test because CheckTransform has already accepted this rotation.
    RotationCode(rotation, &code);
    // Exclusive or combines turn and mirroring: a bit present in both the flip flags and the
    // rotation code cancels out, where a plain or would keep it set.
    param.orientation = orientation ^ code;
    param.passType = 0;
    // Zero leaves the parameter as MdUtilInitPPPara left it, which is how the undithered entry
    // points reach this code.
    if (dither) param.dither = dither;

    MdPPWrapper* wrapper = nullptr;
    MPP_HANDLE handle = nullptr;
    // The destination description goes before the source description, the reverse of the order
    // used by MdUtilInitPPPara.
    status = MdPPWrapperCreateEx(manager, &wrapper, &dstDesc, &srcDesc, &param, &handle);
    if (status == MOK) {
        uint8_t* srcPlanes[3];
        uint8_t* dstPlanes[3];
        int32_t srcPitches[3], dstPitches[3];
        // The descriptions carry only the rectangle sizes, so the position has to be put into the
        // plane pointers. Pitches stay those of the full bitmap, because a row step still crosses
        // a whole bitmap row.
        PlanesAt(src, srcLayout, *srcRect, srcPlanes, srcPitches);
        PlanesAt(dst, dstLayout, *dstRect, dstPlanes, dstPitches);
        status = MPProcess(handle, dstPlanes, nullptr, dstPitches, srcPlanes, srcPitches);
        // The wrapper is released whether or not the processing succeeded, and only on the path
        // where its creation succeeded.
        MdPPWrapperDestroy(wrapper);
    }
    return FilterStatus(status, kTransformAllowList);
}

// The planar YUV sources the dithered RGB565 conversion takes directly.
bool IsDitherYuvSource(uint32_t id) {
    // The full-range bit is cleared first, so an id matches with or without it.
    switch (id & ~uint32_t(MD_COLOR_SPACE_BT601_FULL)) {
        case MD_COLOR_I444:
        case MD_COLOR_I440:
        case MD_COLOR_I422:
        case MD_COLOR_I420:
        case 0x50000A00u:  // the bit-9 variants
        case 0x50000A01u:
        case 0x50000A10u:
        case MD_COLOR_I420_ALT:
            return true;
        default:
            return false;
    }
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdUtilInitPPPara(const MdBitmap* src, const MdBitmap* dst, const MIntRect* srcRect,
                         const MIntRect* dstRect, MPP_PARAM* param, MPP_IMAGE_DESC* srcDesc,
                         MPP_IMAGE_DESC* dstDesc) {
    if (!src || !dst || !param || !srcDesc || !dstDesc) return MERR_INVALID_PARAM;
    // A zero height, or heights of opposite sign, are refused. Two negative heights pass here,
    // although CheckTransform stops them earlier for the transforms in this file.
    if (src->height == 0 || dst->height == 0 || (src->height > 0) != (dst->height > 0))
        return MERR_INVALID_PARAM;
    auto describe = [](const MdBitmap* b, const MIntRect* r, MPP_IMAGE_DESC* d) {
        d->colorId = b->colorId;
        // A rectangle decides the described size when there is one. Without it the whole bitmap is
        // described, and a height of -480 is given as 480.
        if (r) {
            d->width = r->right - r->left;
            d->height = r->bottom - r->top;
        } else {
            d->width = b->width;
            d->height = b->height < 0 ? -b->height : b->height;
        }
    };
    describe(src, srcRect, srcDesc);
    describe(dst, dstRect, dstDesc);
    param->mode = MPP_MODE_SPLIT;
    param->interpolation = MPP_INTERP_BILINEAR;
    return MOK;
}

MStatus MdBitmapCropRotFlipResample(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                    const MIntRect* srcRect, const MIntRect* dstRect,
                                    int32_t rotation, uint32_t flags) {
    return Transform(manager, src, dst, srcRect, dstRect, rotation, flags, 0);
}

// Hands the dither value to the single pass for whatever destination id is given, unlike
// MdBitmapCropRotFlipResampleEx, which uses it only for RGB565 ids.
MStatus MdBitmapCropRotFlipResampleEx_Dither(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                             const MIntRect* srcRect, const MIntRect* dstRect,
                                             int32_t rotation, uint32_t flags, int32_t dither) {
    return Transform(manager, src, dst, srcRect, dstRect, rotation, flags, dither);
}

MStatus MdBitmapCropRotFlipResampleEx(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                                      const MIntRect* srcRect, const MIntRect* dstRect,
                                      int32_t rotation, uint32_t flags, int32_t dither) {
    // Transform repeats these checks, but they are needed here because the code below reads the
    // colour ids and rectangles before calling it.
    MStatus status = CheckTransform(src, dst, srcRect, dstRect, rotation);
    if (status != MOK) return status;
    // Without a dither value, or for a destination that is not RGB565, the dither argument is
    // dropped and one plain pass does the work.
    if (!dither || !IsRgb565Id(dst->colorId))
        return MdBitmapCropRotFlipResample(manager, src, dst, srcRect, dstRect, rotation, flags);
    const bool yuvSource = IsDitherYuvSource(src->colorId);
    if (yuvSource && srcRect->bottom == dstRect->bottom && rotation == 0 && flags == 0)
        return Transform(manager, src, dst, srcRect, dstRect, 0, 0, dither);

    // Geometry first into a planar 4:2:0 temporary, then the dithered colour
    // step over the destination rectangle only.
    MdBitmap temp;
    std::memset(&temp, 0, sizeof temp);
    // A source of an accepted YUV layout keeps its id, so the first pass changes geometry only.
    // Any other source is also converted to full-range 4:2:0 in that pass.
    temp.colorId = yuvSource ? src->colorId : uint32_t(MD_COLOR_I420_FULL);
    temp.width = dst->width;
    temp.height = dst->height;
    status = MdBitmapAlloc(&temp);
    if (status != MOK) return status;
    // The temporary has the destination's size, so dstRect is valid in both and serves as the
    // target of this pass and as source and target of the next. Rotation and flags are spent here
    // and must be 0 in the second pass, or they would apply twice.
    status = MdBitmapCropRotFlipResample(manager, src, &temp, srcRect, dstRect, rotation, flags);
    if (status == MOK) status = Transform(manager, &temp, dst, dstRect, dstRect, 0, 0, dither);
    // Runs after a failure of either pass too, since the planes exist from the successful
    // allocation onwards.
    MdBitmapFree(&temp);
    return status;
}

MStatus MdBitmapCropResample(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                             const MIntRect* srcRect, const MIntRect* dstRect) {
    return MdBitmapCropRotFlipResample(manager, src, dst, srcRect, dstRect, 0, 0);
}

MStatus MdBitmapFlip(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst, uint32_t flags) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    const MIntRect s = WholeRect(src), d = WholeRect(dst);
    return MdBitmapCropRotFlipResample(manager, src, dst, &s, &d, 0, flags);
}

MStatus MdBitmapRotate(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst, int32_t rotation) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    const MIntRect s = WholeRect(src), d = WholeRect(dst);
    return MdBitmapCropRotFlipResample(manager, src, dst, &s, &d, rotation, 0);
}

MStatus MdBitmapResample(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    const MIntRect s = WholeRect(src), d = WholeRect(dst);
    return MdBitmapCropRotFlipResample(manager, src, dst, &s, &d, 0, 0);
}

MStatus MdBitmapCrop(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst, const MIntRect* rect) {
    if (!src || !dst || !rect) return MERR_INVALID_PARAM;
    // The target rectangle has the crop's size and starts at the origin, so nothing is scaled. A
    // destination smaller than the crop fails the rectangle check; a larger one keeps its
    // remaining pixels.
    const MIntRect d = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    return MdBitmapCropRotFlipResample(manager, src, dst, rect, &d, 0, 0);
}

MStatus MdBitmapColorConvert(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    // Equal sizes make the resampling below a pure colour conversion. A difference is refused here
    // because MdBitmapResample would scale it.
    if (src->width != dst->width || src->height != dst->height) return MERR_UNSUPPORTED;
    return MdBitmapResample(manager, src, dst);
}

MStatus MdBitmapResampleEx(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst, int32_t dither) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    const MIntRect s = WholeRect(src), d = WholeRect(dst);
    return MdBitmapCropRotFlipResampleEx(manager, src, dst, &s, &d, 0, 0, dither);
}

MStatus MdBitmapColorConvertEx(OMCM_CMgr* manager, const MdBitmap* src, MdBitmap* dst,
                               int32_t dither) {
    if (!src || !dst) return MERR_INVALID_PARAM;
    if (src->width != dst->width || src->height != dst->height) return MERR_UNSUPPORTED;
    return MdBitmapResampleEx(manager, src, dst, dither);
}
