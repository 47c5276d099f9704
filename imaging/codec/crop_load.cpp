// Loads of one rectangle of an image seen at a view size: into a bitmap, and
// (for JPEG) straight into a new file through an encoder, 16 rows at a time.
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec/bitmap_load.h"
#include "imaging/detect/header_detect.h"

namespace lupex::imaging {
namespace {

// Every band but the last has this height, and so has the strip bitmap, which keeps the file
// crop's pixel memory the same for a tall crop as for a short one. CropToStream aligns the crop's
// top to vSub and then steps by 16, so with a vSub of 1, 2 or 4 each band also starts on a whole
// chroma row.
constexpr int32_t kCropBandRows = 16;
constexpr int32_t kCropQuality = 90;
constexpr int32_t kCropResolution = 1000;

// One even edge is enough to make this false, and the callers then leave the rectangle as it came.
bool AllEdgesOdd(const MIntRect& r) {
    return (r.left & 1) && (r.top & 1) && (r.right & 1) && (r.bottom & 1);
}

// The rectangle comes by value, so the codec is given the address of a copy and the caller's
// rectangle stays as it was.
MStatus SetRect(MCodec* codec, uint32_t id, MIntRect r) {
    return MCodec_SetProp(codec, id, &r, int32_t(sizeof r));
}

MStatus SetSize(MCodec* codec, int32_t w, int32_t h) {
    MdSize s = {w, h};
    return MCodec_SetProp(codec, MCODEC_PROP_OUTPUT_SIZE, &s, int32_t(sizeof s));
}

MStatus SetWord(MCodec* codec, uint32_t id, uint32_t v) {
    return MCodec_SetProp(codec, id, &v, int32_t(sizeof v));
}

struct Position {
    MStream* stream;
    // A negative value means no usable position was obtained, and Restore then leaves the stream
    // where it is.
    int32_t at;
    void Restore() const {
        if (at >= 0) MStreamSeek(stream, MSTREAM_SEEK_START, at);
    }
};

// JPEG and the other formats part ways here. For JPEG the codec is given the rectangle as its
// region and delivers only those rows; for the rest the full image is decoded and the rectangle is
// cut out afterwards. The codec and any temporary bitmap belong to own, so the early returns need
// no cleanup.
MStatus CropInto(OMCM_CMgr* manager, MStream* stream, int32_t format, int32_t viewWidth,
                 int32_t viewHeight, MIntRect* rect, MdBitmap* bitmap, LoadResources* own) {
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    MStatus status = MCodec_DecodeCreate(manager, stream, 0, &own->codec);
    if (status != MOK) return status;
    MCodec* codec = own->codec;
    const bool jpeg = format == MD_FILE_FORMAT_JPEG;
    if (jpeg) {
        if (AllEdgesOdd(*rect)) {
            // Both edges are odd here, so each drops by one and the width is kept: 3..103 becomes
            // 2..102, still 100 wide. The caller sees the moved edges.
            rect->left &= ~1;
            rect->right &= ~1;
        }
        status = SetRect(codec, MCODEC_PROP_REGION, *rect);
        if (status != MOK) return status;
    }
    status = SetSize(codec, viewWidth, viewHeight);
    // Only JPEG depends on the codec scaling to the view size. Other formats may refuse it, and
    // the size they really deliver is accounted for through delivered below.
    if (jpeg && status != MOK) return status;
    SetWord(codec, MCODEC_PROP_RESIZE_MODE, 2);
    status = SetWord(codec, MCODEC_PROP_PIXEL_FORMAT, MdUtilPixelFormatNew2Old(bitmap->colorId));
    if (status != MOK) return status;
    MdSize delivered = {viewWidth, viewHeight};
    const int32_t passes = SettleCodecFormat(codec, format, &delivered);
    // Taken after the edges were evened, so it matches the region the JPEG codec was given.
    const MdSize rectSize = {rect->right - rect->left, rect->bottom - rect->top};
    status = PrepareLoadTarget(nullptr, rectSize, bitmap, own);
    if (status != MOK) return status;
    const bool gif = format == MD_FILE_FORMAT_GIF;
    // The planes are set to 255, white in the RGB formats CropLoad lets through, before decoding,
    // so pixels the decode doesn't write stay white.
    if (gif) FillBitmapPlanes(255, bitmap);

    MdBitmap& temp = own->temporary;
    if (jpeg) {
        // The JPEG region is already cut and scaled to the view, so a 100x50 rectangle goes
        // straight into a 100x50 bitmap. Any other bitmap size needs a temporary of the
        // rectangle's size and a resample.
        if (rectSize.width == bitmap->width && rectSize.height == bitmap->height)
            return DecodeBitmapLines(codec, 1, false, viewWidth, viewHeight, bitmap, 0, 0);
        status = MakeLoadTemporary(own, bitmap->colorId, rectSize, false);
        if (status == MOK)
            status = DecodeBitmapLines(codec, 1, false, viewWidth, viewHeight, &temp, 0, 0);
        return status == MOK ? MdBitmapResample(manager, &temp, bitmap) : status;
    }
    // Decoding straight into the bitmap is possible only when nothing has to be cut or scaled: the
    // rectangle must start at 0,0 and the rectangle, the bitmap and the delivered image must all
    // have the same size.
    const bool whole = rect->left == 0 && rect->top == 0 && rect->right == bitmap->width &&
                       rect->bottom == bitmap->height;
    if (delivered.width == bitmap->width && delivered.height == bitmap->height && whole)
        return DecodeImageInto(codec, format, passes, bitmap);
    status = MakeLoadTemporary(own, bitmap->colorId, delivered, gif);
    if (status != MOK) return status;
    status = DecodeImageInto(codec, format, passes, &temp);
    if (status != MOK) return status;
    // The rectangle in the delivered image through 16.16 factors, 64-bit.
    const int64_t fx = int64_t(delivered.width) * 65536 / viewWidth;
    // The divisors can't be zero, since CropLoad refuses views that aren't positive. In 32 bits
    // the product would overflow from 32768 pixels on.
    const int64_t fy = int64_t(delivered.height) * 65536 / viewHeight;
    // Adding 0x8000, half of 65536, rounds to the nearest pixel. With 100 pixels delivered for a
    // view of 300, fx is 21845 and a left of 30 gives 688118 >> 16, which is 10.
    const int64_t left = (fx * rect->left + 0x8000) >> 16;
    const int64_t top = (fy * rect->top + 0x8000) >> 16;
    // The size is rounded on its own and added to the rounded start, so the two roundings can pass
    // the image's edge. With 50 delivered for a view of 100, a rectangle 1..100 gives left 1 and
    // width 50, so right is 51 and is cut to 50.
    int64_t right = left + ((int64_t(rectSize.width) * fx + 0x8000) >> 16);
    int64_t bottom = top + ((int64_t(rectSize.height) * fy + 0x8000) >> 16);
    if (right > delivered.width) right = delivered.width;
    if (bottom > delivered.height) bottom = delivered.height;
    const MIntRect from = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    const MIntRect to = {0, 0, bitmap->width, bitmap->height};
    status = MdBitmapCropRotFlipResample(manager, &temp, bitmap, &from, &to, 0, 0);
    // On this path the caller gets back the bitmap's own bounds in place of the view rectangle
    // passed in.
    if (status == MOK) *rect = to;
    return status;
}

// Checks the arguments and the format, then has CropInto do the load. On failure the stream goes
// back to where the caller had it; on success it stays where decoding left it.
MStatus CropLoad(OMCM_CMgr* manager, MStream* stream, int32_t viewWidth, int32_t viewHeight,
                 MIntRect* rect, MdBitmap* bitmap) {
    if (!manager || !stream || !rect || !bitmap) return MERR_INVALID_PARAM;
    if (viewWidth <= 0 || viewHeight <= 0 || !MdUtilIsRectValid(rect, viewWidth, viewHeight))
        return MERR_INVALID_PARAM;
    // Taken before the format probe reads from the stream, so a refusal can undo that too.
    const Position entry = {stream, MStreamTell(stream)};
    uint32_t format = 0;
    MStatus status = MdGetImgFileFormat(manager, stream, &format);
    if (status != MOK || !MdUtils_bSupportedFileFormat(format) ||
        ColorFamily(bitmap->colorId) != MD_COLOR_FAMILY_RGB) {
        entry.Restore();
        return MERR_INVALID_PARAM;
    }
    LoadResources own;
    status = CropInto(manager, stream, int32_t(format), viewWidth, viewHeight, rect, bitmap, &own);
    // Set from the raw result, before FilterStatus can replace the status.
    own.succeeded = status == MOK;
    status = FilterStatus(status, kLoadAllowList);
    if (status != MOK) entry.Restore();
    return status;
}

// The file crop's decoder and encoder, released with the holder.
struct CropCodecs {
    MCodec* decoder = nullptr;
    MCodec* encoder = nullptr;
    MdBitmap strip = {};
    ~CropCodecs() {
        MCodec_Destroy(decoder);
        MCodec_Destroy(encoder);
        if (strip.plane[0]) MdBitmapFree(&strip);
    }
};

// Decodes the crop band by band into one strip and hands each band to the encoder. The rectangle
// must be final before the encoder is created, because the encoder's size comes from it.
MStatus CropToStream(OMCM_CMgr* manager, MStream* input, int32_t viewWidth, int32_t viewHeight,
                     MIntRect* rect, int32_t outputFormat, MStream* output) {
    MStreamSeek(input, MSTREAM_SEEK_START, 0);
    CropCodecs c;
    MStatus status = MCodec_DecodeCreate(manager, input, 0, &c.decoder);
    if (status != MOK) return status;
    if (AllEdgesOdd(*rect)) {
        // Here the far edges drop, and the near ones are left to the chroma alignment below. With
        // 2x2 subsampling, 3,5,103,55 becomes 3,5,102,54 and then 2,4,102,54, an even 100x50.
        rect->right &= ~1;
        rect->bottom &= ~1;
    }
    status = SetRect(c.decoder, MCODEC_PROP_REGION, *rect);
    if (status == MOK) status = SetSize(c.decoder, viewWidth, viewHeight);
    if (status == MOK) status = SetWord(c.decoder, MCODEC_PROP_RESIZE_MODE, 2);
    // BMP and PNG are written from RGB565. For JPEG output the decoder's own component format
    // replaces it, so the planes pass from decoder to encoder without a trip through RGB.
    uint32_t format = MdUtilPixelFormatNew2Old(MD_COLOR_RGB565);
    if (status == MOK && outputFormat == MD_FILE_FORMAT_JPEG)
        status = MCodec_GetProp(c.decoder, MCODEC_PROP_COMPONENT_FORMAT, &format,
                                int32_t(sizeof format));
    if (status != MOK) return status;
    // A subsampled file starts on a whole chroma sample: its planes cannot
    // begin inside one.
    uint32_t hSub = 1, vSub = 1, bits = 8, planes = 1;
    MdUtilsFormatOldColorID(format, &hSub, &vSub, &bits, &planes);
    rect->left -= rect->left % int32_t(hSub);
    rect->top -= rect->top % int32_t(vSub);
    // The decoder still holds the rectangle from before the alignment, so it is set again.
    status = SetRect(c.decoder, MCODEC_PROP_REGION, *rect);
    if (status == MOK) status = SetWord(c.decoder, MCODEC_PROP_PIXEL_FORMAT, format);
    if (status != MOK) return status;

    const int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
    MCodecEncodeParams params = {output, w, h, format, kCropResolution, kCropResolution};
    status = MCodec_EncodeCreate(manager, &params, uint32_t(outputFormat), 0, &c.encoder);
    if (status != MOK) return status;
    if (outputFormat == MD_FILE_FORMAT_JPEG) {
        status = SetWord(c.encoder, MCODEC_PROP_JPEG_QUALITY, kCropQuality);
        if (status != MOK) return status;
    }
    status = SetWord(c.encoder, MCODEC_PROP_ENCODER_FORMAT, format);
    if (status != MOK) return status;
    // The codecs and the bitmaps number pixel formats differently, so format is translated for the
    // strip.
    c.strip.colorId = MdUtilsOldColorID2New(format);
    c.strip.width = w;
    c.strip.height = kCropBandRows;
    status = MdBitmapAlloc(&c.strip);
    if (status != MOK) return status;
    // For rows 4..54 the bands are 4..20, 20..36, 36..52 and 52..54. first is counted from the
    // crop's top, giving 0, 16, 32 and 48, and the last band fills only two rows of the strip.
    for (int32_t top = rect->top; top < rect->bottom;) {
        const int32_t bottom =
            top + kCropBandRows < rect->bottom ? top + kCropBandRows : rect->bottom;
        SetRect(c.decoder, MCODEC_PROP_REGION, {rect->left, top, rect->right, bottom});
        int32_t first = top - rect->top, count = bottom - top;
        status = MCodec_DecodeScanlines(c.decoder, c.strip.plane, c.strip.pitch, &first, &count);
        if (status != MOK) return status;
        // count was passed to the decoder by address, so the encoder's row count is taken afresh
        // from the band.
        int32_t rows = bottom - top;
        status = MCodec_EncodeScanlines(c.encoder, c.strip.plane, c.strip.pitch, &rows);
        if (status != MOK) return status;
        top = bottom;
    }
    // The encoder writes the file's last bytes as it goes.
    status = MCodec_Destroy(c.encoder);
    // Cleared whatever the status, or the destructor of c would destroy the encoder a second time.
    c.encoder = nullptr;
    return status;
}

bool IsCropOutputFormat(int32_t f) {
    return f == MD_FILE_FORMAT_BMP || f == MD_FILE_FORMAT_JPEG || f == MD_FILE_FORMAT_PNG;
}

// The file crop's argument rules, before anything is opened.
bool CropArgumentsValid(int32_t viewWidth, int32_t viewHeight, const MIntRect* rect,
                        int32_t outputFormat) {
    return rect && viewWidth > 0 && viewHeight > 0 &&
           MdUtilIsRectValid(rect, viewWidth, viewHeight) && IsCropOutputFormat(outputFormat);
}

// A probe that fails counts as not JPEG.
bool IsJpegStream(OMCM_CMgr* manager, MStream* input) {
    uint32_t format = 0;
    return MdGetImgFileFormat(manager, input, &format) == MOK && format == MD_FILE_FORMAT_JPEG;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdBitmapLoadFilewithCrop(OMCM_CMgr* manager, MStream* stream, int32_t viewWidth,
                                 int32_t viewHeight, MIntRect* rect, MdBitmap* bitmap) {
    return CropLoad(manager, stream, viewWidth, viewHeight, rect, bitmap);
}

MStatus MdBitmapLoadFilewithCrop2(OMCM_CMgr* manager, const char* fileName, int32_t viewWidth,
                                  int32_t viewHeight, MIntRect* rect, MdBitmap* bitmap) {
    // fileName and bitmap are checked before the file is opened; the remaining arguments are
    // checked by CropLoad once the stream exists.
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    return LoadFromFile(fileName, [&](MStream* s) {
        return CropLoad(manager, s, viewWidth, viewHeight, rect, bitmap);
    });
}

// Only the input must be JPEG; the output may also be BMP or PNG. rect is updated in place to the
// aligned crop. After a failure the input is moved back, but the output keeps whatever was already
// written.
MStatus MdBitmapJpgFileCrop(OMCM_CMgr* manager, MStream* input, int32_t viewWidth,
                            int32_t viewHeight, MIntRect* rect, int32_t outputFormat,
                            MStream* output) {
    if (!manager || !input || !output ||
        !CropArgumentsValid(viewWidth, viewHeight, rect, outputFormat))
        return MERR_INVALID_PARAM;
    if (!IsJpegStream(manager, input)) return MERR_INVALID_PARAM;
    const Position entry = {input, MStreamTell(input)};
    MStatus status =
        CropToStream(manager, input, viewWidth, viewHeight, rect, outputFormat, output);
    if (status != MOK) entry.Restore();
    return FilterStatus(status, kLoadAllowList);
}

MStatus MdBitmapJpgFileCrop2(OMCM_CMgr* manager, const char* inputName, int32_t viewWidth,
                             int32_t viewHeight, MIntRect* rect, int32_t outputFormat,
                             const char* outputName) {
    // Arguments are checked before either file is opened, so a bad call leaves an existing output
    // file untouched.
    if (!manager || !inputName || !outputName ||
        !CropArgumentsValid(viewWidth, viewHeight, rect, outputFormat))
        return MERR_INVALID_PARAM;
    MStream* input = MStreamOpenFromFileS(inputName, MSTREAM_MODE_READ);
    if (!input) return MERR_SHORT_READ;
    // The input is refused before the output file is made or replaced.
    if (!IsJpegStream(manager, input)) {
        MStreamClose(input);
        return MERR_INVALID_PARAM;
    }
    MStream* output = MStreamOpenFromFileS(outputName, MSTREAM_MODE_WRITE);
    if (!output) {
        MStreamClose(input);
        return MERR_WRITE;
    }
    MStatus status =
        MdBitmapJpgFileCrop(manager, input, viewWidth, viewHeight, rect, outputFormat, output);
    // CropToStream has released its codecs by now, so nothing there still uses the input. The
    // output isn't closed here: FinishOutputFile takes it along with its name and the crop's
    // status.
    MStreamClose(input);
    return FinishOutputFile(output, outputName, status);
}
