// The progressive load: a JPEG decoded in steps of 16 rows into a bitmap (or
// an intermediate that the end brings into it), each band optionally decoded
// in the source's YUV, corrected by chroma offset tables and converted with
// dithering into a 16-bit RGB target; and the dithered load built on it.
#include <cstring>

#include "convert/process_at.h"
#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/bitmap/color_id.h"
#include "imaging/codec/bitmap_load.h"
#include "imaging/codec/codec_object.h"
#include "imaging/detect/header_detect.h"

// Decodes a JPEG band by band, with the state of the run held in this context. A start call opens
// the codec and, where asked, prepares an intermediate bitmap, or a YUV band with its converter
// and chroma tables. Each step decodes the next rows and advances linesDecoded; the end call
// brings an intermediate into the target and releases everything. A step that fails in decoding or
// converting releases the context itself, so neither a further step nor the end call may follow
// it. The stream and the target must stay alive throughout.
struct MdBitmapLoadContext {
    OMCM_CMgr* manager;
    MdBitmap* target;
    MdBitmap* intermediate;  // &intermediateRecord when there is one
    MdBitmap* working;       // the target or the intermediate
    MCodec* codec;
    int32_t imageWidth, imageHeight;
    int32_t resizeMode;
    // When set, the end call fills the target only after the last row has been decoded.
    int32_t copyAtEnd;
    MdPPWrapper* wrapper;
    MPP_HANDLE mpp;
    MdBitmap* band;  // &bandRecord when bands are converted
    int32_t hSub, vSub;
    int32_t bandHeight;
    int32_t linesDecoded;
    int32_t offsetTables;
    int32_t* tableBlock;  // 2048 bytes: the U table, then the V table
    const int32_t* uTable;
    const int32_t* vTable;
    // The pointers above may point at these two records inside the context, so a context must not
    // be copied or moved by value.
    MdBitmap intermediateRecord;
    MdBitmap bandRecord;
};

