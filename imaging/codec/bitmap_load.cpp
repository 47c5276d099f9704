// MdBitmapLoad: an encoded image in a stream into a bitmap of the caller's
// colour id and size, through a decoding codec object.
#include "imaging/codec/bitmap_load.h"

#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/color_id.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec/codec_object.h"
#include "imaging/detect/header_detect.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

// The bitmap's colour id is taken apart once for every step of the load
// (its temporary bitmap has the same id).
MStatus DecodeIntoBitmap(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                         bool alphaFlag, int32_t alpha, LoadResources* own) {
    ColorLayout decomposed;
    // Stays null for an id that cannot be taken apart. The load goes on, and the steps that need
    // the layout report unsupported themselves.
    const ColorLayout* layout =
        DecomposeColorId(bitmap->colorId, &decomposed) ? &decomposed : nullptr;
    MStatus status = MCodec_DecodeCreate(manager, stream, 0, &own->codec);
    if (status != MOK) return status;
    MCodec* codec = own->codec;
    // The status is not looked at, so a decoder that does not accept an alpha value still decodes
    // the image.
    if (alphaFlag) MCodec_SetProp(codec, MCODEC_PROP_ALPHA, &alpha, int32_t(sizeof alpha));

    MdSize image = {};
    status = MCodec_GetProp(codec, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
    if (status != MOK) return status;
    // The size has to be settled before the properties below are set, because region and output
    // size are taken from the bitmap's width and height.
    status = SizeLoadTarget(stream, image, bitmap);
    if (status != MOK) return status;

    const bool jpeg = format == MD_FILE_FORMAT_JPEG;
    const bool gif = format == MD_FILE_FORMAT_GIF;
    if (jpeg) {
        // The region covers the whole target size, starting at the origin.
        MIntRect region = {0, 0, bitmap->width, bitmap->height};
        status = MCodec_SetProp(codec, MCODEC_PROP_REGION, &region, int32_t(sizeof region));
        if (status != MOK) return status;
    }
    MdSize output = {bitmap->width, bitmap->height};
    status = MCodec_SetProp(codec, MCODEC_PROP_OUTPUT_SIZE, &output, int32_t(sizeof output));
    // Other decoders may deliver their own size; the size check after decoding looks at what they
    // do.
    if (jpeg && status != MOK) return status;

    int32_t resize = MCODEC_RESIZE_BILINEAR;
    MCodec_SetProp(codec, MCODEC_PROP_RESIZE_MODE, &resize, int32_t(sizeof resize));
    // The codec property takes the older form of the pixel format, while the bitmap itself keeps
    // its own id.
    uint32_t oldId = MdUtilPixelFormatNew2Old(bitmap->colorId);
    status = MCodec_SetProp(codec, MCODEC_PROP_PIXEL_FORMAT, &oldId, int32_t(sizeof oldId));
    if (status != MOK) return status;
    // A size the decoding will refuse is refused before the planes exist.
    if (jpeg && (status = CheckRegionLimits(codec)) != MOK) return status;
    // Allocation waits until the codec has accepted size and format, so a refusal up to this point
    // leaves a null plane 0 as it was.
    status = AllocLoadTarget(bitmap, own);
    if (status != MOK) return status;
    // A GIF frame can be smaller than the bitmap, and decoding writes only the frame's pixels. The
    // fill gives the rest a defined value; it is left out when an alpha value was passed.
    if (gif && !alphaFlag) FillBitmapPlanes(255, bitmap, layout);

    // Starts as the requested size and changes only if a PNG decoder reports another one. Other
    // formats therefore take the direct path below.
    MdSize delivered = {bitmap->width, bitmap->height};
    const int32_t passes = SettleCodecFormat(codec, format, &delivered);

    if (delivered.width == bitmap->width && delivered.height == bitmap->height)
        return DecodeImageInto(codec, format, passes, bitmap, layout);

    // The decoder delivers its own size, so the lines go into a temporary with the same colour id
    // and are scaled afterwards. Since the id is the same, the scaling involves no colour change
    // and layout still fits. LoadResources frees the temporary on every return.
    status = MakeLoadTemporary(own, bitmap->colorId, delivered, gif && !alphaFlag);
    if (status != MOK) return status;
    MdBitmap& temp = own->temporary;
    status = DecodeBitmapLines(codec, passes, false, temp.width, temp.height, &temp, 0, 0, layout);
    if (status != MOK) return status;
    return MdBitmapResample(manager, &temp, bitmap);
}

}  // namespace

