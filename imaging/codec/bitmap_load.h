// The steps the bitmap loads share; internal to the image library.
#pragma once

#include <cstdint>

#include "imaging/bitmap/color_id.h"
#include "imaging/bitmap/error_lists.h"
#include "imaging/codec.h"

namespace lupex::imaging {

// What a load owns until it returns: its codec object, a temporary bitmap,
// and the target's planes when the load allocated them (freed again, with the
// record cleared, unless the load succeeded).
struct LoadResources {
    MCodec* codec = nullptr;
    MdBitmap temporary = {};
    MdBitmap* target = nullptr;
    bool allocatedTarget = false;
    bool succeeded = false;

    LoadResources() = default;
    LoadResources(const LoadResources&) = delete;
    LoadResources& operator=(const LoadResources&) = delete;
    ~LoadResources();
};

// Format 0 detected from the header (MdGetImgFileFormat's status); any
// other format kept.
MStatus DetectLoadFormat(OMCM_CMgr* manager, MStream* stream, int32_t* format);

// The format test of the loads: format 0 is detected (its failure is the
// result, filtered); a format the loads do not take gives 2; a planar or
// packed YUV target of a format other than JPEG gives 3.
MStatus CheckLoadFormat(OMCM_CMgr* manager, MStream* stream, int32_t* format, uint32_t colorId);

// The target's size: a width or height below 1 takes the image's size (for
// caller planes the size the stream's header gives, when there is a stream);
// caller planes must hold the rows (2).
MStatus SizeLoadTarget(MStream* stream, const MdSize& image, MdBitmap* bitmap);
// A null plane 0 is allocated, owned by `own` until the load succeeds.
MStatus AllocLoadTarget(MdBitmap* bitmap, LoadResources* own);
// The load's temporary bitmap (own->temporary) of `id` and `size`, its
// bytes 255 with `white` (a GIF's pixels outside its frame).
MStatus MakeLoadTemporary(LoadResources* own, uint32_t id, const MdSize& size, bool white);
// Both, in that order.
MStatus PrepareLoadTarget(MStream* stream, const MdSize& image, MdBitmap* bitmap,
                          LoadResources* own);

// The body of MdBitmapLoad and of the loads with an alpha value: decodes the
// stream's image into the bitmap (allocating its planes when plane 0 is
// null), restores the stream position and filters the status through the
// load allow-list.
MStatus LoadBitmap(OMCM_CMgr* manager, MStream* stream, int32_t format, MdBitmap* bitmap,
                   bool alphaFlag, int32_t alpha);

// Decodes `lineCount` lines of `lineWidth` pixels per pass into the bitmap at
// (left, top): row by row through a row buffer (plane 0 only, copies clipped
// to the bitmap) when `rowByRow` is set or an offset is not 0, else in one
// call into all planes. With `blend` the lines come as rows of `sourceId`
// (32-bit ARGB) and are blended onto plane 0 row by row (BlendArgbRow).
// `layout` is the bitmap's colour id taken apart (null: an id without a
// decomposition, 3 on the row path). Returns 0; 2 for a null bitmap or a
// blend onto a colour id it does not blend onto; 1 for no pass; 4; the
// codec object's status.
MStatus DecodeBitmapLines(MCodec* codec, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top,
                          const ColorLayout* layout, bool blend = false, uint32_t sourceId = 0);
// The same, taking the bitmap's colour id apart itself.
MStatus DecodeBitmapLines(MCodec* codec, int32_t passes, bool rowByRow, int32_t lineWidth,
                          int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top);

// Where the decode-lines loop takes its lines from (the codec object or the
// image decoder object), and what it calls after each row of its row path
// (rows done so far; true stops the loop with status 0).
struct LineSource {
    MStatus (*decode)(void* object, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                      int32_t* lineCount);
    void* object;
    bool (*afterRow)(void* context, int32_t rowsDone) = nullptr;
    void* context = nullptr;
};

// DecodeBitmapLines over any source of lines.
MStatus DecodeLinesFrom(const LineSource& source, int32_t passes, bool rowByRow, int32_t lineWidth,
                        int32_t lineCount, MdBitmap* bitmap, int32_t left, int32_t top,
                        const ColorLayout* layout, bool blend, uint32_t sourceId);

// The image's lines into a bitmap of the size the codec object delivers: a
// GIF frame (its information read first) at its offset, row by row when it is
// at least as wide or as tall as the bitmap or interlaced; any other format
// whole. `passes` as DecodeBitmapLines.
// `layout` as DecodeBitmapLines (null: taken apart here).
MStatus DecodeImageInto(MCodec* codec, int32_t format, int32_t passes, MdBitmap* bitmap,
                        const ColorLayout* layout = nullptr);

// Sets every byte of the bitmap's rows to `value`; a semi-planar chroma
// plane is filled once. Returns 0; 2 for a null bitmap; 3 for an unknown id.
MStatus FillBitmapPlanes(uint8_t value, MdBitmap* bitmap);
// The same with the colour id already taken apart (null: 3).
MStatus FillBitmapPlanes(uint8_t value, MdBitmap* bitmap, const ColorLayout* layout);

// Blends `count` 32-bit ARGB pixels (bytes s0, s1, s2, alpha; source id
// MD_COLOR_ARGB32) onto a row of RGB24, BGR24, RGB565 or BGR565: alpha 255
// writes the pixel, 0 leaves it, any other a moves each channel d by
// ((s - d) * a) >> 8. Returns 0; 2 for another source or destination id.
MStatus BlendArgbRow(int32_t count, uint8_t* destination, uint32_t destinationId,
                     const uint8_t* source, uint32_t sourceId);
// BlendArgbRow over `rows` rows. Returns 2 also for a null plane.
MStatus BlendArgbRows(int32_t width, int32_t rows, uint8_t* destination, uint32_t destinationId,
                      int32_t destinationPitch, const uint8_t* source, uint32_t sourceId,
                      int32_t sourcePitch);

// What the loads settle with a decoder per format before decoding: PNG
// reports its pass count and the size it delivers (transparent index 255);
// BMP takes transparent index 0 and decode option 1. `get` and `set` reach
// the decoder's properties (a codec object or an image decoder object).
// Returns the pass count (1 unless PNG reports more); *delivered keeps its
// value unless PNG reports a size.
template <class Get, class Set>
int32_t SettleFormat(int32_t format, MdSize* delivered, Get&& get, Set&& set) {
    int32_t passes = 1;
    if (format == MD_FILE_FORMAT_PNG) {
        if (get(MCODEC_PROP_PASS_COUNT, &passes, int32_t(sizeof passes)) != MOK || passes < 1)
            passes = 1;
        uint8_t index = 255;
        set(MCODEC_PROP_TRANSPARENT_INDEX, &index, 1);
        MdSize got = {};
        if (get(MCODEC_PROP_OUTPUT_SIZE, &got, int32_t(sizeof got)) == MOK && got.width > 0 &&
            got.height > 0)
            *delivered = got;
    } else if (format == MD_FILE_FORMAT_BMP) {
        uint8_t index = 0;
        int32_t option = 1;
        set(MCODEC_PROP_TRANSPARENT_INDEX, &index, 1);
        set(MCODEC_PROP_BMP_DECODE_OPTION, &option, int32_t(sizeof option));
    }
    return passes;
}

// SettleFormat over a codec object.
inline int32_t SettleCodecFormat(MCodec* codec, int32_t format, MdSize* delivered) {
    return SettleFormat(
        format, delivered,
        [codec](uint32_t id, void* v, int32_t n) { return MCodec_GetProp(codec, id, v, n); },
        [codec](uint32_t id, void* v, int32_t n) { return MCodec_SetProp(codec, id, v, n); });
}

// The file-name form of a load: opens the file for reading (0x1008 when it
// cannot be opened), runs `load` on the stream, closes it and filters the
// status through the load allow-list.
template <class Load>
MStatus LoadFromFile(const char* fileName, Load&& load) {
    MStream* stream = MStreamOpenFromFileS(fileName, MSTREAM_MODE_READ);
    if (!stream) return MERR_OPEN;
    const MStatus status = load(stream);
    MStreamClose(stream);
    return MdUtilConvertErrorCode(status, kLoadCodes,
                                  int32_t(sizeof kLoadCodes / sizeof *kLoadCodes));
}

// Closes an output file written by a call that ended with `status`: a
// failed close makes it 0x1007, and a failed call removes the file.
inline MStatus FinishOutputFile(MStream* output, const char* name, MStatus status) {
    if (MStreamClose(output) != 1 && status == MOK) status = MERR_WRITE;
    if (status != MOK) MStreamFileDeleteS(name);
    return status;
}

// The bitmap's planes moved to row `row` (chroma planes to row / vSub).
void PlanesAtRow(const MdBitmap& bitmap, int32_t row, uint8_t* planes[3]);

}  // namespace lupex::imaging