namespace lupex::imaging {
namespace {

constexpr int32_t kBandRows = 16;
constexpr int32_t kTableEntries = 256;

// What sets the start calls apart. bandConvert and intermediate exclude each other, and the tables
// matter only when a band is made.
struct StartSettings {
    int32_t bandConvert;
    bool intermediate;
    bool copyAtEnd;
    const int32_t* uTable;
    const int32_t* vTable;
};

// The record is cleared first, so the allocation sees only the id and the size. Callers set the
// context's pointer to it after success, which keeps a failed record out of ReleaseContext.
MStatus AllocBitmap(MdBitmap* b, uint32_t id, int32_t width, int32_t height) {
    std::memset(b, 0, sizeof *b);
    b->colorId = id;
    b->width = width;
    b->height = height;
    return MdBitmapAlloc(b);
}

MStatus SetRect(MCodec* codec, uint32_t id, MIntRect r) {
    return MCodec_SetProp(codec, id, &r, int32_t(sizeof r));
}

// The value comes in as a copy whose address is handed to the codec, so callers can pass plain
// expressions.
MStatus SetWord(MCodec* codec, uint32_t id, uint32_t v) {
    return MCodec_SetProp(codec, id, &v, int32_t(sizeof v));
}

// Everything of a context but the context itself is released.
void ReleaseContext(MdBitmapLoadContext* c) {
    MCodec_Destroy(c->codec);
    c->codec = nullptr;
    if (c->intermediate) MdBitmapFree(c->intermediate);
    MdPPWrapperDestroy(c->wrapper);
    if (c->band) MdBitmapFree(c->band);
    MMemFree(nullptr, c->tableBlock);
    // The context goes as well, so the pointer is dead for the caller after this.
    MMemFree(nullptr, c);
}

// Returns at the first failure and leaves what was built in the context; StartInternal then hands
// it to ReleaseContext.
MStatus Start(MdBitmapLoadContext* c, MStream* stream, int32_t scale, int32_t resizeMode,
              const StartSettings& s) {
    MdBitmap* target = c->target;
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    MStatus status = MCodec_DecodeCreate(c->manager, stream, 0, &c->codec);
    if (status != MOK) return status;
    MdSize image = {};
    status = MCodec_GetProp(c->codec, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
    if (status != MOK) return status;
    c->imageWidth = image.width;
    c->imageHeight = image.height;
    c->bandHeight = kBandRows;

    // The decoded range stays the file's: a JPEG's YUV is full range, which
    // is the codec object's variant from the start.
    uint32_t oldSource = 0;
    status = MCodec_GetProp(c->codec, MCODEC_PROP_COMPONENT_FORMAT, &oldSource,
                            int32_t(sizeof oldSource));
    if (status != MOK) return status;
    uint32_t h = 1, v = 1, bits = 8, planes = 1;
    const uint32_t sourceId = MdUtilsFormatOldColorID(oldSource, &h, &v, &bits, &planes);
    c->hSub = int32_t(h);
    c->vSub = int32_t(v);

    const int64_t tw = target->width, th = target->height;
    // Halves the scale until the reduced image covers the target both ways. For a 1000x800 image
    // and a 300x200 target, 8 gives a width of 125 and 4 gives 250, both too small; 2 gives
    // 500x400 and is kept.
    while (scale > 1 && (uint32_t(image.width / scale) < uint32_t(tw) ||
                         uint32_t(image.height / scale) < uint32_t(th)))
        scale /= 2;
    if (s.intermediate && resizeMode == 2) {
        // Sizes are rounded up to whole blocks of 16 before the scale is applied: 1000 becomes
        // 1008.
        const int64_t w = (int64_t(image.width) + 15) / 16 * 16 / scale;
        const int64_t hh = (int64_t(image.height) + 15) / 16 * 16 / scale;
        // Used only when the reduced image is at least twice the target both ways. At scale 1,
        // 1008x800 against a 200x150 target gives an intermediate of 604x475, halfway between
        // them, and the end call resamples the rest.
        if (w / 2 >= tw && hh / 2 >= th) {
            status = AllocBitmap(&c->intermediateRecord, target->colorId, int32_t((w + tw) / 2),
                                 int32_t((hh + th) / 2));
            if (status != MOK) return status;
            c->intermediate = c->working = &c->intermediateRecord;
        }
    }
    // Without a halfway bitmap, one of the target's own size is used, so that the target stays
    // untouched until the end call.
    if (!c->intermediate && s.copyAtEnd) {
        status =
            AllocBitmap(&c->intermediateRecord, target->colorId, target->width, target->height);
        if (status != MOK) return status;
        c->intermediate = c->working = &c->intermediateRecord;
    }
    MdBitmap* work = c->working;
    const bool yuv = IsYuvFamily(sourceId);
    // If any of these conditions fails, band conversion is dropped without an error and the codec
    // decodes straight to the target's colour id.
    if (s.bandConvert && yuv && IsRgb565Id(target->colorId)) {
        // One band of 16 rows serves the whole run, each step overwriting the last.
        status = AllocBitmap(&c->bandRecord, sourceId, work->width, kBandRows);
        if (status != MOK) return status;
        c->band = &c->bandRecord;
    }

    // Spans the whole output for now; each step replaces it with its own rows.
    status = SetRect(c->codec, MCODEC_PROP_REGION, {0, 0, work->width, work->height});
    MdSize output = {work->width, work->height};
    if (status == MOK)
        status = MCodec_SetProp(c->codec, MCODEC_PROP_OUTPUT_SIZE, &output, int32_t(sizeof output));
    if (status == MOK) status = SetWord(c->codec, MCODEC_PROP_RESIZE_MODE, uint32_t(resizeMode));
    if (status != MOK) return status;
    // With a band the codec delivers the source's own YUV, and the change to RGB is left to the
    // converter, which dithers.
    if (c->band) {
        status = SetWord(c->codec, MCODEC_PROP_PIXEL_FORMAT, MdUtilPixelFormatNew2Old(sourceId));
        if (status != MOK) return status;
        MPP_IMAGE_DESC dst, src;
        MPP_PARAM param;
        std::memset(&dst, 0, sizeof dst);
        std::memset(&src, 0, sizeof src);
        std::memset(&param, 0, sizeof param);
        dst.colorId = target->colorId;
        dst.width = src.width = work->width;
        // The converter is described with the full height, not 16 rows, because the steps address
        // it in coordinates of the whole image.
        dst.height = src.height = work->height;
        src.colorId = sourceId;
        param.interpolation = resizeMode;
        param.mode = MPP_MODE_SPLIT;
        param.dither = 1;
        status = MdPPWrapperCreateEx(c->manager, &c->wrapper, &dst, &src, &param, &c->mpp);
        if (status != MOK) return status;
    } else {
        status =
            SetWord(c->codec, MCODEC_PROP_PIXEL_FORMAT, MdUtilPixelFormatNew2Old(target->colorId));
        if (status != MOK) return status;
    }
    // Tables given without a band are ignored, as there is no YUV stage to apply them to.
    if (c->band && yuv && (s.uTable || s.vTable)) {
        c->offsetTables = 1;
        const int32_t bytes = 2 * kTableEntries * int32_t(sizeof(int32_t));
        c->tableBlock = static_cast<int32_t*>(MMemAlloc(nullptr, bytes));
        if (!c->tableBlock) return MERR_NO_MEMORY;
        // A table that was not given stays all zero and so adds nothing: with only a U table, V
        // passes unchanged. Since both are copied, the caller may release its own after the start
        // call.
        std::memset(c->tableBlock, 0, size_t(bytes));
        if (s.uTable) std::memcpy(c->tableBlock, s.uTable, kTableEntries * sizeof(int32_t));
        if (s.vTable)
            std::memcpy(c->tableBlock + kTableEntries, s.vTable, kTableEntries * sizeof(int32_t));
        c->uTable = c->tableBlock;
        c->vTable = c->tableBlock + kTableEntries;
    }
    return MOK;
}

// The common body of the start calls. On success the caller owns *context, and *steps is the
// working height in bands of 16, rounded up.
MStatus StartInternal(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                      int32_t scale, int32_t resizeMode, MdBitmapLoadContext** context,
                      int32_t* steps, const StartSettings& s) {
    // Cleared ahead of the other checks, so every failure leaves null here and not an old pointer.
    if (context) *context = nullptr;
    // Tested before the pointers, so a format other than JPEG gives the unsupported status even
    // when other arguments are null.
    if ((s.bandConvert && s.intermediate) || format != MD_FILE_FORMAT_JPEG) return MERR_UNSUPPORTED;
    if (!manager || !stream || !bitmap || !context || !steps) return MERR_INVALID_PARAM;
    if (resizeMode < 0 || resizeMode > 2) return MERR_INVALID_PARAM;
    // Only powers of two are taken, so the halving in Start ends exactly at 1.
    if (scale != 1 && scale != 2 && scale != 4 && scale != 8) return MERR_INVALID_PARAM;
    // The steps write the target's own planes.
    if (!BitmapHoldsRows(*bitmap)) return MERR_INVALID_PARAM;
    auto* c =
        static_cast<MdBitmapLoadContext*>(MMemAlloc(nullptr, int32_t(sizeof(MdBitmapLoadContext))));
    if (!c) return MERR_NO_MEMORY;
    std::memset(c, 0, sizeof *c);
    c->manager = manager;
    // Steps write to working, which is the target unless Start redirects it to an intermediate.
    c->target = c->working = bitmap;
    c->copyAtEnd = s.copyAtEnd ? 1 : 0;
    c->resizeMode = resizeMode;
    MStatus status = Start(c, stream, scale, resizeMode, s);
    if (status != MOK) {
        ReleaseContext(c);
        return status;
    }
    *steps = (c->working->height + kBandRows - 1) / kBandRows;
    *context = c;
    return MOK;
}

MStatus DoStep(MdBitmapLoadContext* c) {
    MdBitmap* work = c->working;
    const int32_t a = c->linesDecoded;
    // The last band may be short: a height of 100 takes 7 steps, six of 16 rows and one of 4.
    const int32_t n = work->height - a < kBandRows ? work->height - a : kBandRows;
    if (n <= 0) return MERR_INVALID_PARAM;
    // The region is in output rows, with the lower edge excluded.
    MStatus status = SetRect(c->codec, MCODEC_PROP_REGION, {0, a, work->width, a + n});
    if (status != MOK) return status;
    uint8_t* planes[3];
    int32_t* pitches = c->band ? c->band->pitch : work->pitch;
    // A band is filled from its own row 0 every time, while direct decoding lands at row a of the
    // working bitmap.
    if (c->band)
        PlanesAtRow(*c->band, 0, planes);
    else
        PlanesAtRow(*work, a, planes);
    int32_t first = a, count = n;
    status = MCodec_DecodeScanlines(c->codec, planes, pitches, &first, &count);
    if (status != MOK) return status;
    if (c->band) {
        MdBitmap& band = *c->band;
        // The offsets must be added before conversion, while U and V are still separate samples.
        // Bands in another YUV layout skip them.
        if (c->offsetTables && IsPlanarBt601Yuv(band.colorId)) {
            const int32_t* const tables[2] = {c->uTable, c->vTable};
            AddChromaOffsets(band.plane, band.pitch, work->width, n, uint32_t(c->hSub),
                             uint32_t(c->vSub), tables);
        }
        // Rows are named in coordinates of the whole image. The point {0, a} places the band's
        // first row there: at a = 32, band row 0 stands for image row 32, while the destination
        // planes start at the image's origin.
        const MIntRect rows = {0, a, work->width, a + n};
        status =
            lupex::convert::ProcessAtPoints(c->mpp, work->plane, MIntPoint{0, 0}, &rows,
                                            work->pitch, band.plane, MIntPoint{0, a}, band.pitch);
        if (status != MOK) return status;
    }
    // Moved on only after decoding and conversion have both succeeded.
    c->linesDecoded += n;
    return MOK;
}

// A bitmap's rows copied into another of the same colour id and size.
void CopyRows(const MdBitmap& from, MdBitmap* to) {
    ColorLayout l;
    // An id that cannot be broken down copies nothing, as no row length is known.
    if (!DecomposeColorId(from.colorId, &l)) return;
    // Only the bytes of the pixels are copied, rounded up to whole bytes, because the two pitches
    // may differ: 5 pixels of 16 bits make 10 bytes.
    const int64_t bytes0 = (int64_t(from.width) * l.bits + 7) / 8;
    for (int32_t y = 0; y < from.height; ++y)
        std::memcpy(to->plane[0] + int64_t(y) * to->pitch[0],
                    from.plane[0] + int64_t(y) * from.pitch[0], size_t(bytes0));
    if (l.planes != 3) return;
    // Chroma sizes round up, or the last odd row or column would be lost: height 5 with vSub 2
    // gives 3 rows, and width 5 with hSub 2 and interleave 2 gives 6 bytes.
    const int64_t rows = (int64_t(from.height) + l.vSub - 1) / l.vSub;
    const int64_t bytes = (int64_t(from.width) + l.hSub - 1) / l.hSub * l.interleave;
    // Interleaved chroma is one plane of pairs, so a single pass copies both components. It has to
    // start at the lower of the two pointers; with V stored first, plane[1] would begin inside a
    // pair.
    for (int k = 1; k < (l.interleave == 2 ? 2 : 3); ++k) {
        const uint8_t* src =
            l.interleave == 2 && from.plane[2] < from.plane[1] ? from.plane[2] : from.plane[k];
        uint8_t* dst =
            l.interleave == 2 && to->plane[2] < to->plane[1] ? to->plane[2] : to->plane[k];
        for (int64_t y = 0; y < rows; ++y)
            std::memcpy(dst + y * to->pitch[k], src + y * from.pitch[k], size_t(bytes));
    }
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

// The steps of this variant write to an intermediate, so a load abandoned midway does not leave
// the target half drawn.
MStatus MdBitmapLoadStart(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                          int32_t scale, int32_t resizeMode, MdBitmapLoadContext** context,
                          int32_t* steps) {
    return StartInternal(manager, stream, format, bitmap, scale, resizeMode, context, steps,
                         {0, true, true, nullptr, nullptr});
}

// No intermediate here: each step writes its rows to the target, which can be shown as it fills.
MStatus MdBitmapLoadStartEx(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                            int32_t scale, int32_t resizeMode, MdBitmapLoadContext** context,
                            int32_t* steps, int32_t bandConvert) {
    return StartInternal(manager, stream, format, bitmap, scale, resizeMode, context, steps,
                         {bandConvert, false, false, nullptr, nullptr});
}

// Either table may be null. They take effect only with bandConvert set, a YUV source and a 16-bit
// RGB target.
MStatus MdBitmapLoadStartExWithUVOffsetTable(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                             MdBitmap* bitmap, int32_t scale, int32_t resizeMode,
                                             MdBitmapLoadContext** context, int32_t* steps,
                                             int32_t bandConvert, const int32_t* uTable,
                                             const int32_t* vTable) {
    return StartInternal(manager, stream, format, bitmap, scale, resizeMode, context, steps,
                         {bandConvert, false, false, uTable, vTable});
}

MStatus MdBitmapLoadDoStep(MdBitmapLoadContext* context) {
    if (!context) return MERR_INVALID_PARAM;
    // A step past the last is the caller's slip: the context stays for End.
    if (context->linesDecoded >= context->working->height) return MERR_INVALID_PARAM;
    const MStatus status = DoStep(context);
    // After this the caller's pointer is dead, unlike after the refusal above, which leaves the
    // context usable.
    if (status != MOK) ReleaseContext(context);
    return status;
}

// Also the way to abandon a run early; a null context is accepted and does nothing.
MStatus MdBitmapLoadEnd(MdBitmapLoadContext* c) {
    if (!c) return MOK;
    MCodec_Destroy(c->codec);
    c->codec = nullptr;
    const MdBitmap* from = c->intermediate;
    // After a partial run with copyAtEnd set, the intermediate is dropped and the target keeps its
    // former pixels.
    if (from && (!c->copyAtEnd || c->linesDecoded >= c->working->height)) {
        // The sizes differ only for the halfway intermediate; one of the target's size is copied
        // row by row.
        if (from->width != c->target->width || from->height != c->target->height)
            MdBitmapResample(c->manager, from, c->target);
        else
            CopyRows(*from, c->target);
    }
    ReleaseContext(c);
    return MOK;
}

MStatus MdBitmapLoadEx(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                       int32_t dither) {
    if (!manager || !stream || !bitmap || bitmap->colorId == 0) return MERR_INVALID_PARAM;
    // Passed by address, so the test below sees the format as detection leaves it.
    MStatus detected = DetectLoadFormat(manager, stream, &format);
    if (detected != MOK) return detected;
    // Stepping is worth it only for a dithered JPEG into 16-bit RGB; everything else takes the
    // plain load.
    if (!dither || !IsRgb565Id(bitmap->colorId) || format != MD_FILE_FORMAT_JPEG)
        return MdBitmapLoad(manager, stream, format, bitmap);
    StreamPositionGuard restore(stream);
    MdBitmapLoadContext* context = nullptr;
    int32_t steps = 0;
    // Scale 8 is only the upper bound, which Start halves to suit the target. Bands are converted
    // straight into the bitmap.
    MStatus status = StartInternal(manager, stream, format, bitmap, 8, 2, &context, &steps,
                                   {1, false, false, nullptr, nullptr});
    if (status != MOK) return status;
    for (int32_t i = 0; i < steps; ++i) {
        status = MdBitmapLoadDoStep(context);
        // No end call here, since the failed step has already released the context.
        if (status != MOK) return status;
    }
    return MdBitmapLoadEnd(context);
}

// The manager is not tested here because MdBitmapLoadEx refuses a null one.
MStatus MdBitmapLoadEx2(OMCM_CMgr* manager, const char* fileName, int32_t format, MdBitmap* bitmap,
                        int32_t dither) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    return LoadFromFile(
        fileName, [&](MStream* s) { return MdBitmapLoadEx(manager, s, format, bitmap, dither); });
}
