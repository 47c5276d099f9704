// The image decoder object: creation over a direct component (JPEG and
// in-memory bitmaps) or a wrapped codec object, its properties, and
// destruction.
#include <cstring>

#include "imaging/bitmap_decoder.h"
#include "imaging/codec/image_decoder.h"
#include "imaging/contract/component_support.h"

namespace lupex::imaging {
namespace {

// Size of the id array handed to the component search, and so the most components one open can
// try.
constexpr int kMaxCandidates = 10;

// Property sizes must match exactly. A larger buffer is refused just like a smaller one.
bool SizeIs(int32_t size, size_t expected) {
    return size == int32_t(expected);
}

// Orientation code of a rotation and a mirroring: rows of 0, 90, 180 and 270
// degrees, columns none, left-right, up-down.
int32_t OrientationCode(int32_t rotation, int32_t mirror) {
    // Combinations that give the same picture share a code: 180 degrees with left-right is row 2,
    // column 1, code 2, the same as up-down alone. Callers must pass a mirror of 0 to 2, because
    // the column is not masked as the row is.
    static const int32_t kCodes[4][3] = {{0, 1, 2}, {3, 6, 7}, {4, 2, 1}, {5, 7, 6}};
    return kCodes[(rotation / 90) & 3][mirror];
}

// Copies a field out to the caller. On a size mismatch the caller's buffer is left untouched.
MStatus Put(void* value, int32_t size, const void* from, size_t n) {
    if (!SizeIs(size, n)) return MERR_INVALID_PARAM;
    std::memcpy(value, from, n);
    return MOK;
}

// The reverse of Put: copies a caller's value in, leaving the target unchanged on a size mismatch.
// memcpy also means the caller's pointer needs no particular alignment.
MStatus Take(const void* value, int32_t size, void* to, size_t n) {
    if (!SizeIs(size, n)) return MERR_INVALID_PARAM;
    std::memcpy(to, value, n);
    return MOK;
}

// Forwards to the component's own table of operations. A decoder without a component answers
// MERR_INVALID_PARAM, as it does for a wrong size.
MStatus ComponentGet(MIDec* d, uint32_t id, void* value, int32_t size) {
    if (!d->component) return MERR_INVALID_PARAM;
    return d->component->ops->GetProp(d->component, id, value, size);
}

MStatus ComponentSet(MIDec* d, uint32_t id, void* value, int32_t size) {
    if (!d->component) return MERR_INVALID_PARAM;
    return d->component->ops->SetProp(d->component, id, value, size);
}

// Creates a memory manager for this decoder and allocates the decoder from it, so the manager has
// to outlive the object. Null covers both a failed manager and a failed allocation, and the caller
// reports either as MERR_NO_MEMORY.
MIDec* NewDecoder(OMCM_CMgr* manager) {
    MMgr* mgr = nullptr;
    if (MMgrInit(CodecMemoryHandle(manager), &mgr) != MOK || !mgr) return nullptr;
    void* fast = nullptr;
    // The fast memory manager is optional: when the global pointer is absent or null, the decoder
    // goes on without it.
    if (OMCM_GetGlobalPointer(manager, OMCM_KEY_FAST_MEMORY_MGR, &fast) == MOK && fast)
        MMgrSetIramMgr(mgr, fast);
    auto* d = static_cast<MIDec*>(MMgrAlloc(mgr, int32_t(sizeof(MIDec))));
    if (!d) {
        MMgrUninit(mgr);
        return nullptr;
    }
    // The block comes raw from the allocator and no constructor runs. Zeroing it makes every
    // pointer null and every flag off, which MIDec_Destroy relies on when creation fails half way.
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->manager = manager;
    d->mgr = mgr;
    d->opened = 1;
    return d;
}

// Opens the first candidate of the format's codec type that accepts the
// source.
MStatus OpenDirectComponent(MIDec* d, void* source, const char* fileName, uint32_t format,
                            int32_t openValue, const uint32_t* excluded, int32_t excludedCount) {
    uint32_t ids[kMaxCandidates] = {};
    const uint32_t type = MdUtilsFileFormatToCodecType(format);
    MStatus status = MdUtilsFindCodecComponents(d->manager, MD_COMPONENT_ROLE_DECODER | type, ids,
                                                kMaxCandidates);
    if (status != MOK) return status;
    // A search can succeed and still find nothing. The array starts zeroed, so a zero first id
    // means there is no candidate.
    if (ids[0] == 0) return MERR_UNSUPPORTED;
    const ComponentCandidates candidates = {ids, kMaxCandidates, excluded, excludedCount};
    uint32_t id = 0;
    status = OpenFirstComponent(d->manager, candidates, source, fileName, format, openValue, true,
                                true, &d->component, &id);
    if (status != MOK) return status;
    // Set only after a successful open, so MIDec_Destroy closes just the components opened here
    // and not one handed in by a caller.
    d->ownsComponent = 1;
    // For the in-memory bitmap component the source pointer is really an MdBitmap, not a stream.
    // Only the pointer is kept, no copy of the bitmap.
    if (id == MD_COMPONENT_ID_MBITMAP_DECODER)
        d->sourceBitmap = static_cast<const MdBitmap*>(source);
    return MOK;
}

// What a direct decoder reads from its component once it is open.
MStatus ReadComponent(MIDec* d) {
    d->component->ops->GetId(d->component, &d->componentId);
    uint32_t oldId = 0;
    // The component reports an old-style colour id. It is converted once here, and the decoder's
    // fields hold new-style ids from then on.
    MStatus status = ComponentGet(d, MCODEC_PROP_COMPONENT_FORMAT, &oldId, int32_t(sizeof oldId));
    if (status != MOK) return status;
    d->sourceColorId = d->outputColorId = MdUtilsOldColorID2New(oldId);
    // A colour id that cannot be split into a layout stops creation, so later code can count on
    // source and output being filled in.
    if (!DecomposeColorId(d->sourceColorId, &d->source)) return MERR_UNSUPPORTED;
    d->output = d->source;
    status = ComponentGet(d, MCODEC_PROP_IMAGE_SIZE, &d->imageSize, int32_t(sizeof d->imageSize));
    if (status != MOK) return status;
    if (d->imageSize.width <= 0 || d->imageSize.height <= 0) return MERR_UNSUPPORTED;
    int32_t kind = 0;
    // A component that does not know this property is simply treated as not planar. That is no
    // error, but it makes DirectSet refuse MCODEC_PROP_REGION.
    d->planar = ComponentGet(d, MCODEC_PROP_LINE_DATA_KIND, &kind, int32_t(sizeof kind)) == MOK &&
                kind == MCODEC_LINES_PLANAR_CROP;
    // Until properties change them, source rectangle, region and output size all describe the
    // whole image at its own size, so nothing is cropped or scaled.
    d->sourceRect = {0, 0, d->imageSize.width, d->imageSize.height};
    d->region = d->sourceRect;
    d->outputSize = d->imageSize;
    d->previous = 0;
    d->current = 1;
    return MOK;
}

// Shared by all the MIDec_Create variants. A given component is used as it is, JPEG and in-memory
// bitmaps open a component directly, and other formats go through a wrapped codec. *out is written
// only on success.
MStatus CreateInternal(OMCM_CMgr* manager, MStream* stream, const char* fileName, uint32_t format,
                       int32_t openValue, const uint32_t* excluded, int32_t excludedCount,
                       MCodecComponent* given, MIDec** out) {
    if (!manager || !out) return MERR_INVALID_PARAM;
    const MStatus registered =
        OMCM_RegisterEx(manager, MD_COMPONENT_ID_MBITMAP_DECODER, MD_COMPONENT_ROLE_DECODER,
                        MD_CODEC_TYPE_MBITMAP, 3, MDecoder_MBitmapCreate);
    // Registration is attempted on each creation, so MERR_BAD_STATE is let through and does not
    // stop the decoder from being made.
    if (registered != MOK && registered != MERR_BAD_STATE) return registered;
    if (!given && !stream) return MERR_INVALID_PARAM;
    MIDec* d = NewDecoder(manager);
    if (!d) return MERR_NO_MEMORY;
    // Failures from here on go through MIDec_Destroy, which copes with a partly filled decoder and
    // returns its memory manager too.
    auto fail = [&](MStatus status) {
        MIDec_Destroy(d);
        return status;
    };
    // The result is ignored on purpose of flow: if the format stays 0, the wrapped path below
    // receives 0 as the format. An in-memory bitmap must be announced by its format, since with 0
    // the source is read as a stream.
    if (format == 0 && !given) MdUtilsGetImgInfo(stream, &format, nullptr, nullptr);
    d->fileFormat = format;
    // These defaults are set before the paths split, so wrapped decoders carry them as well.
    d->transparentIndex = 255;
    d->yuvVariant = MD_COLOR_SPACE_BT601_FULL;
    d->resizeMode = 2;
    const bool direct = format == MD_FILE_FORMAT_JPEG || format == MD_FILE_FORMAT_MBITMAP;
    if (given) {
        // A component supplied by the caller is accepted only with a JPEG or in-memory bitmap
        // format. Format 0 is not looked up in this case and ends here too.
        if (!direct) return fail(MERR_UNSUPPORTED);
        // ownsComponent stays 0, so the component remains the caller's to close, also when
        // creation fails further down.
        d->component = given;
    } else if (!direct) {
        d->wrapped = 1;
        MStatus status = MCodec_CreateDecoderExWithFileName(
            manager, stream, fileName, format, openValue, const_cast<uint32_t*>(excluded),
            excludedCount, &d->codec);
        if (status != MOK) return fail(status);
        *out = d;
        // A wrapped decoder returns before ReadComponent. Its component is null, and its sizes and
        // colour ids are asked of the codec when needed.
        return MOK;
    } else {
        MStatus status =
            OpenDirectComponent(d, stream, fileName, format, openValue, excluded, excludedCount);
        if (status != MOK) return fail(status);
    }
    MStatus status = ReadComponent(d);
    if (status != MOK) return fail(status);
    *out = d;
    return MOK;
}

// Clearing the whole record after the free leaves neither a stale pointer nor a set valid flag
// behind.
void FreeBuffer(MIDec* d, MIDecBandBuffer* b) {
    MMgrFree(d->mgr, b->block);
    std::memset(b, 0, sizeof *b);
}

// Rotation by `delta` degrees of the region and output size (0, 90, 180,
// 270): the region's corner moves with the image and 90 and 270 exchange the
// axes.
void TurnRegion(MIDec* d, int32_t delta) {
    // Works on copies, because region and outputSize are both overwritten below while their old
    // values are still needed. In a 100 x 60 output, region {10, 20, 40, 50} turned by 90 gets
    // left = 60 - 50 = 10 and top = 10, giving {10, 10, 40, 40} in a 60 x 100 output.
    const MIntRect r = d->region;
    const int32_t W = d->outputSize.width, H = d->outputSize.height;
    const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
    int32_t left = r.left, top = r.top;
    switch (delta) {
        case 90:
            left = H - r.bottom;
            top = r.left;
            break;
        case 180:
            left = W - r.right;
            top = H - r.bottom;
            break;
        case 270:
            left = r.top;
            top = W - r.right;
            break;
        // A turn of 0 leaves region and output size as they are.
        default:
            return;
    }
    // A half turn keeps width and height, so only the corner moves and outputSize stays.
    if (delta == 180) {
        d->region = {left, top, left + rw, top + rh};
        return;
    }
    d->region = {left, top, left + rh, top + rw};
    d->outputSize = {H, W};
}

// Accepts exactly the four known variants, as DirectSet merges the value into a colour id.
bool IsYuvVariant(uint32_t v) {
    return v == MD_COLOR_SPACE_BT601_VIDEO || v == MD_COLOR_SPACE_BT601_FULL ||
           v == MD_COLOR_SPACE_BT709_VIDEO || v == MD_COLOR_SPACE_BT709_FULL;
}

// Properties the decoder keeps itself are answered from its fields, and unknown ids go to the
// component. The values reflect settings made on this object, such as a region already turned by a
// rotation.
MStatus DirectGet(MIDec* d, uint32_t id, void* value, int32_t size) {
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT:
            return Put(value, size, &d->outputColorId, sizeof d->outputColorId);
        case MCODEC_PROP_TRANSPARENT_INDEX:
            return Put(value, size, &d->transparentIndex, sizeof d->transparentIndex);
        case MCODEC_PROP_YUV_VARIANT:
            return Put(value, size, &d->yuvVariant, sizeof d->yuvVariant);
        case MCODEC_PROP_OUTPUT_SIZE:
            return Put(value, size, &d->outputSize, sizeof d->outputSize);
        case MCODEC_PROP_COMPONENT_FORMAT:
            // Answers with the converted new-style id, unlike the component, which reports this
            // same property in the old style.
            return Put(value, size, &d->sourceColorId, sizeof d->sourceColorId);
        case MCODEC_PROP_REGION:
            return Put(value, size, &d->region, sizeof d->region);
        case MCODEC_PROP_RESIZE_MODE:
            return Put(value, size, &d->resizeMode, sizeof d->resizeMode);
        case MCODEC_PROP_ROTATION:
            return Put(value, size, &d->rotation, sizeof d->rotation);
        // Refused here instead of falling through to the component. Mirroring can be set on a
        // direct decoder but not read back.
        case MCODEC_PROP_MIRROR:
        case MCODEC_PROP_JPEG_QUALITY:
        case MCODEC_PROP_HEADER_BYTES:
            return MERR_UNSUPPORTED;
        default:
            return ComponentGet(d, id, value, size);
    }
}

MStatus SetOutputColor(MIDec* d, uint32_t id) {
    ColorLayout l;
    // An unknown colour id is refused before anything changes, so the previous output format stays
    // in force.
    if (!DecomposeColorId(id, &l)) return MERR_UNSUPPORTED;
    d->outputColorId = id;
    d->output = l;
    // This component takes the new-style id under the pixel format property, and its answer
    // decides the result.
    if (d->componentId == MD_COMPONENT_ID_NAMED_DECODER)
        return ComponentSet(d, MCODEC_PROP_PIXEL_FORMAT, &id, int32_t(sizeof id));
    // Other components are told the old-style equivalent, and their answer is ignored: the call
    // succeeds once the id has a known layout.
    uint32_t oldId = MdUtilsNewColorID2Old(id);
    ComponentSet(d, MCODEC_PROP_COMPONENT_FORMAT, &oldId, int32_t(sizeof oldId));
    return MOK;
}

MStatus DirectSet(MIDec* d, uint32_t id, void* value, int32_t size) {
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT: {
            uint32_t v;
            if (Take(value, size, &v, sizeof v) != MOK) return MERR_INVALID_PARAM;
            return SetOutputColor(d, v);
        }
        case MCODEC_PROP_TRANSPARENT_INDEX:
            return Take(value, size, &d->transparentIndex, sizeof d->transparentIndex);
        case MCODEC_PROP_YUV_VARIANT: {
            uint32_t v;
            if (Take(value, size, &v, sizeof v) != MOK) return MERR_INVALID_PARAM;
            d->yuvVariant = v;
            if (!IsYuvVariant(v)) return MERR_INVALID_PARAM;
            // The variant also replaces the colour space part of a YUV source id, so the source is
            // read with the chosen variant. Sources of other colour families keep their id.
            if (IsYuvFamily(d->sourceColorId))
                d->sourceColorId = WithoutColorSpace(d->sourceColorId) | v;
            return MOK;
        }
        case MCODEC_PROP_OUTPUT_SIZE: {
            MdSize s;
            if (Take(value, size, &s, sizeof s) != MOK) return MERR_INVALID_PARAM;
            if (s.width <= 0 || s.height <= 0) return MERR_INVALID_PARAM;
            // A new size resets the region to the full output, so a region has to be set after the
            // size or it is lost.
            d->outputSize = s;
            d->region = {0, 0, s.width, s.height};
            return MOK;
        }
        case MCODEC_PROP_COMPONENT_FORMAT:
            return MERR_UNSUPPORTED;
        case MCODEC_PROP_REGION: {
            if (!d->planar) return MERR_UNSUPPORTED;
            MIntRect r;
            if (Take(value, size, &r, sizeof r) != MOK) return MERR_INVALID_PARAM;
            // The region is measured in output pixels, after scaling and rotation, not in source
            // pixels.
            if (!MdUtilIsRectValid(&r, d->outputSize.width, d->outputSize.height))
                return MERR_INVALID_PARAM;
            d->region = r;
            return MOK;
        }
        case MCODEC_PROP_RESIZE_MODE:
            return Take(value, size, &d->resizeMode, sizeof d->resizeMode);
        case MCODEC_PROP_ROTATION: {
            int32_t v;
            if (Take(value, size, &v, sizeof v) != MOK) return MERR_INVALID_PARAM;
            if (v != 0 && v != 90 && v != 180 && v != 270) return MERR_INVALID_PARAM;
            // Only the difference to the current rotation is applied, since region and size are
            // already turned. From 270 to 90 that is (90 - 270 + 360) % 360 = 180, and setting the
            // same angle again changes nothing.
            TurnRegion(d, (v - d->rotation + 360) % 360);
            d->rotation = v;
            // The code depends on rotation and mirroring together, so it is recomputed whenever
            // either is set.
            d->orientation = OrientationCode(d->rotation, d->mirror);
            return MOK;
        }
        case MCODEC_PROP_MIRROR: {
            int32_t v;
            if (Take(value, size, &v, sizeof v) != MOK) return MERR_INVALID_PARAM;
            if (v < 0 || v > 2) return MERR_INVALID_PARAM;
            d->mirror = v;
            d->orientation = OrientationCode(d->rotation, d->mirror);
            return MOK;
        }
        case MCODEC_PROP_ALPHA:
            if (Take(value, size, &d->alpha, sizeof d->alpha) != MOK) return MERR_INVALID_PARAM;
            // Records that a value was supplied, so that an alpha of 0 can be told from none
            // given.
            d->alphaSet = 1;
            return MOK;
        // Palette and animation settings are refused here, before the default case could pass them
        // to the component.
        case MCODEC_PROP_PALETTE:
        case 0x1301:
        case MCODEC_PROP_GIF_GLOBAL_INFO:
        case MCODEC_PROP_GIF_ENCODE_FRAME:
        case MCODEC_PROP_GIF_FRAME_INFO:
        case MCODEC_PROP_GIF_FRAME_COUNT:
        case MCODEC_PROP_FRAME_DELAY:
        case MCODEC_PROP_FRAME_DISPOSAL:
            return MERR_UNSUPPORTED;
        default:
            // What the component delivers may change with any of its settings.
            InvalidateBuffers(d);
            d->deliveryScale = 0;
            // A new strip list changes where the pixels come from, so the pointer to the original
            // bitmap must no longer be used.
            if (id == MCODEC_PROP_STRIP_LIST) d->sourceBitmap = nullptr;
            return ComponentSet(d, id, value, size);
    }
}

