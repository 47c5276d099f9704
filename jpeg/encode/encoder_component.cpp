// The JPEG encoder component: the encoder object behind the codec
// framework's operation table, with the framework's property ids mapped onto
// the encoder's and every JPEG-library status translated on the way out.
#include <cstring>

#include "imaging/codec.h"
#include "imaging/contract/component_support.h"
#include "jpeg/encoder_component.h"

// The image library translates this library's codes by the values it knows.
static_assert(lupex::imaging::kJpegBadArgument == JPG_ERR_BAD_ARGUMENT &&
              lupex::imaging::kJpegNoMemory == JPG_ERR_NO_MEMORY &&
              lupex::imaging::kJpegRange == JPG_ERR_RANGE &&
              lupex::imaging::kJpegUnsupported == JPG_ERR_UNSUPPORTED &&
              lupex::imaging::kJpegBadData == JPG_ERR_BAD_DATA &&
              lupex::imaging::kJpegWrite == JPG_ERR_WRITE &&
              lupex::imaging::kJpegAborted == JPG_ERR_ABORTED);

namespace {

struct JpgEncComponent {
    MCodecComponent head;  // points at ops.common
    void* reserved;
    OMCM_CMgr* manager;
    JpgEncContext* encoder;  // NULL until Open
    JpgProgress progress;    // the words of the last property 0x2003
    int32_t width, height;
    MMgr* mgr;
    MMemHandle memory;
    MCodecComponentEncoderOps ops;
};

// Source formats Open accepts (old colour ids) and the encoder input each
// selects.
struct SourceFormat {
    uint32_t oldId;
    int32_t colorType;
    int32_t samplingMode;
};
constexpr SourceFormat kSourceFormats[] = {
    {MD_OLD_COLOR_YUYV, JPG_ENC_YUYV, JPG_ENC_SAMPLING_422},
    {MD_OLD_COLOR_I420, JPG_ENC_YUV420, JPG_ENC_SAMPLING_420},
    {MD_OLD_COLOR_I440, JPG_ENC_YUV440, JPG_ENC_SAMPLING_440},
    {MD_OLD_COLOR_I422, JPG_ENC_YUV422, JPG_ENC_SAMPLING_422},
    {MD_OLD_COLOR_I444, JPG_ENC_YUV444, JPG_ENC_SAMPLING_444},
    {MD_OLD_COLOR_GRAY8, JPG_ENC_GREY, JPG_ENC_SAMPLING_GREY},
};

const SourceFormat* FindFormat(uint32_t oldId) {
    for (const SourceFormat& f : kSourceFormats)
        if (f.oldId == oldId) return &f;
    return nullptr;
}

// 2 x width x height / 5 bytes, rounded up to 1 KiB, within 16 to 64 KiB.
int32_t WriterBufferSize(int32_t width, int32_t height) {
    uint64_t n = 2 * uint64_t(uint32_t(width)) * uint32_t(height) / 5;
    n = (n + 1023) & ~uint64_t(1023);
    return int32_t(n < 16384 ? 16384 : n > 65536 ? 65536 : n);
}

// Property ids of the framework that only this component reads.
enum : uint32_t {
    kPropEditorOption = 0x1016,  // an editor property
    kPropGifOption = 0x2001,     // a GIF encoder setting
    kPropProgress = 0x2003,      // JpgProgress
    kPropThumbScale = 0x2304,
    kPropThumbSize = 0x2305,
    kPropThumbPlanes = 0x2306,
};

inline MStatus Convert(int32_t code) {
    return MdUtilsEncodeConvertResult(code);
}

inline JpgEncComponent* Self(MCodecComponent* c) {
    return reinterpret_cast<JpgEncComponent*>(c);
}

MStatus SetEncoderWord(JpgEncComponent* c, uint32_t id, int32_t value) {
    return Convert(ojlJpgEncoderSetProp(c->encoder, id, &value, 4));
}

}  // namespace

