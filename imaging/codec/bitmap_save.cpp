// MdBitmapSave: a whole bitmap into an encoded file through an encoding codec
// object, which converts the bitmap's rows to the encoder's input format.
#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec.h"

namespace lupex::imaging {
namespace {

constexpr int32_t kSaveQuality = 90;
constexpr int32_t kMinQuality = 3;
// Pixels per metre given to the encoder, which the JPEG encoder ignores.
constexpr int32_t kSaveResolution = 1000;

bool IsSavable(int32_t format) {
    return format != MD_FILE_FORMAT_GIF && format != MD_FILE_FORMAT_WBMP;
}

// Once the encoder is created it stays in *codec even if a later step fails, so the caller must
// destroy it whatever status comes back. The steps run in a fixed order: creation, the options of
// the format, the input pixel format, then the rows.
MStatus Encode(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
               int32_t quality, uint32_t fileColorId, MCodec** codec) {
    if (!BitmapHoldsRows(*bitmap)) return MERR_INVALID_PARAM;
    // fileColorId is the pixel layout wanted in the file and is given at creation. The bitmap's
    // own layout follows below as MCODEC_PROP_ENCODER_FORMAT. The two may differ, and both go in
    // as old ids.
    MCodecEncodeParams params = {stream,          bitmap->width,
                                 bitmap->height,  MdUtilPixelFormatNew2Old(fileColorId),
                                 kSaveResolution, kSaveResolution};
    MStatus status = MCodec_EncodeCreate(manager, &params, uint32_t(format), 0, codec);
    if (status != MOK) return status;
    if (format == MD_FILE_FORMAT_JPEG) {
        // Quality matters to JPEG alone; for other formats even an out-of-range value is ignored.
        // Here -1 and 101 are refused, while 0, 1 and 2 are raised to 3.
        if (quality > 100 || quality < 0) return MERR_INVALID_PARAM;
        if (quality < kMinQuality) quality = kMinQuality;
        status =
            MCodec_SetProp(*codec, MCODEC_PROP_JPEG_QUALITY, &quality, int32_t(sizeof quality));
        if (status != MOK) return status;
    } else if (format == MD_FILE_FORMAT_BMP) {
        int32_t option = 1;
        // The result is dropped, so a component that refuses this option still gets the rows.
        MCodec_SetProp(*codec, MCODEC_PROP_BMP_ENCODE_OPTION, &option, int32_t(sizeof option));
    }
    uint32_t source = MdUtilPixelFormatNew2Old(bitmap->colorId);
    status = MCodec_SetProp(*codec, MCODEC_PROP_ENCODER_FORMAT, &source, int32_t(sizeof source));
    if (status != MOK) return status;
    // A local copy, because the row count goes in by address and the bitmap's own height must stay
    // as it is.
    int32_t rows = bitmap->height;
    return MCodec_EncodeScanlines(*codec, bitmap->plane, bitmap->pitch, &rows);
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdBitmapSaveEx(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                       int32_t quality, uint32_t fileColorId) {
    if (!manager || !stream || !bitmap || format == 0) return MERR_INVALID_PARAM;
    if (!IsSavable(format)) return MERR_UNSUPPORTED;
    // Still null if Encode refuses the bitmap before creating a codec; the check below then skips
    // the destruction.
    MCodec* codec = nullptr;
    MStatus status = Encode(manager, stream, format, bitmap, quality, fileColorId, &codec);
    // Destroying the codec object lets the component finish the file; a
    // file it cannot finish is the save's failure.
    if (codec) {
        const MStatus finished = MCodec_Destroy(codec);
        // An encoding error takes precedence over one from finishing the file, since it came
        // first.
        if (status == MOK) status = finished;
    }
    return FilterStatus(status, kSaveAllowList);
}

MStatus MdBitmapSave(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap) {
    if (!manager || !stream || !bitmap || format == 0) return MERR_INVALID_PARAM;
    if (!IsSavable(format)) return MERR_UNSUPPORTED;
    // Passing the bitmap's own colorId asks for a file in the layout the bitmap already has.
    return FilterStatus(
        MdBitmapSaveEx(manager, stream, format, bitmap, kSaveQuality, bitmap->colorId),
        kSaveAllowList);
}

MStatus MdBitmapSave2(OMCM_CMgr* manager, const char* fileName, int32_t format, MdBitmap* bitmap) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    MStream* stream = MStreamOpenFromFileS(fileName, MSTREAM_MODE_WRITE);
    if (!stream) return MERR_WRITE;
    MStatus status = MdBitmapSave(manager, stream, format, bitmap);
    // Data still buffered may fail to reach the file at closing.
    if (!MStreamClose(stream) && status == MOK) status = MERR_WRITE;
    return FilterStatus(status, kSaveAllowList);
}

MStatus MdBitmapSaveEx2(OMCM_CMgr* manager, const char* fileName, int32_t format, MdBitmap* bitmap,
                        int32_t quality, uint32_t fileColorId) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    MStream* stream = MStreamOpenFromFileS(fileName, MSTREAM_MODE_WRITE);
    if (!stream) return MERR_WRITE;
    MStatus status = MdBitmapSaveEx(manager, stream, format, bitmap, quality, fileColorId);
    // As in MdBitmapSave2, a failed close turns a successful save into MERR_WRITE but does not
    // hide an earlier error.
    if (!MStreamClose(stream) && status == MOK) status = MERR_WRITE;
    return FilterStatus(status, kSaveAllowList);
}
