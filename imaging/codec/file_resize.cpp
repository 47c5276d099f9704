// JPEG to JPEG at a requested size: one lock-step pass of 16-row strips at
// quality 90, or, under a byte limit, the highest quality from 90 down to 40
// whose file fits, estimated on a quarter-area trial for large images. The
// output is written only once a fitting result exists.
#include <cstring>

#include "imaging/bitmap/error_lists.h"
#include "imaging/codec/bitmap_load.h"

namespace lupex::imaging {
namespace {

constexpr int32_t kStripRows = 16;
constexpr int32_t kDirectQuality = 90;
constexpr int32_t kQualityFloor = 40;
constexpr int32_t kTrialStep = 10;
constexpr int32_t kEncodeStep = 5;
constexpr int64_t kSmallImageBytes = 204800;
constexpr int32_t kResolution = 1000;
constexpr int32_t kFirstChunk = 4096;

bool QualityAboveFloor(int32_t quality) {
    return uint32_t(quality) >= uint32_t(kQualityFloor);
}

// The codec objects, buffer and memory stream of one attempt.
struct Attempt {
    MCodec* decoder = nullptr;
    MCodec* encoder = nullptr;
    uint8_t* buffer = nullptr;
    MStream* memory = nullptr;
    ~Attempt() {
        MCodec_Destroy(decoder);
        MCodec_Destroy(encoder);
        MMemFree(nullptr, buffer);
        if (memory) MStreamClose(memory);
    }
};

// Destroys the encoder, which writes the file's last bytes: their failure
// is the result when nothing failed before.
MStatus FinishEncoder(MCodec** encoder, MStatus status) {
    const MStatus finished = *encoder ? MCodec_Destroy(*encoder) : MOK;
    *encoder = nullptr;
    return status == MOK ? finished : status;
}

MStatus SetWord(MCodec* codec, uint32_t id, uint32_t v) {
    return MCodec_SetProp(codec, id, &v, int32_t(sizeof v));
}

// The decoder over the input and the format the re-encode runs in: grey
// stays grey, everything else becomes planar 4:2:0.
MStatus OpenDecoder(OMCM_CMgr* manager, MStream* input, Attempt* a, uint32_t* format) {
    MStreamSeek(input, MSTREAM_SEEK_START, 0);
    MStatus status = MCodec_DecodeCreate(manager, input, 0, &a->decoder);
    if (status != MOK) return status;
    uint32_t delivered = 0;
    status =
        MCodec_GetProp(a->decoder, MCODEC_PROP_PIXEL_FORMAT, &delivered, int32_t(sizeof delivered));
    *format = delivered == MD_OLD_COLOR_GRAY8 ? MD_OLD_COLOR_GRAY8 : MD_OLD_COLOR_I420;
    return status;
}

// Region, format and size of the decoder for an output of width x height.
MStatus SetDecoderOutput(MCodec* decoder, uint32_t format, int32_t width, int32_t height) {
    MIntRect region = {0, 0, width, height};
    MStatus status = MCodec_SetProp(decoder, MCODEC_PROP_REGION, &region, int32_t(sizeof region));
    if (status == MOK) status = SetWord(decoder, MCODEC_PROP_PIXEL_FORMAT, format);
    MdSize size = {width, height};
    if (status == MOK)
        status = MCodec_SetProp(decoder, MCODEC_PROP_OUTPUT_SIZE, &size, int32_t(sizeof size));
    return status;
}

MStatus OpenEncoder(OMCM_CMgr* manager, MStream* output, uint32_t format, int32_t width,
                    int32_t height, int32_t quality, MCodec** encoder) {
    MCodecEncodeParams params = {output, width, height, format, kResolution, kResolution};
    MStatus status = MCodec_EncodeCreate(manager, &params, MD_FILE_FORMAT_JPEG, 0, encoder);
    if (status == MOK) status = SetWord(*encoder, MCODEC_PROP_JPEG_QUALITY, uint32_t(quality));
    return status;
}

// Planes of `rows` rows at pitch P, the width rounded up to 16: Y, then for
// 4:2:0 U and V at half pitch in blocks of the same size.
MStatus AllocPlanes(uint32_t format, int32_t width, int64_t rows, Attempt* a, uint8_t* planes[3],
                    int32_t pitches[3]) {
    const int64_t pitch = ((int64_t(width) * 8 + 127) >> 7) * 16;
    const int64_t plane = pitch * rows;
    const int64_t total = format == MD_OLD_COLOR_GRAY8 ? plane : 3 * plane;
    if (pitch > INT32_MAX || total > INT32_MAX) return MERR_NO_MEMORY;
    a->buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(total)));
    if (!a->buffer) return MERR_NO_MEMORY;
    std::memset(a->buffer, 0, size_t(total));
    planes[0] = a->buffer;
    pitches[0] = int32_t(pitch);
    planes[1] = planes[2] = nullptr;
    pitches[1] = pitches[2] = 0;
    if (format != MD_OLD_COLOR_GRAY8) {
        planes[1] = a->buffer + plane;
        planes[2] = a->buffer + 2 * plane;
        pitches[1] = pitches[2] = int32_t(pitch / 2);
    }
    return MOK;
}

