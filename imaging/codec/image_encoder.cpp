// The image encoder object: an encoding codec object named by file format,
// size and new colour ids, with the settings a caller may read back.
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/codec/codec_object.h"
#include "imaging/contract/component_support.h"
#include "imaging/image_codec.h"

// Wraps an encoding codec object and keeps its main settings beside it, so that they can be read
// back without asking the codec. Creation takes the record from the manager's memory and opens the
// codec; property calls then change the record, the codec or both, and scanline calls pass
// straight on to the codec. Destruction ends the encoding and frees the record, so its status has
// to be looked at before the output counts as good. The manager and the stream are borrowed and
// must outlive the record.
struct MIEnc {
    OMCM_CMgr* manager;
    MMemHandle memory;
    MStream* stream;
    uint32_t fileFormat;
    int32_t width, height;
    // Starts equal to rowsColorId, then goes its own way: the pixel format property changes only
    // the rows' id, the component format and YUV variant properties only this one.
    uint32_t encodedColorId;  // property 0x1008
    uint32_t rowsColorId;     // property 3
    int32_t quality;
    const uint8_t* header;  // the caller's bytes, borrowed
    int32_t headerLength;
    uint32_t yuvVariant;
    MCodec* codec;
};

namespace lupex::imaging {
namespace {

constexpr int32_t kDefaultQuality = 80;
constexpr int32_t kResolution = 100;
constexpr int32_t kMaxHeaderBytes = 65535;

// The count is narrowed so that the comparison stays signed: a size of -1 simply fails to match 4.
bool SizeIs(int32_t size, size_t n) {
    return size == int32_t(n);
}

// Answers a query only when the caller's buffer has exactly the value's size; an 8-byte buffer for
// a 4-byte value is refused, not partly filled.
template <class T>
MStatus Put(void* value, int32_t size, const T& v) {
    if (!SizeIs(size, sizeof v)) return MERR_INVALID_PARAM;
    std::memcpy(value, &v, sizeof v);
    return MOK;
}

// On a size mismatch *v keeps its old value, which lets a setter read straight into a field of the
// record.
template <class T>
MStatus Take(const void* value, int32_t size, T* v) {
    if (!SizeIs(size, sizeof *v)) return MERR_INVALID_PARAM;
    std::memcpy(v, value, sizeof *v);
    return MOK;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

// *encoder is written only on success; after a failure the record is already gone and the caller
// has nothing to destroy.
MStatus MIEnc_Create(OMCM_CMgr* manager, MStream* stream, uint32_t fileFormat, int32_t width,
                     int32_t height, uint32_t colorId, MIEnc** encoder) {
    if (!manager || !stream || !encoder) return MERR_INVALID_PARAM;
    const MMemHandle memory = CodecMemoryHandle(manager);
    auto* e = static_cast<MIEnc*>(MMemAlloc(memory, int32_t(sizeof(MIEnc))));
    if (!e) return MERR_NO_MEMORY;
    // Zeroing leaves the codec pointer null, which MIEnc_Destroy tests when creation fails
    // halfway.
    std::memset(e, 0, sizeof *e);
    e->manager = manager;
    e->memory = memory;
    e->stream = stream;
    e->fileFormat = fileFormat;
    e->width = width;
    e->height = height;
    e->encodedColorId = e->rowsColorId = colorId;
    e->quality = kDefaultQuality;
    // The codec takes old colour ids, so the new one is translated here while the record keeps the
    // new one.
    MCodecEncodeParams params = {stream,      width,      height, MdUtilsNewColorID2Old(colorId),
                                 kResolution, kResolution};
    MStatus status = MCodec_EncodeCreate(manager, &params, fileFormat, 0, &e->codec);
    if (status != MOK) {
        MIEnc_Destroy(e);
        return status;
    }
    *encoder = e;
    return MOK;
}

MStatus MIEnc_CreateEx(OMCM_CMgr*, MStream*, uint32_t, int32_t, int32_t, uint32_t, MIEnc**) {
    return MERR_UNSUPPORTED;
}

MStatus MIEnc_SetProp(MIEnc* e, uint32_t id, void* value, int32_t size) {
    if (!e || !value || !e->codec) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_IMAGE_SIZE: {
            MdSize s;
            if (Take(value, size, &s) != MOK) return MERR_INVALID_PARAM;
            e->width = s.width;
            e->height = s.height;
            return MOK;
        }
        case MCODEC_PROP_PIXEL_FORMAT: {
            uint32_t v;
            if (Take(value, size, &v) != MOK) return MERR_INVALID_PARAM;
            e->rowsColorId = v;
            uint32_t oldId = MdUtilsNewColorID2Old(v);
            MStatus status =
                MCodec_SetProp(e->codec, MCODEC_PROP_ENCODER_FORMAT, &oldId, int32_t(sizeof oldId));
            // The id is stored again after a trip through the old numbering, so a later read may
            // differ from the id that was set.
            if (status == MOK) e->rowsColorId = MdUtilsOldColorID2New(oldId);
            return status;
        }
        case MCODEC_PROP_YUV_VARIANT: {
            uint32_t v;
            if (Take(value, size, &v) != MOK) return MERR_INVALID_PARAM;
            e->yuvVariant = v;
            if (v != MD_COLOR_SPACE_BT601_VIDEO && v != MD_COLOR_SPACE_BT601_FULL &&
                v != MD_COLOR_SPACE_BT709_VIDEO && v != MD_COLOR_SPACE_BT709_FULL)
                return MERR_INVALID_PARAM;
            // For an encoded format outside the YUV family the variant is only remembered: the
            // call succeeds and the codec is not told.
            if (!IsYuvFamily(e->encodedColorId)) return MOK;
            // The former colour space bits must be cleared first, or two variants would be mixed
            // in one id.
            e->encodedColorId = WithoutColorSpace(e->encodedColorId) | v;
            return MCodec_SetProp(e->codec, MCODEC_PROP_YUV_VARIANT, &v, int32_t(sizeof v));
        }
        case MCODEC_PROP_COMPONENT_FORMAT:
            return Take(value, size, &e->encodedColorId);
        case MCODEC_PROP_JPEG_QUALITY:
            if (Take(value, size, &e->quality) != MOK) return MERR_INVALID_PARAM;
            return MCodec_SetProp(e->codec, id, value, size);
        case MCODEC_PROP_HEADER_BYTES:
            if (size < 1 || size > kMaxHeaderBytes) return MERR_INVALID_PARAM;
            e->header = static_cast<const uint8_t*>(value);
            e->headerLength = size;
            return MCodec_SetProp(e->codec, id, value, size);
        default:
            return InitColorConverter(e->codec, id, value, size);
    }
}

// The four ids with a case are answered from the record; the others need the codec.
MStatus MIEnc_GetProp(MIEnc* e, uint32_t id, void* value, int32_t size) {
    if (!e || !value) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_IMAGE_SIZE:
            return Put(value, size, MdSize{e->width, e->height});
        case MCODEC_PROP_PIXEL_FORMAT:
            return Put(value, size, e->rowsColorId);
        case MCODEC_PROP_COMPONENT_FORMAT:
            return Put(value, size, e->encodedColorId);
        case MCODEC_PROP_JPEG_QUALITY:
            return Put(value, size, e->quality);
        default:
            if (!e->codec) return MERR_INVALID_PARAM;
            return CodecGetProp(e->codec, id, value, size);
    }
}

MStatus MIEnc_Scanlines(MIEnc* e, uint8_t** planes, int32_t* pitches, int32_t* rowCount) {
    if (!e) return MERR_INVALID_PARAM;
    return MCodec_EncodeScanlines(e->codec, planes, pitches, rowCount);
}

MStatus MIEnc_Destroy(MIEnc* e) {
    if (!e) return MERR_INVALID_PARAM;
    // The codec object finishes the file: its failure is the result.
    const MStatus status = e->codec ? MCodec_Destroy(e->codec) : MOK;
    // The record is freed even when the codec reports a failure, so the call must not be repeated
    // on the same pointer.
    MMemFree(e->memory, e);
    return status;
}
