// The GIF decoder component: the GIF reader behind the codec framework's
// seven slots, delivering 8-bit palette-index rows of the selected frame.
#include <cstring>

#include "gif/component.h"
#include "gif/decoder.h"
#include "gif/decoder_component.h"
#include "gif/gif.h"
#include "gif/properties.h"
#include "imaging/contract/component_support.h"

namespace lupex::gif {
namespace {

// `base` must stay the first member, since Self casts the framework's pointer straight to this
// record. The decoder belongs to the component, while the stream stays the caller's: Close does
// not close it. imageWidth and imageHeight keep the size found by Open; outWidth and outHeight
// follow SetOutputSize.
struct DecoderComponent {
    MCodecComponent base;  // first word: the operation table
    void* reserved;
    OMCM_CMgr* manager;
    GifDecoder* decoder;
    MStream* stream;
    int32_t outWidth, outHeight;
    int32_t frameIndex;
    int32_t bits;
    int32_t imageWidth, imageHeight;
    GifInfo info;
    int32_t frameCount;  // 0 until counted
    GifFrameInfo lastFrame;
    MCodecComponentOps ops;
    MMemHandle memory;
};

DecoderComponent* Self(MCodecComponent* c) {
    return reinterpret_cast<DecoderComponent*>(c);
}

// Counts once and keeps the result; a count of 0 is not remembered and is taken again. The decoder
// reads from the same stream, so the position is put back before the status is examined, even when
// counting failed.
MStatus CountFrames(DecoderComponent* c) {
    if (c->frameCount != 0) return MOK;
    const int32_t position = MStreamTell(c->stream);
    if (MStreamSeek(c->stream, MSTREAM_SEEK_START, 0) != 0) return MERR_BAD_HEADER;
    int32_t count = 0;
    const MStatus status = GIF_GetFrameCount(c->stream, &count);
    MStreamSeek(c->stream, MSTREAM_SEEK_START, position);
    if (status == MOK) c->frameCount = count;
    return status;
}

// The size is both request and answer: the fitted size goes back into the caller's value, so a 400
// x 300 image asked for 100 x 100 returns 100 x 75. On failure the value and the stored output
// size stay as they were.
MStatus SetOutputSize(DecoderComponent* c, void* value) {
    MdSize size;
    std::memcpy(&size, value, sizeof size);
    MStatus status = GIF_DecodeSetDimension(c->decoder, &size.width, &size.height);
    if (status != MOK) return status;
    c->outWidth = size.width;
    c->outHeight = size.height;
    std::memcpy(value, &size, sizeof size);
    return MOK;
}

}  // namespace
}  // namespace lupex::gif

using namespace lupex::gif;

MStatus MDecoder_GIFCreate(OMCM_CMgr* manager, void** out) {
    const MCodecComponentOps ops = {
        {MDecoder_GIFOpen, MDecoder_GIFClose, MDecoder_GIFGetId, MDecoder_GIFGetVersion,
         MDecoder_GIFGetProp, MDecoder_GIFSetProp},
        MDecoder_GIFScanlines};
    // NewComponent copies the table into the record, so this local one may go away on return.
    return NewComponent<DecoderComponent>(manager, out, ops);
}

MStatus MDecoder_GIFOpen(MCodecComponent* component, void* source) {
    if (!component || !source) return MERR_INVALID_PARAM;
    DecoderComponent* c = Self(component);
    MStream* stream = static_cast<MStream*>(source);
    if (c->decoder) GIF_DecodeUninit(c->decoder);  // a second Open starts afresh
    // Cleared before the steps that can fail, so that a failed Open leaves no pointer to the
    // released decoder and later calls answer MERR_BAD_STATE instead of using it.
    c->decoder = nullptr;
    c->frameCount = 0;
    std::memset(&c->info, 0, sizeof c->info);
    c->stream = stream;
    int32_t width = 0, height = 0, bits = 0;
    MStatus status = GIF_GetInfoFromFile(stream, &width, &height, &bits);
    if (status != MOK) return status;
    c->outWidth = width;
    c->outHeight = height;
    // Rows are delivered as one-byte indices, so 8 is stored whatever depth the file reports.
    c->bits = 8;
    if (MStreamSeek(stream, MSTREAM_SEEK_START, 0) != 0) return MERR_BAD_HEADER;
    // A failure here does not fail the Open. The record was zeroed above, so nothing from an
    // earlier stream remains in it.
    GIF_GetGifInfo(stream, &c->info);
    if (MStreamSeek(stream, MSTREAM_SEEK_START, 0) != 0) return MERR_BAD_HEADER;
    status = GIF_DecodeInit(stream, &c->decoder);
    if (status != MOK) return status;
    c->frameIndex = 0;
    c->imageWidth = c->outWidth;
    c->imageHeight = c->outHeight;
    return MOK;
}