bool IsVectorFormat(uint32_t format) {
    return format == MD_FILE_FORMAT_SVG || format == MD_FILE_FORMAT_SWF;
}

// The canvas a wrapped decoder draws frames on: a colour id with a pixel
// size, a pitch that holds a row.
bool CanvasUsable(const MIDecComposeCanvas& c) {
    // Only single-plane layouts of at least 16 bits pass. A canvas 100 pixels wide at 32 bits
    // needs a pitch of 400 or more. The product is taken in 64 bits so that a huge width cannot
    // wrap, and a negative pitch fails the test.
    ColorLayout l;
    if (!c.canvas || c.width <= 0 || c.height <= 0 || !DecomposeColorId(c.colorId, &l) ||
        l.planes != 1 || l.bits < 16)
        return false;
    return int64_t(c.pitch) >= int64_t(c.width) * (l.bits / 8);
}

}  // namespace

// Marks buffered rows as stale but keeps their memory for reuse. The blocks are released in
// MIDec_Destroy.
void InvalidateBuffers(MIDec* d) {
    d->buffers[0].valid = d->buffers[1].valid = d->ahead.valid = false;
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

// The format may be 0, in which case it is looked up from the stream.
MStatus MIDec_Create(OMCM_CMgr* manager, MStream* stream, uint32_t format, MIDec** decoder) {
    return CreateInternal(manager, stream, nullptr, format, 0, nullptr, 0, nullptr, decoder);
}

// The excluded ids are passed to the component search or to the wrapped codec, whichever path the
// format takes.
MStatus MIDec_CreateEx(OMCM_CMgr* manager, MStream* stream, uint32_t format, int32_t openValue,
                       uint32_t* excludedIds, int32_t excludedCount, MIDec** decoder) {
    return CreateInternal(manager, stream, nullptr, format, openValue, excludedIds, excludedCount,
                          nullptr, decoder);
}

MStatus MIDec_CreateWithFileName(OMCM_CMgr* manager, MStream* stream, const char* fileName,
                                 uint32_t format, MIDec** decoder) {
    return CreateInternal(manager, stream, fileName, format, 0, nullptr, 0, nullptr, decoder);
}

MStatus MIDec_CreateExWithFileName(OMCM_CMgr* manager, MStream* stream, const char* fileName,
                                   uint32_t format, int32_t openValue, uint32_t* excludedIds,
                                   int32_t excludedCount, MIDec** decoder) {
    return CreateInternal(manager, stream, fileName, format, openValue, excludedIds, excludedCount,
                          nullptr, decoder);
}

MStatus MIDec_CreateWithCodec(OMCM_CMgr* manager, uint32_t format, MCodecComponent* component,
                              MIDec** decoder) {
    // Tested here because CreateInternal takes a null component to mean that it should open one
    // from the stream.
    if (!component) return MERR_INVALID_PARAM;
    return CreateInternal(manager, nullptr, nullptr, format, 0, nullptr, 0, component, decoder);
}

MStatus MIDec_GetProp(MIDec* decoder, uint32_t id, void* value, int32_t size) {
    if (!decoder || !value) return MERR_INVALID_PARAM;
    if (!decoder->opened) return MERR_DECODER_NOT_OPEN;
    if (decoder->wrapped) return MIDec_Wrapper_GetProp(decoder, id, value, size);
    return DirectGet(decoder, id, value, size);
}

MStatus MIDec_SetProp(MIDec* decoder, uint32_t id, void* value, int32_t size) {
    if (!decoder || !value) return MERR_INVALID_PARAM;
    if (!decoder->opened) return MERR_DECODER_NOT_OPEN;
    if (decoder->wrapped) return MIDec_Wrapper_SetProp(decoder, id, value, size);
    // Rows read ahead were made under the old settings, so any set call drops them, even one that
    // is then refused. The other buffers are dropped only for settings passed to the component.
    decoder->ahead.valid = false;
    return DirectSet(decoder, id, value, size);
}

MStatus MIDec_Wrapper_GetProp(MIDec* d, uint32_t id, void* value, int32_t size) {
    // This function can also be called directly, so it checks for itself that the decoder is a
    // wrapped one with a codec.
    if (!d || !d->wrapped || !d->codec) return MERR_BAD_STATE;
    if (!value) return MERR_INVALID_PARAM;
    const bool vector = IsVectorFormat(d->fileFormat);
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT:
        case MCODEC_PROP_COMPONENT_FORMAT: {
            uint32_t v = 0;
            if (!SizeIs(size, sizeof v)) return MERR_INVALID_PARAM;
            MStatus status = CodecGetProp(d->codec, id, &v, size);
            if (status != MOK) return status;
            // Vector formats hand their colour id through unchanged. For other formats the codec's
            // old-style id is converted, so callers see the same kind of id as from a direct
            // decoder.
            if (!vector) v = MdUtilsOldColorID2New(v);
            std::memcpy(value, &v, sizeof v);
            return MOK;
        }
        case MCODEC_PROP_REGION: {
            if (vector) return CodecGetProp(d->codec, id, value, size);
            if (!SizeIs(size, sizeof(MIntRect))) return MERR_INVALID_PARAM;
            // For formats other than vector ones the region is always the whole output, built from
            // the codec's current output size.
            MdSize s = {};
            MStatus status = CodecGetProp(d->codec, MCODEC_PROP_OUTPUT_SIZE, &s, int32_t(sizeof s));
            if (status != MOK) return status;
            const MIntRect r = {0, 0, s.width, s.height};
            std::memcpy(value, &r, sizeof r);
            return MOK;
        }
        case MCODEC_PROP_GIF_FRAME_INFO: {
            MStatus status = CodecGetProp(d->codec, id, value, size);
            // The last frame information is remembered only if the caller's size matches the
            // record, and only after the codec has filled it in.
            if (status == MOK && SizeIs(size, sizeof d->frame))
                std::memcpy(&d->frame, value, sizeof d->frame);
            return status;
        }
        case MCODEC_PROP_FRAME_DELAY:
        case MCODEC_PROP_FRAME_DISPOSAL: {
            // This component answers delay and disposal itself. For others both are taken out of
            // the GIF frame record below, which also refreshes the remembered frame.
            if (d->codec->componentId == MD_COMPONENT_ID_NAMED_DECODER)
                return CodecGetProp(d->codec, id, value, size);
            if (!SizeIs(size, sizeof(int32_t))) return MERR_INVALID_PARAM;
            GifFrameInfo frame = {};
            MStatus status =
                CodecGetProp(d->codec, MCODEC_PROP_GIF_FRAME_INFO, &frame, int32_t(sizeof frame));
            if (status != MOK) return status;
            d->frame = frame;
            const int32_t v = id == MCODEC_PROP_FRAME_DELAY ? int32_t(frame.delay) : frame.disposal;
            std::memcpy(value, &v, sizeof v);
            return MOK;
        }
        default:
            return CodecGetProp(d->codec, id, value, size);
    }
}

