// The small queries in front of the codec objects: format, image
// information, transparency and the formats a load takes.
#include <cstring>

#include "imaging/bitmap/error_lists.h"
#include "imaging/codec.h"
#include "imaging/detect/header_detect.h"

namespace lupex::imaging {
namespace {

// A codec object made for one question, destroyed with the holder.
struct QuestionCodec {
    // Stays null when no decoder was made, and the destructor then has nothing to do.
    MCodec* codec = nullptr;
    ~QuestionCodec() {
        // Runs on every way out of the enclosing function, which is why the early returns below
        // carry no cleanup.
        if (codec) MCodec_Destroy(codec);
    }
};

// Opens a decoder just to count frames: 1 frame gives the single kind, 12 give the animated one.
// *kind is written only on success, so the caller's preset survives a failure.
MStatus GifKind(OMCM_CMgr* manager, MStream* stream, int32_t* kind) {
    // The format query before this call has read from the stream, and the decoder has to begin at
    // the first byte.
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    QuestionCodec q;
    MStatus status = MCodec_DecodeCreate(manager, stream, 0, &q.codec);
    if (status != MOK) return status;
    int32_t frames = 0;
    status = MCodec_GetProp(q.codec, MCODEC_PROP_GIF_FRAME_COUNT, &frames, int32_t(sizeof frames));
    if (status != MOK) return status;
    *kind = frames > 1 ? MD_IMAGE_KIND_GIF_ANIMATED : MD_IMAGE_KIND_GIF_SINGLE;
    return MOK;
}

// Called for PNG and GIF only, so whatever is not PNG is asked the GIF question. *transparent is
// left alone on failure.
MStatus DecoderAnswer(OMCM_CMgr* manager, MStream* stream, uint32_t format, int32_t* transparent) {
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    QuestionCodec q;
    MStatus status = MCodec_DecodeCreate(manager, stream, 0, &q.codec);
    if (status != MOK) return status;
    if (format == MD_FILE_FORMAT_PNG) {
        int32_t flag = 0;
        status = MCodec_GetProp(q.codec, MCODEC_PROP_PNG_TRANSPARENCY, &flag, int32_t(sizeof flag));
        if (status == MOK) *transparent = flag ? 1 : 0;
        return status;
    }
    GifFrameInfo frame = {};
    status = MCodec_GetProp(q.codec, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame));
    if (status != MOK) return status;
    *transparent = frame.transparent ? 1 : 0;
    return MOK;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

// The answers that are not wanted are passed as null, and the status goes through the allow list
// of format queries before the caller sees it.
MStatus MdGetImgFileFormat(OMCM_CMgr* manager, MStream* stream, uint32_t* format) {
    if (!format) return MERR_INVALID_PARAM;
    return FilterStatus(MdUtilsGetImgInfoEx(stream, format, nullptr, nullptr, nullptr),
                        kFormatQueryAllowList);
}

MStatus MdGetImgFileInfo(OMCM_CMgr* manager, MStream* stream, MdImgFileInfo* info) {
    if (!info || !stream) return MERR_INVALID_PARAM;
    // Made before the seek, so that it holds the caller's position and not 0.
    StreamPositionGuard restore(stream);
    MStreamSeek(stream, MSTREAM_SEEK_START, 0);
    // Cleared before the first query, so a failure leaves zeros and no values from an earlier
    // call.
    std::memset(info, 0, sizeof *info);
    uint32_t format = 0;
    MdSize size = {};
    int32_t kind = 0, bits = 0;
    MStatus status = MdUtilsGetImgInfoEx(stream, &format, &size, &kind, &bits);
    // SVG takes a second query, whose answers replace those of the first in the same variables.
    if (status == MOK && format == MD_FILE_FORMAT_SVG)
        status = MImgGetFileInfo(manager, stream, &format, &size, &kind, &bits);
    if (status == MOK) {
        info->format = int32_t(format);
        info->width = size.width;
        info->height = size.height;
        info->bitsPerPixel = bits;
        info->kind = kind;
        if (format == MD_FILE_FORMAT_GIF) {
            // Set before the frame count because GifKind may fail without writing: the record then
            // still holds a defined kind beside the size and depth.
            info->kind = MD_IMAGE_KIND_OTHER;
            status = GifKind(manager, stream, &info->kind);
        }
    }
    return FilterStatus(status, kInfoQueryAllowList);
}

MStatus MdUtilsImgGetFileInfo(OMCM_CMgr* manager, MStream* stream, uint32_t* format, MdSize* size,
                              int32_t* kind, int32_t* bits) {
    return MImgGetFileInfo(manager, stream, format, size, kind, bits);
}

MStatus MdUtilsImgIsTransparent(OMCM_CMgr* manager, MStream* stream, int32_t* transparent) {
    if (!manager || !stream || !transparent) return MERR_INVALID_PARAM;
    *transparent = 0;
    StreamPositionGuard restore(stream);
    uint32_t format = 0;
    int32_t bits = 0;
    MStatus status = MdUtilsImgGetFileInfo(manager, stream, &format, nullptr, nullptr, &bits);
    if (status != MOK) return status;
    // Depth alone decides here: a 32-bit image counts as transparent without a decoder being
    // opened or a pixel being read.
    if (bits == 32) {
        *transparent = 1;
        return MOK;
    }
    switch (format) {
        case MD_FILE_FORMAT_PNG:
        case MD_FILE_FORMAT_GIF:
            return DecoderAnswer(manager, stream, format, transparent);
        case MD_FILE_FORMAT_ICO:
            *transparent = 1;
            return MOK;
        // The remaining formats, such as a 24-bit JPEG, keep the 0 stored at the start.
        default:
            return MOK;
    }
}