// The record is freed even when GIF_DecodeUninit reports an error, so the component pointer must
// not be used after this call, whatever it returns.
MStatus MDecoder_GIFClose(MCodecComponent* component) {
    if (!component) return MERR_INVALID_PARAM;
    DecoderComponent* c = Self(component);
    const MStatus status = c->decoder ? GIF_DecodeUninit(c->decoder) : MOK;
    MMemFree(c->memory, c);
    return status;
}

MStatus MDecoder_GIFGetId(MCodecComponent* component, uint32_t* id) {
    if (!component || !id) return MERR_INVALID_PARAM;
    *id = MD_COMPONENT_ID_GIF_DECODER;
    return MOK;
}

MStatus MDecoder_GIFGetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                               int32_t* build, char* text, int32_t textLength) {
    if (!component) return MERR_INVALID_PARAM;
    return lupex::imaging::AnswerComponentVersion(major, minor, build, text, textLength);
}

// Works in two stages. The first switch answers from the component's own fields, which is possible
// without a decoder; the second needs one, and some of its queries move it to the selected frame.
MStatus MDecoder_GIFGetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    DecoderComponent* c = Self(component);
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND:
            return PutWord(value, size, MCODEC_LINES_PACKED);
        case MCODEC_PROP_IMAGE_SIZE:
            return PutPair(value, size, c->imageWidth, c->imageHeight);
        case MCODEC_PROP_PROGRESS:
        case MCODEC_PROP_CROP:
            return MERR_UNSUPPORTED;
        case MCODEC_PROP_SOURCE_BITS:
            return PutWord(value, size, c->bits);
        case MCODEC_PROP_OUTPUT_SIZE:
            return PutPair(value, size, c->outWidth, c->outHeight);
        case MCODEC_PROP_COMPONENT_FORMAT:
            return PutWord(value, size, MD_OLD_COLOR_INDEX8);
        case kPropTransparencyKnown:
            return PutWord(value, size, 1);
        case kPropFrameIndex:
            return PutWord(value, size, c->frameIndex);
        case kPropDuration:
            return PutWord(value, size, c->info.duration);
        case kPropLoopCount:
            // A GIF loop count of 0 means endless looping and is reported as -1, which keeps it
            // apart from 0 for a file without looping. A count of 3 is reported as 3.
            return PutWord(value, size,
                           c->info.loop ? (c->info.loopCount == 0 ? -1 : c->info.loopCount) : 0);
        default:
            break;
    }
    // Without a decoder, ids that the second switch would handle answer MERR_BAD_STATE, while
    // unknown ids get the same MERR_INVALID_PARAM as they do with one.
    if (!c->decoder) {
        switch (id) {
            case MCODEC_PROP_PALETTE_COUNT:
            case MCODEC_PROP_PALETTE:
            case MCODEC_PROP_FRAME_TRANSPARENCY:
            case MCODEC_PROP_GIF_GLOBAL_INFO:
            case MCODEC_PROP_GIF_FRAME_INFO:
            case MCODEC_PROP_GIF_FRAME_COUNT:
                return MERR_BAD_STATE;
            default:
                return MERR_INVALID_PARAM;
        }
    }
    switch (id) {
        case MCODEC_PROP_PALETTE_COUNT: {
            int32_t bytes = 0;
            GIF_DecodeGetColorTab(c->decoder, nullptr, &bytes);
            // The null buffer makes this a size query; at four bytes an entry, 1024 bytes mean 256
            // colours. The answer follows the current frame's local table, if it has one.
            return PutWord(value, size, bytes / 4);
        }
        case MCODEC_PROP_PALETTE: {
            int32_t bytes = 0;
            GIF_DecodeGetColorTab(c->decoder, nullptr, &bytes);
            if (size < bytes) return MERR_INVALID_PARAM;
            return GIF_DecodeGetColorTab(c->decoder, static_cast<uint8_t*>(value), &bytes);
        }
        case MCODEC_PROP_FRAME_TRANSPARENCY: {
            // The size is checked first because the call below makes the selected frame current,
            // which can abandon another frame half decoded. A wrong size thus leaves the decoder
            // alone.
            if (size != kWord) return MERR_INVALID_PARAM;
            GifFrameInfo frame;
            MStatus status = GIF_DecodeGetFrameInfo(c->decoder, &frame, c->frameIndex);
            if (status != MOK) return status;
            return PutWord(value, size, int32_t(frame.transparent));
        }
        case MCODEC_PROP_GIF_GLOBAL_INFO:
            if (size != MCODEC_PROP_SIZE_GIF_GLOBAL_INFO) return MERR_INVALID_PARAM;
            return GIF_DecodeGetGlobInfo(c->decoder, static_cast<GifScreenInfo*>(value));
        case MCODEC_PROP_GIF_FRAME_INFO: {
            if (size != MCODEC_PROP_SIZE_GIF_FRAME_INFO) return MERR_INVALID_PARAM;
            GifFrameInfo frame;
            MStatus status = GIF_DecodeGetFrameInfo(c->decoder, &frame, c->frameIndex);
            if (status != MOK) return status;
            c->lastFrame = frame;
            std::memcpy(value, &frame, sizeof frame);
            return MOK;
        }
        case MCODEC_PROP_GIF_FRAME_COUNT: {
            if (size != kWord) return MERR_INVALID_PARAM;
            MStatus status = CountFrames(c);
            if (status != MOK) return status;
            return PutWord(value, size, c->frameCount);
        }
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MDecoder_GIFSetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component) return MERR_INVALID_PARAM;
    DecoderComponent* c = Self(component);
    if (!c->decoder) return MERR_BAD_STATE;
    if (!value || size < kWord) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_OUTPUT_SIZE:
            return size == kPair ? SetOutputSize(c, value) : MERR_INVALID_PARAM;
        case MCODEC_PROP_LINE_DATA_KIND:
        case MCODEC_PROP_IMAGE_SIZE:
        case MCODEC_PROP_PALETTE_COUNT:
        case MCODEC_PROP_PALETTE:
        case MCODEC_PROP_PROGRESS:
        case MCODEC_PROP_SOURCE_BITS:
        case MCODEC_PROP_CROP:
        case MCODEC_PROP_COMPONENT_FORMAT:
            // Given an MdSize, these ids set the output size exactly as MCODEC_PROP_OUTPUT_SIZE
            // does, whatever the id says; other sizes are refused.
            return size == kPair ? SetOutputSize(c, value) : MERR_UNSUPPORTED;
        case kPropFrameIndex: {
            int32_t index;
            std::memcpy(&index, value, sizeof index);
            // Negative indices are refused here. An index past the last frame is accepted, as no
            // frame count is consulted at this point. The component's copy changes after the
            // decoder has taken the index, so the two agree.
            MStatus status = GIF_DecodeSetFrameIndex(c->decoder, index);
            if (status == MOK) c->frameIndex = index;
            return status;
        }
        case MCODEC_PROP_GIF_GLOBAL_INFO:
        case kPropDuration:
        case MCODEC_PROP_GIF_FRAME_INFO:
            return MERR_UNSUPPORTED;
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MDecoder_GIFScanlines(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                              int32_t* firstLine, int32_t* lineCount) {
    if (!component || !Self(component)->decoder) return MERR_BAD_STATE;
    DecoderComponent* c = Self(component);
    if (!planes || !pitches || !firstLine || !lineCount || !planes[0]) return MERR_INVALID_PARAM;
    // Eight bits per pixel rounded up to whole 32-bit words: width 101 gives (808 + 31) >> 5 = 26
    // words, or 104 bytes.
    const int32_t rowBytes = int32_t(((int64_t(8) * c->outWidth + 31) >> 5) * 4);
    // The pitch must match when several lines are asked for; a single line may come with another
    // pitch, and DecodeScanLines cuts the row to it when it is positive.
    if (*lineCount > 1 && pitches[0] != rowBytes) return MERR_INVALID_PARAM;
    // lineCount carries the request in and the delivered count out. The request is passed by
    // value, so clearing the count at the start of DecodeScanLines does not disturb it.
    return DecodeScanLines(c->decoder, planes[0], pitches[0], *lineCount, firstLine, lineCount);
}
