// The strip decoder: a JPEG decoded top to bottom into caller-supplied strips
// of rows, one region call of the codec object per strip.
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec.h"
#include "imaging/codec/codec_object.h"

// Create opens the codec on the stream and fixes the output size and pixel format, Scanlines fills
// one strip per call, and Destroy closes the codec and frees the handle. The calls share
// linesDecoded, which decides where the next strip starts; nothing here moves it back, so rows
// cannot be skipped or read again. The stream is borrowed: creation seeks it to its start, and it
// must stay valid until Destroy has put it back at savedPosition.
struct MdDecoder {
    MCodec* codec;
    MStream* stream;
    int32_t outputWidth, outputHeight;
    int32_t imageWidth, imageHeight;
    uint32_t colorId;
    int32_t linesDecoded;
    int32_t savedPosition;
};

namespace lupex::imaging {
namespace {

// May fail with d->codec already set; the codec is not released here but by MdDecoder_Create.
MStatus OpenStrips(OMCM_CMgr* manager, MdDecoder* d, const int32_t* outputSize) {
    MStatus status = MCodec_DecodeCreate(manager, d->stream, 0, &d->codec);
    if (status != MOK) return status;
    MdSize image = {};
    status = MCodec_GetProp(d->codec, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
    if (status != MOK) return status;
    d->imageWidth = image.width;
    d->imageHeight = image.height;
    // Without a requested size the output has the image's own size; otherwise the codec is asked
    // to scale to it.
    d->outputWidth = outputSize ? outputSize[0] : image.width;
    d->outputHeight = outputSize ? outputSize[1] : image.height;
    if (d->outputWidth <= 0 || d->outputHeight <= 0) return MERR_INVALID_PARAM;
    // The region is in output pixels, not image pixels. It covers the whole output for now, and
    // MdDecoder_Scanlines narrows it to one strip at a time.
    MIntRect region = {0, 0, d->outputWidth, d->outputHeight};
    status = MCodec_SetProp(d->codec, MCODEC_PROP_REGION, &region, int32_t(sizeof region));
    MdSize output = {d->outputWidth, d->outputHeight};
    if (status == MOK)
        status = MCodec_SetProp(d->codec, MCODEC_PROP_OUTPUT_SIZE, &output, int32_t(sizeof output));
    int32_t resize = MCODEC_RESIZE_BILINEAR;
    if (status == MOK)
        status = MCodec_SetProp(d->codec, MCODEC_PROP_RESIZE_MODE, &resize, int32_t(sizeof resize));
    // The codec property takes the old format id, while d->colorId keeps the new one because
    // strips are compared against it.
    uint32_t oldId = MdUtilPixelFormatNew2Old(d->colorId);
    if (status == MOK)
        status = MCodec_SetProp(d->codec, MCODEC_PROP_PIXEL_FORMAT, &oldId, int32_t(sizeof oldId));
    // A size the strips would be refused for is refused at once.
    if (status == MOK) status = CheckRegionLimits(d->codec);
    return status;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdDecoder_Create(OMCM_CMgr* manager, MStream* stream, int32_t format,
                         const int32_t* outputSize, uint32_t colorId, MdDecoder** decoder) {
    if (!manager || !stream || !decoder || colorId == 0) return MERR_INVALID_PARAM;
    *decoder = nullptr;
    if (format == 0) {
        uint32_t detected = 0;
        MStatus status = MdGetImgFileFormat(manager, stream, &detected);
        if (status != MOK) return FilterStatus(status, kLoadAllowList);
        format = int32_t(detected);
    }
    // Applies to a detected format as well as to one the caller named.
    if (format != MD_FILE_FORMAT_JPEG) return MERR_INVALID_PARAM;
    auto* d = static_cast<MdDecoder*>(MMemAlloc(nullptr, int32_t(sizeof(MdDecoder))));
    if (!d) return MERR_NO_MEMORY;
    // Zeroing starts linesDecoded at row 0 and leaves codec null until OpenStrips sets it.
    std::memset(d, 0, sizeof *d);
    d->stream = stream;
    d->colorId = colorId;
    // Must be read before the seek below, or the caller's position would be lost. A negative value
    // means there is no position to go back to.
    d->savedPosition = MStreamTell(stream);
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    MStatus status = OpenStrips(manager, d, outputSize);
    if (status != MOK) {
        MCodec_Destroy(d->codec);
        if (d->savedPosition >= 0) MStreamSeek(stream, MSTREAM_SEEK_START, d->savedPosition);
        MMemFree(nullptr, d);
        return FilterStatus(status, kLoadAllowList);
    }
    *decoder = d;
    return MOK;
}

MStatus MdDecoder_Scanlines(MdDecoder* decoder, MdBitmap* strip) {
    if (!decoder || !strip || !decoder->codec) return MERR_INVALID_PARAM;
    if (strip->colorId != decoder->colorId || strip->width != decoder->outputWidth ||
        !BitmapHoldsRows(*strip))
        return MERR_INVALID_PARAM;
    const int32_t remaining = decoder->outputHeight - decoder->linesDecoded;
    // Once all rows are out, a further call gets this error; there is no separate end-of-image
    // status.
    if (remaining <= 0 || strip->height <= 0) return MERR_INVALID_PARAM;
    // The last strip may be taller than what is left: with outputHeight 100 and 96 lines decoded,
    // a 16-row strip receives only 4 rows.
    const int32_t n = strip->height < remaining ? strip->height : remaining;
    // The next strip's chroma rows start where this strip's end: a strip
    // that is not the last must end on a chroma row.
    uint32_t vSub = 1;
    // With vSub 2 and 40 rows remaining, a 15-row strip is refused, but with exactly 15 remaining
    // it passes because n equals remaining.
    if (MdUtilsFormatColorID(decoder->colorId, nullptr, &vSub, nullptr, nullptr) == MOK &&
        vSub > 1 && n < remaining && n % int32_t(vSub) != 0)
        return MERR_INVALID_PARAM;
    // The bottom edge is exclusive: 32 lines decoded and n of 16 give rows 32 to 47.
    MIntRect region = {0, decoder->linesDecoded, decoder->outputWidth, decoder->linesDecoded + n};
    MStatus status =
        MCodec_SetProp(decoder->codec, MCODEC_PROP_REGION, &region, int32_t(sizeof region));
    if (status != MOK) return status;
    int32_t first = decoder->linesDecoded, count = n;
    status = MCodec_DecodeScanlines(decoder->codec, strip->plane, strip->pitch, &first, &count);
    // Advances on success only, so after a failure the next call asks for the same rows again.
    if (status == MOK) decoder->linesDecoded += n;
    return status;
}

MStatus MdDecoder_Destroy(MdDecoder* decoder) {
    if (!decoder) return MOK;
    if (decoder->codec) {
        MStatus status = MCodec_Destroy(decoder->codec);
        if (status != MOK) return status;
    }
    // Comes after the codec is destroyed, so that nothing the codec does to the stream can undo
    // the restored position.
    if (decoder->savedPosition >= 0)
        MStreamSeek(decoder->stream, MSTREAM_SEEK_START, decoder->savedPosition);
    MMemFree(nullptr, decoder);
    return MOK;
}