MStatus FillBitmapPlanes(uint8_t value, MdBitmap* bitmap) {
    if (!bitmap) return MERR_INVALID_PARAM;
    ColorLayout l;
    return FillBitmapPlanes(value, bitmap, DecomposeColorId(bitmap->colorId, &l) ? &l : nullptr);
}

MStatus FillBitmapPlanes(uint8_t value, MdBitmap* bitmap, const ColorLayout* layout) {
    if (!bitmap) return MERR_INVALID_PARAM;
    if (!layout) return MERR_UNSUPPORTED;
    const uint32_t v = layout->vSub, planes = layout->planes;
    // With no rows there is nothing to fill, and that counts as success. It also keeps a negative
    // height out of the size calculation.
    if (bitmap->height <= 0) return MOK;
    const int64_t rows = bitmap->height;
    if (bitmap->plane[0] && bitmap->pitch[0] > 0)
        std::memset(bitmap->plane[0], value, size_t(rows * bitmap->pitch[0]));
    // Rounds up so that a last odd row has its chroma filled: 5 rows with vSub 2 give 3 chroma
    // rows.
    const int64_t chromaRows = (rows + v - 1) / v;
    if (IsSemiPlanar(bitmap->colorId)) {
        // Planes 1 and 2 lie one byte apart inside one interleaved plane.
        uint8_t* start = bitmap->plane[1];
        // Takes the lower of the two pointers that is not null, because either channel may come
        // first. One fill of pitch[1] bytes per row then covers both channels; filling from the
        // higher pointer would miss the first byte and run one past the end.
        if (!start || (bitmap->plane[2] && bitmap->plane[2] < start)) start = bitmap->plane[2];
        if (start && bitmap->pitch[1] > 0)
            std::memset(start, value, size_t(chromaRows * bitmap->pitch[1]));
        return MOK;
    }
    // A null plane or a pitch of 0 or less is skipped without an error, so partly filled plane
    // tables are accepted.
    for (int k = 1; k < 3 && planes == 3; ++k)
        if (bitmap->plane[k] && bitmap->pitch[k] > 0)
            std::memset(bitmap->plane[k], value, size_t(chromaRows * bitmap->pitch[k]));
    return MOK;
}

