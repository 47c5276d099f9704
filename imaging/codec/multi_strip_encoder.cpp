// The multi-strip encoder: horizontal strips of one image encoded into
// separate streams (on the caller's threads, each with its own component
// manager), to be joined afterwards.
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec.h"

namespace lupex::imaging {
namespace {

// Qualities 0, 1 and 2 are accepted by the create call but raised to 3.
constexpr int32_t kMinQuality = 3;
constexpr int32_t kStripResolution = 1000;

// Sets up a JPEG codec in strip mode and feeds it one strip. *codec may be set even when the
// status is a failure, so the caller must destroy it in both cases.
MStatus EncodeStrip(OMCM_CMgr* manager, const MdMultiThreadEncoder* encoder, MStream* stream,
                    MdBitmap* bitmap, uint32_t firstRow, int32_t rowCount, MCodec** codec) {
    uint32_t hSub = 1, vSub = 1, bits = 8, planes = 1, interleave = 1;
    MStatus status =
        MdUtilsFormatColorIDEx(bitmap->colorId, &hSub, &vSub, &bits, &planes, &interleave);
    if (status != MOK) return status;
    // The strip's chroma rows start at firstRow / vSub: a first row inside a
    // chroma sample would mix two strips' chroma.
    if (firstRow % vSub != 0) return MERR_INVALID_PARAM;
    const uint32_t oldId = MdUtilPixelFormatNew2Old(bitmap->colorId);
    // The size given is that of the whole image, although this stream receives only rowCount rows.
    MCodecEncodeParams params = {stream, encoder->width,   encoder->height,
                                 oldId,  kStripResolution, kStripResolution};
    status = MCodec_EncodeCreate(manager, &params, MD_FILE_FORMAT_JPEG, 0, codec);
    if (status != MOK) return status;
    int32_t quality = encoder->quality;
    status = MCodec_SetProp(*codec, MCODEC_PROP_JPEG_QUALITY, &quality, int32_t(sizeof quality));
    uint32_t source = oldId;
    if (status == MOK)
        status =
            MCodec_SetProp(*codec, MCODEC_PROP_ENCODER_FORMAT, &source, int32_t(sizeof source));
    int32_t stripMode = 1;
    if (status == MOK)
        status = MCodec_SetProp(*codec, MCODEC_PROP_JPEG_STRIP_MODE, &stripMode,
                                int32_t(sizeof stripMode));
    if (status != MOK) return status;

    // The row is widened to 64 bits before the multiplication, so a large offset does not wrap.
    uint8_t* start[3] = {bitmap->plane[0] + int64_t(firstRow) * bitmap->pitch[0], bitmap->plane[1],
                         bitmap->plane[2]};
    // Chroma planes advance by their own row count: with firstRow 32 and vSub 2, luma starts at
    // row 32 and both chroma planes at row 16. A null chroma plane stays null.
    if (planes == 3) {
        for (int k = 1; k < 3; ++k)
            if (bitmap->plane[k])
                start[k] = bitmap->plane[k] + int64_t(firstRow / vSub) * bitmap->pitch[k];
    }
    // A local copy goes to the codec, so the caller's count cannot be changed by the call.
    int32_t rows = rowCount;
    return MCodec_EncodeScanlines(*codec, start, bitmap->pitch, &rows);
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

// Only records the settings; no codec is made until a strip is encoded. Strips take the record as
// const, so several threads can share one.
MStatus MdMultiThread_CreateEncoder(int32_t width, int32_t height, int32_t format, int32_t quality,
                                    MdMultiThreadEncoder** encoder) {
    if (!encoder || format != MD_FILE_FORMAT_JPEG || quality > 100 || quality < 0)
        return MERR_INVALID_PARAM;
    if (width <= 0 || height <= 0) return MERR_INVALID_PARAM;
    // Allocated with a null memory handle, and so freed with a null one.
    auto* e = static_cast<MdMultiThreadEncoder*>(
        MMemAlloc(nullptr, int32_t(sizeof(MdMultiThreadEncoder))));
    if (!e) return MERR_NO_MEMORY;
    e->width = width;
    e->height = height;
    e->quality = quality < kMinQuality ? kMinQuality : quality;
    *encoder = e;
    return MOK;
}

// The codec lives for this one call, so nothing carries over from one strip to the next.
MStatus MdMultiThread_Encode(OMCM_CMgr* manager, const MdMultiThreadEncoder* encoder,
                             MStream* stream, MdBitmap* bitmap, const uint32_t* firstRow,
                             int32_t* rowCount) {
    if (!manager || !encoder || !stream || !bitmap || !firstRow || !rowCount)
        return MERR_INVALID_PARAM;
    // The strip must lie inside both the bitmap and the image.
    const int64_t first = *firstRow, count = *rowCount;
    // The sum is taken in 64 bits: a first row of 4294967295 with a count of 16 gives 4294967311
    // and is refused, where 32 bits would wrap to 15 and pass.
    if (count <= 0 || first + count > bitmap->height || first + count > encoder->height ||
        bitmap->width != encoder->width || !BitmapHoldsRows(*bitmap))
        return MERR_INVALID_PARAM;
    MCodec* codec = nullptr;
    MStatus status = EncodeStrip(manager, encoder, stream, bitmap, *firstRow, *rowCount, &codec);
    if (codec) {
        // Destroying the codec can itself fail, and that failure is reported unless an earlier one
        // is already held.
        const MStatus finished = MCodec_Destroy(codec);
        if (status == MOK) status = finished;
    }
    return FilterStatus(status, kSaveAllowList);
}

// Frees the settings only, so it must wait until no thread is still encoding with them.
MStatus MdMultiThread_DestoryEncoder(MdMultiThreadEncoder* encoder) {
    if (!encoder) return MERR_INVALID_PARAM;
    MMemFree(nullptr, encoder);
    return MOK;
}