MStatus MEncoder_OJL2Create(OMCM_CMgr* manager, void** out) {
    if (!manager || !out) return MERR_INVALID_PARAM;
    void* record = nullptr;
    MMgr* mgr = nullptr;
    MMemHandle memory = nullptr;
    if (MStatus st = lupex::imaging::AllocateComponent(manager, int32_t(sizeof(JpgEncComponent)),
                                                       &record, &mgr, &memory))
        return st;
    JpgEncComponent* c = static_cast<JpgEncComponent*>(record);
    c->ops.common.Open = MEncoder_OJL2Open;
    c->ops.common.Close = MEncoder_OJL2Close;
    c->ops.common.GetId = MEncoder_OJL2GetId;
    c->ops.common.GetVersion = MEncoder_OJL2GetVersion;
    c->ops.common.GetProp = MEncoder_OJL2GetProp;
    c->ops.common.SetProp = MEncoder_OJL2SetProp;
    c->ops.Scanlines = MEncoder_OJL2Scanlines;
    c->head.ops = &c->ops.common;
    c->manager = manager;
    c->memory = memory;
    c->mgr = mgr;
    *out = c;
    return MOK;
}

MStatus MEncoder_OJL2GetId(MCodecComponent*, uint32_t* id) {
    if (!id) return MERR_INVALID_PARAM;
    *id = OMCM_ID_JPEG_ENCODER;
    return MOK;
}

MStatus MEncoder_OJL2GetVersion(MCodecComponent*, int32_t* major, int32_t* minor, int32_t* build,
                                char* text, int32_t textLength) {
    return lupex::imaging::AnswerComponentVersion(major, minor, build, text, textLength);
}

MStatus MEncoder_OJL2Open(MCodecComponent* component, void* source) {
    if (!component || !source) return MERR_INVALID_PARAM;
    JpgEncComponent* c = Self(component);
    if (c->encoder) ojlJpgEncoderDestroy(c->encoder);  // a second Open starts afresh
    c->encoder = nullptr;
    const MCodecEncodeParams* params = static_cast<const MCodecEncodeParams*>(source);
    const SourceFormat* format = FindFormat(params->format);
    if (!format) return MERR_UNSUPPORTED;
    JpgEncCreateParam p{};
    p.stream = params->stream;
    p.width = params->width;
    p.height = params->height;
    p.writeBufferSize = WriterBufferSize(params->width, params->height);
    p.colorType = format->colorType;
    p.samplingMode = format->samplingMode;
    c->width = params->width;
    c->height = params->height;
    int32_t st = ojlJpgEncoderCreate(&c->encoder, &p);
    if (st == JPG_OK) {
        int32_t rounding = 1;
        st = ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_FDCT_MODE, &rounding, 4);
    }
    return Convert(st);
}

MStatus MEncoder_OJL2Close(MCodecComponent* component) {
    if (!component) return MERR_INVALID_PARAM;
    JpgEncComponent* c = Self(component);
    // The trailer and the last flush happen here: their failure is the save's.
    int32_t st = c->encoder ? ojlJpgEncoderDestroy(c->encoder) : JPG_OK;
    MMgrUninit(c->mgr);
    MMemFree(c->memory, c);
    return Convert(st);
}

MStatus MEncoder_OJL2Scanlines(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                               int32_t* lineCount) {
    if (!component) return MERR_INVALID_PARAM;
    int32_t start = 0;
    return Convert(
        ojlJpgEncoderScanlines(Self(component)->encoder, planes, pitches, &start, lineCount));
}