MStatus ResizeDirect(OMCM_CMgr* manager, MStream* input, MStream* output, int32_t width,
                     int32_t height, int32_t quality) {
    if (!manager || !input) return MERR_INVALID_PARAM;
    MStreamSeek(output, MSTREAM_SEEK_START, 0);
    MStreamSeek(input, MSTREAM_SEEK_START, 0);
    MStatus status = MdUtilsGetImgInfo(input, nullptr, nullptr, nullptr);
    if (status != MOK) return status;
    Attempt a;
    uint32_t format = 0;
    status = OpenDecoder(manager, input, &a, &format);
    if (status == MOK)
        status = OpenEncoder(manager, output, format, width, height, quality, &a.encoder);
    uint8_t* planes[3];
    int32_t pitches[3];
    if (status == MOK) status = AllocPlanes(format, width, kStripRows, &a, planes, pitches);
    if (status == MOK) status = SetDecoderOutput(a.decoder, format, width, height);
    for (int32_t top = 0; top < height && status == MOK; top += kStripRows) {
        const int32_t rows = height - top < kStripRows ? height - top : kStripRows;
        MIntRect region = {0, top, width, top + rows};
        status = MCodec_SetProp(a.decoder, MCODEC_PROP_REGION, &region, int32_t(sizeof region));
        int32_t first = top, count = rows;
        if (status == MOK)
            status = MCodec_DecodeScanlines(a.decoder, planes, pitches, &first, &count);
        // Only the rows the image has: a last strip of grey MCU rows holds 8.
        int32_t encode = rows;
        if (status == MOK) status = MCodec_EncodeScanlines(a.encoder, planes, pitches, &encode);
    }
    MStreamSeek(input, MSTREAM_SEEK_START, 0);
    return FinishEncoder(&a.encoder, status);
}

// Trial encodings of the whole image at width / xDivisor x height / yDivisor
// into memory, from `quality` down by 10 while at least 40, until one fits
// (its size counted xDivisor x yDivisor times). The fitting stream is copied
// to the output when one is given; *qualityOut (when given) receives the
// quality that fitted, else the last one tried minus 10.
MStatus ResizeToTarget(OMCM_CMgr* manager, MStream* input, MStream* output, int32_t width,
                       int32_t height, int32_t maxBytes, int32_t xDivisor, int32_t yDivisor,
                       int32_t quality, int32_t* qualityOut) {
    if (!manager || !input) return MERR_INVALID_PARAM;
    Attempt a;
    uint32_t format = 0;
    MStatus status = OpenDecoder(manager, input, &a, &format);
    const int32_t w = width / xDivisor < 1 ? 1 : width / xDivisor;
    const int32_t h = height / yDivisor < 1 ? 1 : height / yDivisor;
    uint8_t* planes[3];
    int32_t pitches[3];
    if (status == MOK)
        status = AllocPlanes(format, w, (int64_t(h) + 15) / 16 * 16, &a, planes, pitches);
    if (status == MOK) status = SetDecoderOutput(a.decoder, format, w, h);
    if (status == MOK) {
        int32_t first = 0, count = h;
        status = MCodec_DecodeScanlines(a.decoder, planes, pitches, &first, &count);
    }
    int32_t q = quality;
    bool fits = false;
    if (status == MOK && q == 0) status = MERR_INVALID_PARAM;
    for (; status == MOK && QualityAboveFloor(q); q -= kTrialStep) {
        a.memory = MStreamOpenFromMemoryBlock(nullptr, kFirstChunk);
        if (!a.memory) {
            status = MERR_NO_MEMORY;
            break;
        }
        status = OpenEncoder(manager, a.memory, format, w, h, q, &a.encoder);
        int32_t rows = h;
        if (status == MOK) status = MCodec_EncodeScanlines(a.encoder, planes, pitches, &rows);
        status = FinishEncoder(&a.encoder, status);
        if (status != MOK) break;
        const int64_t size = MStreamGetSize(a.memory);
        if (size > 0 && size * xDivisor * yDivisor <= maxBytes) {
            fits = true;
            break;
        }
        MStreamClose(a.memory);
        a.memory = nullptr;
    }
    if (status == MOK && !fits) status = MERR_INVALID_PARAM;
    MStreamSeek(input, MSTREAM_SEEK_START, 0);
    if (status == MOK && output) status = MdUtilCopyStream(a.memory, output);
    if (qualityOut) *qualityOut = q;
    return status;
}