MStatus DecodeLinesFrom(const LineSource& source, int32_t passes, bool rowByRow, int32_t lineWidth,
                        int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top,
                        const ColorLayout* layout, bool blend, uint32_t sourceId) {
    if (!bitmap) return MERR_INVALID_PARAM;
    if (passes < 1) return MERR_FAILED;
    // A blend works on rows: whatever the frame's place, it takes the row path.
    if (!blend && !rowByRow && left == 0 && top == 0) {
        MStatus status = MOK;
        // Each pass decodes into the same planes, so a later pass works over the result of the
        // earlier ones. The first failure ends the loop.
        for (int32_t pass = 0; pass < passes && status == MOK; ++pass) {
            int32_t first = 0, count = lineCount;
            status = source.decode(source.object, bitmap->plane, bitmap->pitch, &first, &count);
        }
        return status;
    }
    if (!layout) return MERR_UNSUPPORTED;
    const uint32_t bits = layout->bits;
    // Blended lines arrive as 32-bit ARGB whatever the bitmap's own depth, so the row buffer must
    // be sized for that and not for the destination.
    const uint32_t rowBits = blend ? 32 : bits;
    MStatus status = MOK;
    int32_t rowBytes;
    if (!lupex::platform::CheckedSize(PackedRowBytes(rowBits, lineWidth), &rowBytes) ||
        rowBytes == 0)
        return MERR_INVALID_PARAM;
    auto* row = static_cast<uint8_t*>(MMemAlloc(nullptr, rowBytes));
    if (!row) return MERR_NO_MEMORY;
    // Starts the buffer at zero so that bytes the decoder leaves untouched in the first row are
    // not indeterminate. It is not cleared again between rows.
    std::memset(row, 0, size_t(rowBytes));
    // The frame clipped to the bitmap: nothing is copied outside it.
    const int64_t width =
        lineWidth < int64_t(bitmap->width) - left ? lineWidth : int64_t(bitmap->width) - left;
    // A frame of 20 lines at top 90 in a bitmap 100 high keeps 10 rows. A frame that starts below
    // the bitmap gives a value of 0 or less, which visible rejects.
    const int64_t height =
        lineCount < int64_t(bitmap->height) - top ? lineCount : int64_t(bitmap->height) - top;
    // Rounds up to whole bytes: 10 pixels take 30 bytes at 24 bits and 2 bytes at 1 bit.
    const int64_t copyBytes = width > 0 ? (int64_t(bits) * width + 7) / 8 : 0;
    // A negative offset turns copying off for the whole frame instead of clipping it. Lines are
    // still decoded when nothing is visible, so the source advances and its errors are reported.
    const bool visible = left >= 0 && top >= 0 && width > 0 && height > 0 && bitmap->plane[0];
    bool stopped = false;
    for (int32_t pass = 0; pass < passes && status == MOK && !stopped; ++pass) {
        for (int32_t i = 0; i < lineCount; ++i) {
            uint8_t* planes[3] = {row, nullptr, nullptr};
            int32_t pitches[3] = {rowBytes, 0, 0};
            // Both values are set again for each call because the decoder may change them. On
            // return first says which row was decoded, and the copy uses it instead of i because
            // interlaced rows do not come in order.
            int32_t first = 0, count = 1;
            status = source.decode(source.object, planes, pitches, &first, &count);
            if (status != MOK) break;
            if (visible && first >= 0 && first < height) {
                // The row is counted from the frame's top and the byte offset follows the bitmap's
                // depth: left 10 at 24 bits is 30 bytes in.
                uint8_t* dst = bitmap->plane[0] + (int64_t(top) + first) * bitmap->pitch[0] +
                               int64_t(bits) * left / 8;
                if (blend)
                    status = BlendArgbRow(int32_t(width), dst, bitmap->colorId, row, sourceId);
                else
                    std::memcpy(dst, row, size_t(copyBytes));
                if (status != MOK) break;
            }
            // Called for rows outside the bitmap as well, so the count follows decoding and not
            // copying. It starts again at 1 in each pass. Stopping keeps the status at success.
            if (source.afterRow && source.afterRow(source.context, i + 1)) {
                stopped = true;
                break;
            }
        }
    }
    // The loops leave with break and never return, so the buffer is freed here on success, failure
    // and early stop alike.
    MMemFree(nullptr, row);
    return status;
}

MStatus DecodeBitmapLines(MCodec* codec, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top,
                          const ColorLayout* layout, bool blend, uint32_t sourceId) {
    LineSource source;
    // The lambda captures nothing, so it can become a plain function pointer, and the codec
    // travels through object. No afterRow is set, so a codec decode runs to its end or to an
    // error.
    source.decode = [](void* object, uint8_t** planes, int32_t* pitches, int32_t* first,
                       int32_t* count) {
        return MCodec_DecodeScanlines(static_cast<MCodec*>(object), planes, pitches, first, count);
    };
    source.object = codec;
    return DecodeLinesFrom(source, passes, rowByRow, lineWidth, lineCount, bitmap, left, top,
                           layout, blend, sourceId);
}

MStatus DecodeBitmapLines(MCodec* codec, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top) {
    if (!bitmap) return MERR_INVALID_PARAM;
    ColorLayout l;
    return DecodeBitmapLines(codec, passes, rowByRow, lineWidth, lineCount, bitmap, left, top,
                             DecomposeColorId(bitmap->colorId, &l) ? &l : nullptr);
}