MStatus MEncoder_OJL2SetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    JpgEncComponent* c = Self(component);
    switch (id) {
        case MCODEC_PROP_INDEX_INTERVAL:
            if (size != 4) return MERR_UNSUPPORTED;
            return Convert(ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_INDEX_INTERVAL, value, 4));
        case MCODEC_PROP_INDEX_BUDGET:
            if (size != 4) return MERR_UNSUPPORTED;
            return Convert(ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_INDEX_BUDGET, value, 4));
        case MCODEC_PROP_JPEG_STRIP_MODE:
            if (size != 4) return MERR_UNSUPPORTED;
            SetEncoderWord(c, JPG_ENC_PROP_RESTART, 0);
            return Convert(ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_ATTACHER, value, 4));
        case MCODEC_PROP_ENCODER_FORMAT: {
            if (size < 4) return MERR_INVALID_PARAM;
            uint32_t* format = static_cast<uint32_t*>(value);
            const SourceFormat* f = FindFormat(*format);
            if (!f) {
                *format = MD_OLD_COLOR_I420;
                return MOK;
            }
            return SetEncoderWord(c, JPG_ENC_PROP_SAMPLING, f->samplingMode);
        }
        case kPropProgress:
            if (size != int32_t(sizeof(JpgProgress))) return MERR_UNSUPPORTED;
            std::memcpy(&c->progress, value, sizeof c->progress);
            return Convert(ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_PROGRESS, value, size));
        case MCODEC_PROP_JPEG_QUALITY:
            if (size != 4) return MERR_INVALID_PARAM;
            return Convert(ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_QUALITY, value, 4));
        case MCODEC_PROP_HEADER_BYTES:
            return Convert(
                ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_HEADER_BYTES, value, size));
        case kPropThumbScale:
            if (size != 4) return MERR_INVALID_PARAM;
            return Convert(ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_THUMB_SCALE, value, 4));
        case kPropThumbPlanes:
            if (size != int32_t(sizeof(JpgPlaneSet))) return MERR_INVALID_PARAM;
            return Convert(
                ojlJpgEncoderSetProp(c->encoder, JPG_ENC_PROP_THUMB_PLANES, value, size));
        case kPropGifOption:
        case kPropThumbSize:
        case MCODEC_PROP_INDEX_TABLE:  // the encoder has no index table to install
        case MCODEC_PROP_INDEX_BUILD:
        case kPropEditorOption:
            return MERR_UNSUPPORTED;
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MEncoder_OJL2GetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    JpgEncComponent* c = Self(component);
    switch (id) {
        case MCODEC_PROP_LINE_DATA_KIND:
            if (size != 4) return MERR_INVALID_PARAM;
            *static_cast<int32_t*>(value) = MCODEC_LINES_PLANAR_CROP;
            return MOK;
        case MCODEC_PROP_IMAGE_SIZE: {
            if (size != MCODEC_PROP_SIZE_SIZE) return MERR_INVALID_PARAM;
            int32_t wh[2] = {c->width, c->height};
            std::memcpy(value, wh, sizeof wh);
            return MOK;
        }
        case MCODEC_PROP_INDEX_TABLE:
        case MCODEC_PROP_INDEX_SIZE: {
            if (size != (id == MCODEC_PROP_INDEX_TABLE ? int32_t(sizeof(void*)) : 4))
                return MERR_INVALID_PARAM;
            JpgIndexTableRef ref{};
            int32_t st = ojlJpgEncoderGetProp(c->encoder, JPG_ENC_PROP_INDEX, &ref, sizeof ref);
            if (st != JPG_OK) return Convert(st);
            if (id == MCODEC_PROP_INDEX_TABLE)
                std::memcpy(value, &ref.table, sizeof ref.table);
            else
                *static_cast<int32_t*>(value) = ref.size;
            return MOK;
        }
        case kPropProgress:
            if (size != int32_t(sizeof(JpgProgress))) return MERR_INVALID_PARAM;
            std::memcpy(value, &c->progress, sizeof c->progress);
            return MOK;
        case kPropThumbSize:
            if (size != 8) return MERR_INVALID_PARAM;
            return Convert(ojlJpgEncoderGetProp(c->encoder, JPG_ENC_PROP_THUMB_SIZE, value, 8));
        case kPropGifOption:
        case MCODEC_PROP_ENCODER_FORMAT:
        case MCODEC_PROP_JPEG_QUALITY:
        case MCODEC_PROP_HEADER_BYTES:
        case MCODEC_PROP_INDEX_BUILD:  // no decoding pass to run here
        case kPropEditorOption:
            return MERR_UNSUPPORTED;
        default:
            return MERR_INVALID_PARAM;
    }
}