MStatus MIDec_Wrapper_SetProp(MIDec* d, uint32_t id, void* value, int32_t size) {
    if (!d || !d->wrapped || !d->codec) return MERR_BAD_STATE;
    if (!value) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT: {
            uint32_t v;
            if (!SizeIs(size, sizeof v)) return MERR_INVALID_PARAM;
            std::memcpy(&v, value, sizeof v);
            // The mirror image of the conversion in MIDec_Wrapper_GetProp: codecs get old-style
            // ids, except for vector formats and the named decoder, which take the id as given.
            if (!IsVectorFormat(d->fileFormat) &&
                d->codec->componentId != MD_COMPONENT_ID_NAMED_DECODER)
                v = MdUtilsNewColorID2Old(v);
            return InitColorConverter(d->codec, id, &v, size);
        }
        case MIDEC_PROP_COMPOSE_CANVAS: {
            MIDecComposeCanvas c;
            if (Take(value, size, &c, sizeof c) != MOK || !CanvasUsable(c))
                return MERR_INVALID_PARAM;
            // The record is copied but the pixels are not: it still points at the caller's canvas,
            // which MIDec_Destroy does not free. A refused canvas leaves the earlier one in place.
            d->canvas = c;
            d->compose = 1;
            return MOK;
        }
        default:
            return InitColorConverter(d->codec, id, value, size);
    }
}