MStatus DecodeImageInto(MCodec* codec, int32_t format, int32_t passes, MdBitmap* bitmap,
                        const ColorLayout* layout) {
    if (!bitmap) return MERR_INVALID_PARAM;
    ColorLayout own;
    // The layout taken apart here lives in this function's frame, which is long enough because the
    // calls below use it only while they run.
    if (!layout && DecomposeColorId(bitmap->colorId, &own)) layout = &own;
    if (format != MD_FILE_FORMAT_GIF)
        return DecodeBitmapLines(codec, passes, false, bitmap->width, bitmap->height, bitmap, 0, 0,
                                 layout);
    GifFrameInfo frame = {};
    MStatus status =
        MCodec_GetProp(codec, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame));
    if (status != MOK) return status;
    const int32_t w = frame.width, h = frame.height;
    // A frame that reaches the bitmap's width or height goes row by row so that it is clipped, and
    // an interlaced one so that its rows land by number. A smaller frame at an offset takes the
    // row path too; only a smaller, plain frame at the origin is decoded in one call.
    const bool rowByRow = w >= bitmap->width || h >= bitmap->height || frame.interlaced != 0;
    return DecodeBitmapLines(codec, passes, rowByRow, w, h, bitmap, frame.left, frame.top, layout);
}

// The codec goes first, then the temporary, then the target's planes. The target is freed only if
// this load allocated it and did not succeed, so planes supplied by the caller are never released
// here.
LoadResources::~LoadResources() {
    MCodec_Destroy(codec);
    if (temporary.plane[0]) MdBitmapFree(&temporary);
    if (allocatedTarget && !succeeded) MdBitmapFree(target);
}

MStatus DetectLoadFormat(OMCM_CMgr* manager, MStream* stream, int32_t* format) {
    // A format given by the caller is taken as it is and not compared with the stream's contents.
    if (*format != 0) return MOK;
    uint32_t detected = 0;
    const MStatus status = MdGetImgFileFormat(manager, stream, &detected);
    *format = int32_t(detected);
    return status;
}

MStatus CheckLoadFormat(OMCM_CMgr* manager, MStream* stream, int32_t* format, uint32_t colorId) {
    MStatus status = DetectLoadFormat(manager, stream, format);
    if (status != MOK) return FilterStatus(status, kLoadAllowList);
    if (!MdUtils_bSupportedFileFormat(uint32_t(*format))) return MERR_INVALID_PARAM;
    // Must follow detection, since a format of 0 would otherwise refuse each YUV target, including
    // one whose stream holds a JPEG.
    if (IsYuvFamily(colorId) && *format != MD_FILE_FORMAT_JPEG) return MERR_UNSUPPORTED;
    return MOK;
}

MStatus SizeLoadTarget(MStream* stream, const MdSize& image, MdBitmap* bitmap) {
    // One missing dimension replaces both: a bitmap of 640 by 0 with an image of 1024 by 768
    // becomes 1024 by 768, not a scaled 640.
    if (bitmap->width < 1 || bitmap->height < 1) {
        MdSize target = image;
        // Planes the caller made for "the image's size" were sized from the
        // file's information: whatever size the decoder reports, the load
        // writes no more rows or columns than that.
        MdSize header = {};
        if (stream && bitmap->plane[0] &&
            MdUtilsGetImgInfoEx(stream, nullptr, &header, nullptr, nullptr) == MOK &&
            header.width > 0 && header.height > 0)
            target = header;
        bitmap->width = target.width;
        bitmap->height = target.height;
    }
    // Only planes that already exist are tested. With a null plane 0 there are no pitches to judge
    // yet.
    if (bitmap->plane[0] && !BitmapHoldsRows(*bitmap)) return MERR_INVALID_PARAM;
    return MOK;
}

