// Loads through the image decoder object: with a progress callback that may
// stop the load, and the plain load that also reaches SVG and SWF images.
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec/bitmap_load.h"
#include "imaging/detect/header_detect.h"
#include "imaging/image_codec.h"

namespace lupex::imaging {
namespace {

// A 100-row image is decoded in strips starting at rows 0, 32, 64 and 96, the last one 4 rows
// high.
constexpr int32_t kCallbackStripRows = 32;

using LoadCallback = MdLoadCallback;

// The kind tells the callback how to read its value: a row count for kProgress, the decoder's
// status for kStripFailed.
enum { kProgress = 1, kStripFailed = 2 };

// CallbackLoad and PlainLoad accept these two formats without the MdUtils_bSupportedFileFormat
// check.
bool IsVector(int32_t format) {
    return format == MD_FILE_FORMAT_SVG || format == MD_FILE_FORMAT_SWF;
}

// The destructor runs on every way out of the loads, also after a failed MIDec_Create.
struct OwnedDecoder {
    MIDec* decoder = nullptr;
    ~OwnedDecoder() { MIDec_Destroy(decoder); }
};

// A callback that asks to stop: its answer ends the load.
struct Stop {
    bool stopped = false;
    MStatus answer = MOK;
};

// Returns true if the load is to stop. Either a nonzero answer or a nonzero cancel does that, so a
// callback can set cancel and answer 0 to stop with 0 as the result of the load. Without a
// callback nothing is reported and nothing stops.
bool Report(LoadCallback callback, void* user, int32_t kind, int32_t value, Stop* stop) {
    if (!callback) return false;
    int32_t cancel = 0;
    const int32_t answer = callback(kind, value, user, &cancel);
    if (answer == 0 && cancel == 0) return false;
    stop->stopped = true;
    stop->answer = answer;
    return true;
}

MStatus SetWord(MIDec* d, uint32_t id, uint32_t v) {
    return MIDec_SetProp(d, id, &v, int32_t(sizeof v));
}

// The lines of the decoder object into the bitmap, as DecodeBitmapLines
// does with a codec object, reporting progress: row by row after each row,
// BMP and JPEG in strips of 32 rows after each strip, any other format in
// one call.
MStatus LinesWithCallback(MIDec* d, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top,
                          int32_t format, LoadCallback callback, void* user, Stop* stop) {
    // With no pass the strip loop would decode nothing and still return MOK.
    if (passes < 1) return MERR_FAILED;
    // An offset forces this route as well, because the strip loop below has no notion of left and
    // top and writes from the first column and row.
    if (rowByRow || left || top) {
        struct Progress {
            LoadCallback callback;
            void* user;
            Stop* stop;
        } progress = {callback, user, stop};
        // The lambdas capture nothing; the decoder and the progress record reach them as untyped
        // pointers. progress is a local, so source must not be used after this function returns.
        LineSource source;
        source.decode = [](void* object, uint8_t** planes, int32_t* pitches, int32_t* first,
                           int32_t* count) {
            return MIDec_Scanlines(static_cast<MIDec*>(object), planes, pitches, first, count);
        };
        source.object = d;
        source.afterRow = [](void* context, int32_t rows) {
            auto* p = static_cast<Progress*>(context);
            return Report(p->callback, p->user, kProgress, rows, p->stop);
        };
        source.context = &progress;
        ColorLayout layout;
        return DecodeLinesFrom(source, passes, true, lineWidth, lineCount, bitmap, left, top,
                               DecomposeColorId(bitmap->colorId, &layout) ? &layout : nullptr,
                               false, 0);
    }
    const bool strips = format == MD_FILE_FORMAT_BMP || format == MD_FILE_FORMAT_JPEG;
    MStatus failure = MOK;
    for (int32_t pass = 0; pass < passes && !stop->stopped; ++pass) {
        // An image of 32 rows or fewer is decoded in one step, even for BMP and JPEG.
        const int32_t step =
            strips && lineCount > kCallbackStripRows ? kCallbackStripRows : lineCount;
        for (int32_t y = 0; y < lineCount && !stop->stopped; y += step) {
            uint8_t* planes[3];
            PlanesAtRow(*bitmap, y, planes);
            // The last strip is cut to the rows that remain. Both values are passed by address, so
            // they are set afresh for each strip.
            int32_t first = y, count = lineCount - y < step ? lineCount - y : step;
            const MStatus status = MIDec_Scanlines(d, planes, bitmap->pitch, &first, &count);
            if (!strips) return status;
            if (status != MOK) {
                if (!callback) return status;
                // With a callback a bad strip does not end the load: it is reported, the next
                // strip is tried, and the first failure becomes the final status. Without a
                // callback the load ends at once.
                if (failure == MOK) failure = status;
                Report(callback, user, kStripFailed, status, stop);
            } else {
                // The value is the number of rows done in this pass, so it starts again from the
                // top in the next one.
                Report(callback, user, kProgress, y + count, stop);
            }
        }
    }
    return failure;
}

// Creates the decoder, settles the target and the formats, then decodes into the bitmap or, if the
// delivered size differs, into a temporary that is resampled at the end.
MStatus LoadThroughDecoder(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                           LoadCallback callback, void* user, LoadResources* own, Stop* stop) {
    OwnedDecoder d;
    MStatus status = MIDec_Create(manager, stream, uint32_t(format), &d.decoder);
    if (status != MOK) return status;
    MdSize image = {};
    status = MIDec_GetProp(d.decoder, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
    if (status == MOK) status = PrepareLoadTarget(stream, image, bitmap, own);
    // The decoder object is given colorId unchanged, whereas the codec object in blend_load.cpp
    // gets an id converted by MdUtilPixelFormatNew2Old.
    if (status == MOK) status = SetWord(d.decoder, MCODEC_PROP_PIXEL_FORMAT, bitmap->colorId);
    // Read after PrepareLoadTarget, which may have settled the size of the bitmap.
    MdSize output = {bitmap->width, bitmap->height};
    if (status == MOK)
        status = MIDec_SetProp(d.decoder, MCODEC_PROP_OUTPUT_SIZE, &output, int32_t(sizeof output));
    if (status != MOK) return status;
    const bool gif = format == MD_FILE_FORMAT_GIF;
    // A GIF frame can be smaller than the bitmap. With a 50 x 50 frame at 10,10 in a 100 x 100
    // bitmap, the border is not written by the decoder and keeps this fill.
    if (gif) FillBitmapPlanes(255, bitmap);
    MdSize delivered = output;
    // SettleFormat works through the two lambdas, so it needs no knowledge of the decoder object.
    // It returns the passes and may change delivered.
    const int32_t passes = SettleFormat(
        format, &delivered,
        [&](uint32_t id, void* v, int32_t n) { return MIDec_GetProp(d.decoder, id, v, n); },
        [&](uint32_t id, void* v, int32_t n) { return MIDec_SetProp(d.decoder, id, v, n); });
    MdBitmap* into = bitmap;
    if (delivered.width != bitmap->width || delivered.height != bitmap->height) {
        status = MakeLoadTemporary(own, bitmap->colorId, delivered, gif);
        if (status != MOK) return status;
        into = &own->temporary;
    }
    int32_t lineWidth = into->width, lineCount = into->height, left = 0, top = 0;
    bool rowByRow = false;
    if (gif) {
        GifFrameInfo frame = {};
        status =
            MIDec_GetProp(d.decoder, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame));
        if (status != MOK) return status;
        lineWidth = frame.width;
        lineCount = frame.height;
        left = frame.left;
        top = frame.top;
        // A frame that reaches the width or height of the target, or is interlaced, goes row by
        // row. A smaller one does so if it has an offset.
        rowByRow = lineWidth >= into->width || lineCount >= into->height || frame.interlaced != 0;
    }
    status = LinesWithCallback(d.decoder, passes, rowByRow, lineWidth, lineCount, into, left, top,
                               format, callback, user, stop);
    // A failed or stopped load is not resampled, and a decode straight into the bitmap needs no
    // resampling.
    if (status != MOK || stop->stopped || into == bitmap) return status;
    return MdBitmapResample(manager, into, bitmap);
}

MStatus CallbackLoad(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                     LoadCallback callback, void* user) {
    if (!stream || !bitmap) return MERR_INVALID_PARAM;
    // Detection may replace format, so the checks below judge the detected value.
    MStatus detected = DetectLoadFormat(manager, stream, &format);
    if (detected != MOK) return detected;
    const bool vector = IsVector(format);
    if (!vector && !MdUtils_bSupportedFileFormat(uint32_t(format))) return MERR_INVALID_PARAM;
    // YUV targets can be filled from JPEG alone.
    if (IsYuvFamily(bitmap->colorId) && format != MD_FILE_FORMAT_JPEG) return MERR_UNSUPPORTED;
    StreamPositionGuard restore(stream);
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    LoadResources own;
    Stop stop;
    MStatus status =
        LoadThroughDecoder(manager, stream, format, bitmap, callback, user, &own, &stop);
    own.succeeded = status == MOK;
    // The callback's answer replaces the decoder's status and skips FilterStatus, so the caller
    // gets it unchanged. An answer of MOK counts as success even though the image may be
    // incomplete.
    if (stop.stopped) {
        own.succeeded = stop.answer == MOK;
        return stop.answer;
    }
    return FilterStatus(status, kLoadAllowList);
}

// Formats that MdBitmapLoad can handle are passed on to it; SVG and SWF are drawn here through the
// decoder object.
MStatus PlainLoad(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap) {
    if (!stream || !bitmap) return MERR_INVALID_PARAM;
    MStatus detected = DetectLoadFormat(manager, stream, &format);
    if (detected != MOK) return detected;
    if (MdUtils_bSupportedFileFormat(uint32_t(format)))
        return MdBitmapLoad(manager, stream, format, bitmap);
    if (!IsVector(format)) return MERR_INVALID_PARAM;
    LoadResources own;
    // Declared after own, so the decoder is destroyed before the other resources of the load.
    OwnedDecoder d;
    MStatus status = MIDec_Create(manager, stream, uint32_t(format), &d.decoder);
    MdSize image = {};
    if (status == MOK)
        status = MIDec_GetProp(d.decoder, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
    if (status == MOK) status = PrepareLoadTarget(stream, image, bitmap, &own);
    if (status == MOK) status = SetWord(d.decoder, MCODEC_PROP_PIXEL_FORMAT, bitmap->colorId);
    MdSize output = {bitmap->width, bitmap->height};
    if (status == MOK)
        status = MIDec_SetProp(d.decoder, MCODEC_PROP_OUTPUT_SIZE, &output, int32_t(sizeof output));
    if (status == MOK) {
        // The decoder was told the bitmap's size above, so one call draws all rows and no
        // temporary is needed.
        int32_t first = 0, count = bitmap->height;
        status = MIDec_Scanlines(d.decoder, bitmap->plane, bitmap->pitch, &first, &count);
    }
    // Each step above is skipped once status is an error, so every outcome passes through this
    // line and the filter.
    own.succeeded = status == MOK;
    return FilterStatus(status, kLoadAllowList);
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdUtilsLoadWithCallBack(OMCM_CMgr* manager, MStream* stream, int32_t format,
                                MdBitmap* bitmap, MdLoadCallback callback, void* user) {
    return CallbackLoad(manager, stream, format, bitmap, callback, user);
}

MStatus MdUtilsLoad2WithCallBack(OMCM_CMgr* manager, const char* fileName, int32_t format,
                                 MdBitmap* bitmap, MdLoadCallback callback, void* user) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    MStream* stream = MStreamOpenFromFileS(fileName, MSTREAM_MODE_READ);
    if (!stream) return MERR_OPEN;
    const MStatus status = CallbackLoad(manager, stream, format, bitmap, callback, user);
    // The result is ignored because a stream opened for reading has no written data left to lose.
    MStreamClose(stream);
    return status;
}

MStatus MdUtilsLoad(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap) {
    return PlainLoad(manager, stream, format, bitmap);
}

MStatus MdUtilsLoad2(OMCM_CMgr* manager, const char* fileName, int32_t format, MdBitmap* bitmap) {
    if (!fileName || !bitmap) return MERR_INVALID_PARAM;
    // The lambda refers to the parameters of this function, so it is valid only during this call.
    return LoadFromFile(fileName,
                        [&](MStream* s) { return PlainLoad(manager, s, format, bitmap); });
}
