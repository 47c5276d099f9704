// The colour converter: engine choice at creation, band conversion and the
// setters forwarded to the line converter.
#include "imaging/cc_converter.h"

#include <cstddef>
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/imaging.h"
#include "imaging/lines/cc_process_at.h"
#include "imaging/lines/line_conv_state.h"
#include "imaging/pp_wrapper.h"

// Converts bands of pixels between two colour formats through one of two engines, a row-by-row
// line converter or a post-processor. MCC_Init picks the engine once from the pair of old colour
// ids, and useLineConverter then steers each later call. The line path walks plane 0 row by row,
// while the other hands the whole band over. The setters reach only the line converter, and
// MCC_Align only the post-processor. MCC_Release must end each handle that MCC_Init returned.
struct MCC {
    // Filled together with wrapper by MdPPWrapperCreateEx, and not released on its own.
    MPP_HANDLE postProcessor;
    MdConvertState* lineConverter;
    // Tells which engine's members are in use. It is set before MdInitConvert runs, so a failed
    // creation is released through the matching branch.
    int32_t useLineConverter;
    MdPPWrapper* wrapper;
};

namespace lupex::imaging {
namespace {

bool IsSinglePlane(uint32_t oldId) {
    return MUtilsGetColorSpacePanes(oldId) == 1;
}
bool IsArgb(uint32_t oldId) {
    return oldId == MD_OLD_COLOR_ABGR32 || oldId == MD_OLD_COLOR_ARGB32;
}

// True when the pair goes to the line converters.
bool ChoosesLineConverter(uint32_t s, uint32_t d, bool argbThroughPostProcessor) {
    // Equal ids take the line path only for GRAY8; ARGB32 to ARGB32, for example, goes to the
    // post-processor. Different ids need a single plane on both sides.
    bool line = s == d ? s == MD_OLD_COLOR_GRAY8 : IsSinglePlane(s) && IsSinglePlane(d);
    if (s == MD_OLD_COLOR_RGB444) line = false;
    // Restricts only: a pair bound for the post-processor stays there.
    if (line && argbThroughPostProcessor && IsArgb(d))
        line = HasPaletteBit(MdUtilsOldColorID2New(s));
    return line;
}

MPP_IMAGE_DESC Describe(uint32_t oldId, const MIntRect& size, bool patch,
                        uint32_t colourSpaceBits) {
    MPP_IMAGE_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.colorId = MdUtilsOldColorID2New(oldId);
    // Replaces the colour-space bits of a YUV id with the caller's. The mask keeps stray bits of
    // colourSpaceBits out of the rest of the id, and other families keep their id whatever patch
    // says.
    if (patch && IsYuvFamily(desc.colorId))
        desc.colorId = WithoutColorSpace(desc.colorId) | (colourSpaceBits & MD_COLOR_SPACE_MASK);
    // Right and bottom serve as width and height, so the size rectangle is expected to start at 0,
    // 0; left and top are not read.
    desc.width = size.right;
    desc.height = size.bottom;
    return desc;
}

MStatus MakePostProcessor(MCC* mcc, OMCM_CMgr* manager, const MCC_OPTIONS* options,
                          const MIntRect* dstSize, uint32_t d, const MIntRect* srcSize, uint32_t s,
                          bool patch, uint32_t colourSpaceBits) {
    // The sizes are required on this path only. A pair bound for the line converter can be created
    // with both null.
    if (!dstSize || !srcSize) return MERR_INVALID_PARAM;
    MPP_IMAGE_DESC dst = Describe(d, *dstSize, patch, colourSpaceBits);
    MPP_IMAGE_DESC src = Describe(s, *srcSize, patch, colourSpaceBits);
    MPP_PARAM param;
    std::memset(&param, 0, sizeof param);
    param.interpolation = MPP_INTERP_NEAREST;
    param.mode = MPP_MODE_SPLIT;
    param.alpha = options ? options->alpha : 0;
    return MdPPWrapperCreateEx(manager, &mcc->wrapper, &dst, &src, &param, &mcc->postProcessor);
}

// The row count and width of a line-converter band; false when the rows do
// not fit 32 bits or a row is wider than a converter takes.
bool BandSize(const MIntRect& rect, int32_t* width, int32_t* rows) {
    // Widening before the subtraction keeps extreme edges from overflowing. An inverted height
    // still passes: top 10 and bottom 4 give -6 rows, so the callers' loops do not run and they
    // return MOK.
    const int64_t w = int64_t(rect.right) - rect.left;
    const int64_t h = int64_t(rect.bottom) - rect.top;
    if (w > lineconv::kMaxRowWidth || h > INT32_MAX || w < INT32_MIN || h < INT32_MIN) return false;
    *width = int32_t(w);
    *rows = int32_t(h);
    return true;
}

// Pointer to row r of a plane; r * pitch in the pointer's own width.
inline uint8_t* Row(uint8_t* plane, int32_t pitch, int32_t r) {
    // The signed product lets a negative pitch walk upwards: pitch -64 and row 2 give plane - 128.
    return plane + ptrdiff_t(r) * ptrdiff_t(pitch);
}

// Gives null both for a null handle and for one that uses the post-processor, so callers need a
// single test before touching lineConverter.
MCC* LineMcc(MCC* mcc) {
    return mcc && mcc->useLineConverter ? mcc : nullptr;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MCC* MCC_Init(OMCM_CMgr* componentManager, const MCC_OPTIONS* options,
              const MIntRect* destinationSize, const uint32_t* destinationOldId,
              const MIntRect* sourceSize, const uint32_t* sourceOldId, int32_t patchColourSpace,
              uint32_t colourSpaceBits, int32_t argbThroughPostProcessor) {
    if (!destinationOldId || !sourceOldId) return nullptr;
    const uint32_t d = *destinationOldId, s = *sourceOldId;
    auto* mcc = static_cast<MCC*>(MMemAlloc(nullptr, int32_t(sizeof(MCC))));
    if (!mcc) return nullptr;
    // MCC_Release relies on this zeroing: wrapper stays null until it is created, so a half-made
    // handle can be released.
    std::memset(mcc, 0, sizeof *mcc);
    MStatus status;
    if (ChoosesLineConverter(s, d, argbThroughPostProcessor != 0)) {
        mcc->useLineConverter = 1;
        // The pair travels as one number, source in the high half and destination in the low half:
        // ids 5 and 6 would give 0x00050006. This relies on the destination id fitting 16 bits.
        status = MdInitConvert(s << 16 | d, &mcc->lineConverter);
    } else {
        status = MakePostProcessor(mcc, componentManager, options, destinationSize, d, sourceSize,
                                   s, patchColourSpace != 0, colourSpaceBits);
    }
    if (status != MOK) {
        MCC_Release(mcc);
        return nullptr;
    }
    return mcc;
}

MStatus MCC_Process(MCC* mcc, uint8_t* destinationPlanes[3], const MIntRect* rect,
                    const int32_t destinationPitches[3], const MIntRect* sourceRect,
                    uint8_t* sourcePlanes[3], const int32_t sourcePitches[3]) {
    if (!mcc || !destinationPlanes || !destinationPitches || !sourcePlanes || !sourcePitches)
        return MERR_INVALID_PARAM;
    // The post-processor gets rect and the plane arrays as given. The checks below guard the line
    // path, which dereferences them here.
    if (!mcc->useLineConverter)
        return MPProcess(mcc->postProcessor, destinationPlanes, rect, destinationPitches,
                         sourcePlanes, sourcePitches);
    int32_t width, rows;
    if (!rect || !destinationPlanes[0] || !sourcePlanes[0] || !BandSize(*rect, &width, &rows))
        return MERR_INVALID_PARAM;
    // Row 0 is at the plane pointers themselves. On this path rect supplies only the width and row
    // count, and its left and top do not shift the start.
    for (int32_t r = 0; r < rows; ++r)
        MdConvertLine(Row(sourcePlanes[0], sourcePitches[0], r),
                      Row(destinationPlanes[0], destinationPitches[0], r), width,
                      mcc->lineConverter);
    return MOK;
}

MStatus MCC_Process_ICO(MCC* mcc, uint8_t* destinationPlanes[3], const MIntRect* rect,
                        const int32_t destinationPitches[3], const MIntRect* sourceRect,
                        uint8_t* sourcePlanes[3], const int32_t sourcePitches[3],
                        uint8_t* maskPlanes[], const int32_t maskPitches[]) {
    if (!LineMcc(mcc)) return MERR_INVALID_PARAM;
    if (!destinationPlanes || !destinationPitches || !sourcePlanes || !sourcePitches ||
        !maskPlanes || !maskPitches || !rect || !destinationPlanes[0] || !sourcePlanes[0] ||
        !maskPlanes[0])
        return MERR_INVALID_PARAM;
    // Tested after the pointers, so a bad argument is reported as MERR_INVALID_PARAM even when the
    // converter has no iconRow.
    if (!mcc->lineConverter->iconRow) return MERR_UNSUPPORTED;
    int32_t width, rows;
    if (!BandSize(*rect, &width, &rows)) return MERR_INVALID_PARAM;
    for (int32_t r = 0; r < rows; ++r)
        MdConvertLine_ICO(
            Row(sourcePlanes[0], sourcePitches[0], r), Row(maskPlanes[0], maskPitches[0], r),
            Row(destinationPlanes[0], destinationPitches[0], r), width, mcc->lineConverter);
    return MOK;
}

namespace lupex::imaging {

// Takes a rectangle in source coordinates and a point that is subtracted from it to find the place
// in the destination buffer. The post-processor receives both directly; for the line converter
// they become pointer offsets.
MStatus MccProcessAt(MCC* mcc, uint8_t* destinationPlanes[3], const MIntPoint& point,
                     const MIntRect& rect, const int32_t destinationPitches[3],
                     uint8_t* sourcePlanes[3], const int32_t sourcePitches[3]) {
    if (!mcc || !destinationPlanes || !destinationPitches || !sourcePlanes || !sourcePitches)
        return MERR_INVALID_PARAM;
    if (!mcc->useLineConverter)
        return MPProcessEx(mcc->postProcessor, destinationPlanes, &point, &rect, destinationPitches,
                           sourcePlanes, sourcePitches);
    // The line converter starts at the planes: both move to the rectangle.
    const MdConvertState* state = mcc->lineConverter;
    // With rect.left 40 and point.x 32, dx is 8, which is 32 bytes into a 32-bit destination row.
    const int64_t dx = int64_t(rect.left) - point.x, dy = int64_t(rect.top) - point.y;
    // A plane pointer cannot start inside a byte, so formats whose pixels are not whole bytes must
    // begin at column 0. A 4-bit source is refused even at left 2, which would fall on a byte
    // boundary.
    if ((rect.left != 0 && state->sourceBits % 8) || (dx != 0 && state->destinationBits % 8))
        return MERR_INVALID_PARAM;
    // Must come before the offsets are added, since a null plane plus an offset would pass the
    // null test in MCC_Process.
    if (!destinationPlanes[0] || !sourcePlanes[0]) return MERR_INVALID_PARAM;
    uint8_t* source[3] = {sourcePlanes[0] + int64_t(rect.top) * sourcePitches[0] +
                              int64_t(rect.left) * (state->sourceBits / 8),
                          nullptr, nullptr};
    uint8_t* destination[3] = {
        destinationPlanes[0] + dy * destinationPitches[0] + dx * (state->destinationBits / 8),
        nullptr, nullptr};
    // The offsets are not applied twice, because the line path of MCC_Process takes only the size
    // from rect.
    return MCC_Process(mcc, destination, &rect, destinationPitches, nullptr, source, sourcePitches);
}

}  // namespace lupex::imaging

MStatus MCC_Align(MCC* mcc, MIntRect* sourceRect, MIntRect* destinationRect) {
    if (!mcc) return MERR_INVALID_PARAM;
    if (mcc->useLineConverter) return MERR_UNSUPPORTED;
    // MPPAlign takes the destination first, the reverse of this function's own parameter order.
    return MPPAlign(mcc->postProcessor, destinationRect, sourceRect);
}

void MCC_Release(MCC* mcc) {
    if (!mcc) return;
    if (mcc->useLineConverter)
        MdUninitConvert(mcc->lineConverter);
    else if (mcc->wrapper)
        MdPPWrapperDestroy(mcc->wrapper);
    MMemFree(nullptr, mcc);
}

MStatus MCC_SetPalette(MCC* mcc, const uint8_t* sourcePalette, const uint8_t* destinationPalette) {
    // As in the setters below, a null handle also yields MERR_UNSUPPORTED here, not
    // MERR_INVALID_PARAM.
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    return MdSetPallette(mcc->lineConverter, sourcePalette, destinationPalette);
}

MStatus MCC_SetFillMode(MCC* mcc, int32_t mode) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    return MdSetFillMode(mcc->lineConverter, mode);
}

MStatus MCC_SetTransColor(MCC* mcc, uint32_t value) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    // Only the low byte is kept: 0x1FF arrives as 0xFF.
    MdSetTransColor(mcc->lineConverter, uint8_t(value));
    return MOK;
}

MStatus MCC_SetBackGroundColor(MCC* mcc, uint32_t colour) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    MdSetBackGroundColor(mcc->lineConverter, colour);
    return MOK;
}