MStatus AllocLoadTarget(MdBitmap* bitmap, LoadResources* own) {
    if (bitmap->plane[0]) return MOK;
    MStatus status = MdBitmapAlloc(bitmap);
    if (status != MOK) return status;
    // Ownership is recorded only after the allocation succeeded, so a failed one is not freed a
    // second time by LoadResources.
    own->allocatedTarget = true;
    own->target = bitmap;
    return MOK;
}

MStatus MakeLoadTemporary(LoadResources* own, uint32_t id, const MdSize& size, bool white) {
    MdBitmap& temp = own->temporary;
    // Works on the record inside own, so even a failure later in the load leaves the planes to its
    // destructor.
    temp.colorId = id;
    temp.width = size.width;
    temp.height = size.height;
    MStatus status = MdBitmapAlloc(&temp);
    if (status == MOK && white) FillBitmapPlanes(255, &temp);
    return status;
}

MStatus PrepareLoadTarget(MStream* stream, const MdSize& image, MdBitmap* bitmap,
                          LoadResources* own) {
    MStatus status = SizeLoadTarget(stream, image, bitmap);
    return status == MOK ? AllocLoadTarget(bitmap, own) : status;
}

void PlanesAtRow(const MdBitmap& b, int32_t row, uint8_t* planes[3]) {
    uint32_t vSub = 1;
    // vSub starts at 1 and a value of 0 is treated as 1 below, so an id without usable subsampling
    // moves its planes by whole rows and does not divide by zero.
    MdUtilsFormatColorID(b.colorId, nullptr, &vSub, nullptr, nullptr);
    for (int k = 0; k < 3; ++k) {
        // Row 5 with vSub 2 gives chroma row 2, the one shared with row 4. Callers that step
        // through the image should start at multiples of vSub to begin on a fresh chroma row.
        const int64_t r = k == 0 ? row : row / int64_t(vSub ? vSub : 1);
        planes[k] = b.plane[k] ? b.plane[k] + r * b.pitch[k] : nullptr;
    }
}

MStatus LoadBitmap(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                   bool alphaFlag, int32_t alpha) {
    if (!manager || !stream || !bitmap || bitmap->colorId == 0) return MERR_INVALID_PARAM;
    MStatus checked = CheckLoadFormat(manager, stream, &format, bitmap->colorId);
    if (checked != MOK) return checked;

    // Declared before own, so it is destroyed after it: the codec is gone before the stream
    // position is put back. Swapping the two declarations would reverse that.
    StreamPositionGuard restore(stream);
    // Detection may have moved the stream, and the codec is to be created on the image's first
    // byte.
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    LoadResources own;
    own.target = bitmap;
    MStatus status = DecodeIntoBitmap(manager, stream, format, bitmap, alphaFlag, alpha, &own);
    // Has to be set before returning, since the destructor of own reads it and would otherwise
    // free the planes of a good result. It uses the status before filtering.
    own.succeeded = status == MOK;
    return FilterStatus(status, kLoadAllowList);
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdBitmapLoad(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap) {
    return LoadBitmap(manager, stream, format, bitmap, false, 0);
}

MStatus MdBitmapLoad2(OMCM_CMgr* manager, const char* fileName, int32_t format, MdBitmap* bitmap) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    // The lambda captures by reference, which works because LoadFromFile calls it before
    // returning. A null manager is noticed only by MdBitmapLoad, after the file has been opened.
    return LoadFromFile(fileName,
                        [&](MStream* s) { return MdBitmapLoad(manager, s, format, bitmap); });
}

int32_t MdUtils_bSupportedFileFormat(uint32_t format) {
    switch (format) {
        case MD_FILE_FORMAT_BMP:
        case MD_FILE_FORMAT_JPEG:
        case MD_FILE_FORMAT_GIF:
        case MD_FILE_FORMAT_PNG:
        case MD_FILE_FORMAT_WBMP:
        case MD_FILE_FORMAT_TIFF:
        case MD_FILE_FORMAT_ICO:
            return 1;
        default:
            return 0;
    }
}