MStatus MIDec_Scanlines(MIDec* decoder, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                        int32_t* lineCount) {
    if (!decoder || !planes || !pitches || !lineCount) return MERR_INVALID_PARAM;
    // The path was fixed at creation, and the two kinds keep different state, so a wrapped decoder
    // must not reach the direct reader.
    if (decoder->wrapped) return WrappedScanlines(decoder, planes, pitches, firstLine, lineCount);
    return DirectScanlines(decoder, planes, pitches, firstLine, lineCount);
}

MStatus MIDec_Destroy(MIDec* d) {
    if (!d) return MOK;
    // A decoder holds either a codec or a component, never both. The source is closed first, then
    // the buffers, then the object.
    if (d->wrapped) {
        MCodec_Destroy(d->codec);
    } else if (d->component && d->ownsComponent) {
        d->component->ops->Close(d->component);
    }
    FreeBuffer(d, &d->buffers[0]);
    FreeBuffer(d, &d->buffers[1]);
    FreeBuffer(d, &d->ahead);
    FreeBuffer(d, &d->widened);
    // The manager's pointer lives inside the block about to be freed, so it is saved first. The
    // manager itself goes last because it owns that block.
    MMgr* mgr = d->mgr;
    MMgrFree(mgr, d);
    MMgrUninit(mgr);
    return MOK;
}