MStatus MCC_SetbTransColorPng(MCC* mcc, int32_t flag) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    MdSetbTransColorPng(mcc->lineConverter, flag);
    return MOK;
}

MStatus MCC_SetbTransColorGif(MCC* mcc, int32_t flag) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    MdSetbTransColorGif(mcc->lineConverter, flag);
    return MOK;
}

MStatus MCC_SetdwTransColorGif(MCC* mcc, uint32_t index) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    // Unlike MCC_SetTransColor, this passes all 32 bits on.
    MdSetdwTransColorGif(mcc->lineConverter, index);
    return MOK;
}

MStatus MCC_SetbSupportTransparency(MCC* mcc, int32_t flag) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    MdSetbSupportTransparency(mcc->lineConverter, flag);
    return MOK;
}

MStatus MCC_SetAlpha(MCC* mcc, int32_t enable, int32_t value) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    // Both numbers go through without a range check here, and MOK says only that a line converter
    // was there to receive them.
    MdSetAlpha(mcc->lineConverter, enable, value);
    return MOK;
}

MStatus MCC_SetbTransColorICO(MCC* mcc, int32_t flag) {
    if (!LineMcc(mcc)) return MERR_UNSUPPORTED;
    MdSetbICOTransColor(mcc->lineConverter, flag);
    return MOK;
}