MStatus ResizeInternal(OMCM_CMgr* manager, MStream* input, MStream* output, int32_t width,
                       int32_t height, int32_t maxBytes) {
    if (!input || !output || width <= 0 || height <= 0) return MERR_INVALID_PARAM;
    uint32_t format = 0;
    MdSize image = {};
    int32_t bits = 0;
    MStatus status = MdUtilsGetImgInfo(input, &format, &image, &bits);
    if (status != MOK) return status;
    MStreamSeek(input, MSTREAM_SEEK_START, 0);
    if (format != MD_FILE_FORMAT_JPEG) return MERR_INVALID_PARAM;
    if (maxBytes <= 0) return ResizeDirect(manager, input, output, width, height, kDirectQuality);
    if (int64_t(image.width) * image.height * (bits / 8) <= kSmallImageBytes)
        return ResizeToTarget(manager, input, output, width, height, maxBytes, 1, 1, kDirectQuality,
                              nullptr);
    if (!manager) return MERR_INVALID_PARAM;
    int32_t q = 0;
    status =
        ResizeToTarget(manager, input, nullptr, width, height, maxBytes, 2, 2, kDirectQuality, &q);
    if (status == MERR_INVALID_PARAM)
        status = ResizeToTarget(manager, input, nullptr, width, height, maxBytes, 1, 1,
                                kQualityFloor, &q);
    if (status != MOK) return status;
    if (q < kDirectQuality) q = q + kTrialStep > kDirectQuality ? kDirectQuality : q + kTrialStep;
    for (; QualityAboveFloor(q); q -= kEncodeStep) {
        MStream* memory = MStreamOpenFromMemoryBlock(nullptr, kFirstChunk);
        if (!memory) return MERR_NO_MEMORY;
        MStreamSeek(input, MSTREAM_SEEK_START, 0);
        status = ResizeDirect(manager, input, memory, width, height, q);
        if (status == MOK && MStreamGetSize(memory) <= maxBytes) {
            status = MdUtilCopyStream(memory, output);
            MStreamClose(memory);
            return status;
        }
        MStreamClose(memory);
        if (status != MOK) return status;
    }
    return MERR_INVALID_PARAM;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MdFileResizeStream(OMCM_CMgr* manager, MStream* input, int32_t width, int32_t height,
                           int32_t maxBytes, MStream* output) {
    if (!manager || !input || !output || width <= 0 || height <= 0) return MERR_INVALID_PARAM;
    return FilterStatus(ResizeInternal(manager, input, output, width, height, maxBytes),
                        kFileResizeAllowList);
}

MStatus MdFileResize(OMCM_CMgr* manager, const char* inputName, int32_t width, int32_t height,
                     int32_t maxBytes, const char* outputName) {
    if (!manager || !inputName || !outputName || width <= 0 || height <= 0)
        return MERR_INVALID_PARAM;
    MStream* input = MStreamOpenFromFileS(inputName, MSTREAM_MODE_READ);
    if (!input) return MERR_OPEN;
    // A refused input leaves whatever file the output name names alone.
    uint32_t format = 0;
    MStatus status = MdUtilsGetImgInfo(input, &format, nullptr, nullptr);
    if (status == MOK && format != MD_FILE_FORMAT_JPEG) status = MERR_INVALID_PARAM;
    if (status != MOK) {
        MStreamClose(input);
        return FilterStatus(status, kFileResizeAllowList);
    }
    MStream* output = MStreamOpenFromFileS(outputName, MSTREAM_MODE_WRITE);
    if (!output) {
        MStreamClose(input);
        return MERR_WRITE;
    }
    status = ResizeInternal(manager, input, output, width, height, maxBytes);
    MStreamClose(input);
    return FilterStatus(FinishOutputFile(output, outputName, status), kFileResizeAllowList);
}
