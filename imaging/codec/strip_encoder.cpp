// The strip encoder: one JPEG written from strips of rows, top to bottom.
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec.h"

// Create opens a JPEG codec on the caller's stream for a fixed width, height and pixel format,
// Scanlines feeds it strips, and Destroy closes it. The calls share linesWritten, which limits
// each strip to the rows still missing and marks when the image is full. Destroy is a required
// last step whose status matters, since closing the codec can still fail.
struct MdEncoder {
    MCodec* codec;
    int32_t width, height;
    uint32_t colorId;
    int32_t linesWritten;
};

namespace lupex::imaging {
namespace {

constexpr int32_t kStripQuality = 85;
constexpr int32_t kStripResolution = 1000;
// The JPEG encoder codes whole MCU rows of up to 16 lines.
constexpr int32_t kStripRowMultiple = 16;

// A failure after the codec is created leaves it in e->codec for MdEncoder_Create to destroy.
MStatus OpenStrips(OMCM_CMgr* manager, MStream* stream, MdEncoder* e) {
    MCodecEncodeParams params = {stream,           e->width,
                                 e->height,        MdUtilPixelFormatNew2Old(e->colorId),
                                 kStripResolution, kStripResolution};
    MStatus status = MCodec_EncodeCreate(manager, &params, MD_FILE_FORMAT_JPEG, 0, &e->codec);
    if (status != MOK) return status;
    int32_t quality = kStripQuality;
    status = MCodec_SetProp(e->codec, MCODEC_PROP_JPEG_QUALITY, &quality, int32_t(sizeof quality));
    if (status != MOK) return status;
    uint32_t source = MdUtilPixelFormatNew2Old(e->colorId);
    return MCodec_SetProp(e->codec, MCODEC_PROP_ENCODER_FORMAT, &source, int32_t(sizeof source));
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdEncoder_Create(OMCM_CMgr* manager, MStream* stream, int32_t format, const int32_t* size,
                         uint32_t colorId, MdEncoder** encoder) {
    if (!manager || !stream || !size || !encoder || format == 0) return MERR_INVALID_PARAM;
    *encoder = nullptr;
    // A format of 0 was already refused as a bad parameter; another known or unknown format is
    // reported as unsupported instead.
    if (format != MD_FILE_FORMAT_JPEG) return MERR_UNSUPPORTED;
    if (size[0] <= 0 || size[1] <= 0) return MERR_INVALID_PARAM;
    auto* e = static_cast<MdEncoder*>(MMemAlloc(nullptr, int32_t(sizeof(MdEncoder))));
    if (!e) return MERR_NO_MEMORY;
    // Leaves codec null, which is how the failure path below tells whether there is a codec to
    // destroy.
    std::memset(e, 0, sizeof *e);
    e->width = size[0];
    e->height = size[1];
    e->colorId = colorId;
    MStatus status = OpenStrips(manager, stream, e);
    if (status != MOK) {
        if (e->codec) MCodec_Destroy(e->codec);
        MMemFree(nullptr, e);
        return FilterStatus(status, kSaveAllowList);
    }
    *encoder = e;
    return MOK;
}

MStatus MdEncoder_Scanlines(MdEncoder* encoder, MdBitmap* strip) {
    if (!encoder || !strip) return MERR_INVALID_PARAM;
    // Only the strip that reaches the image's end may have an odd height. For 40 rows, strips of
    // 16, 16 and 8 pass because 32 + 8 is not below 40, while an 8-row first strip is refused. The
    // sum is 64-bit so that a huge strip height cannot overflow it.
    if (strip->height % kStripRowMultiple != 0 &&
        int64_t(encoder->linesWritten) + strip->height < encoder->height)
        return MERR_UNSUPPORTED;
    if (!encoder->codec || strip->width != encoder->width || strip->colorId != encoder->colorId ||
        encoder->linesWritten >= encoder->height || !BitmapHoldsRows(*strip))
        return MERR_INVALID_PARAM;
    const int32_t remaining = encoder->height - encoder->linesWritten;
    // Rows beyond the image's end are ignored: with 32 of 40 rows written, a 16-row strip gives n
    // = 8.
    int32_t n = strip->height < remaining ? strip->height : remaining;
    MStatus status = MCodec_EncodeScanlines(encoder->codec, strip->plane, strip->pitch, &n);
    // The codec received n by pointer, so the count moves by whatever n holds after the call.
    if (status == MOK) encoder->linesWritten += n;
    return status;
}

MStatus MdEncoder_Destroy(MdEncoder* encoder) {
    // Null is an error here, whereas MdDecoder_Destroy accepts it.
    if (!encoder) return MERR_INVALID_PARAM;
    // The file is finished here: its last bytes' failure is the result.
    const MStatus status = encoder->codec ? MCodec_Destroy(encoder->codec) : MOK;
    // The handle is freed even when closing the codec failed, so the caller must not use it again
    // whatever the status.
    MMemFree(nullptr, encoder);
    return status;
}
