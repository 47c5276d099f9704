// Properties of the codec object: the ids it answers itself, region mode's
// settings, and the converter path to the colour converter and the component.
#include <cstddef>
#include <cstring>

#include "imaging/bitmap/color_id.h"
#include "imaging/codec/codec_object.h"

// The GIF records keep the codec's byte layout on every ABI.
static_assert(sizeof(GifScreenInfo) == 20 && offsetof(GifScreenInfo, globalTable) == 8);
// GetGifFrameInfo copies the whole record out of the caller's buffer with memcpy, so a shifted
// field would be read as another field's bytes without any error.
static_assert(sizeof(GifFrameInfo) == 32 && offsetof(GifFrameInfo, width) == 4 &&
              offsetof(GifFrameInfo, localTable) == 16 &&
              offsetof(GifFrameInfo, interlaced) == 20 &&
              offsetof(GifFrameInfo, transparent) == 24 &&
              offsetof(GifFrameInfo, transparentIndex) == 28);

namespace lupex::imaging {
namespace {

// The expected size is brought to int32_t before comparing, so a negative size stays negative and
// matches no record size.
bool SizeIs(int32_t size, size_t expected) {
    return size == int32_t(expected);
}

// A palette of 1024 bytes from the MMgr, made when absent.
MStatus EnsurePalette(MCodec* codec, uint8_t** palette) {
    // An existing palette keeps its contents; only a new one is zero-filled. The caller fills it
    // from the component next.
    if (*palette) return MOK;
    *palette = static_cast<uint8_t*>(MMgrAlloc(codec->mgr, kPaletteBytes));
    if (!*palette) return MERR_NO_MEMORY;
    std::memset(*palette, 0, kPaletteBytes);
    return MOK;
}

// The plane pointers lie inside lineBlock, so they are cleared with it. Clearing buffersReady and
// paletteGiven marks the buffer set-up and the palette hand-over as still to be done for the next
// lines.
void ForgetLineBuffers(MCodec* codec) {
    MMgrFree(codec->mgr, codec->lineBlock);
    codec->lineBlock = nullptr;
    for (uint8_t*& p : codec->linePlanes) p = nullptr;
    codec->lineCapacity = 0;
    codec->buffersReady = 0;
    codec->paletteGiven = 0;
}

// Reading this property also changes the object: the component fills the caller's record first,
// then the line size, transparency state and local palette are taken from it.
MStatus GetGifFrameInfo(MCodec* codec, void* value, int32_t size) {
    if (!SizeIs(size, MCODEC_PROP_SIZE_GIF_FRAME_INFO)) return MERR_INVALID_PARAM;
    MStatus status = ComponentGetProp(codec, MCODEC_PROP_GIF_FRAME_INFO, value, size);
    // A frame the component did not describe changes nothing.
    if (status != MOK) return status;
    GifFrameInfo frame;
    std::memcpy(&frame, value, sizeof frame);
    // The new frame may differ in size from the last one, so the line buffer made for the old size
    // is dropped along with the old dimensions.
    codec->lineWidth = frame.width;
    codec->lineHeight = frame.height;
    ForgetLineBuffers(codec);
    codec->gifTransparent = int32_t(frame.transparent);
    if (codec->gifTransparent) {
        codec->transparencySupport = 1;
        codec->gifTransparentIndex = frame.transparentIndex;
    } else {
        codec->transparencySupport = 0;
    }
    if (frame.localTable) {
        status = EnsurePalette(codec, &codec->localPalette);
        if (status != MOK) return status;
        // The component is asked directly. CodecGetProp would answer from localPalette, which at
        // this point is the very block to be filled.
        return ComponentGetProp(codec, MCODEC_PROP_PALETTE, codec->localPalette, kPaletteBytes);
    }
    // Without a local table the previous frame's palette must go, since CodecGetProp prefers a
    // local palette; once it is null, the global one serves again.
    MMgrFree(codec->mgr, codec->localPalette);
    codec->localPalette = nullptr;
    return status;
}

// The size need not be that of the full record: the flag sits at offset 8 and takes 4 bytes, so 12
// bytes are enough to go on. With 11 the component's status is returned and the palettes stay as
// they are.
MStatus GetGifGlobalInfo(MCodec* codec, void* value, int32_t size) {
    MStatus status = ComponentGetProp(codec, MCODEC_PROP_GIF_GLOBAL_INFO, value, size);
    // The global-table flag decides; a shorter record cannot carry it.
    if (status != MOK || size < int32_t(offsetof(GifScreenInfo, globalTable) + sizeof(int32_t)))
        return status;
    int32_t globalTable;
    std::memcpy(&globalTable,
                static_cast<const uint8_t*>(value) + offsetof(GifScreenInfo, globalTable),
                sizeof globalTable);
    if (!globalTable) return status;
    // The old palette is freed rather than reused, so EnsurePalette hands back a zeroed block and
    // no colours of an earlier table remain in it.
    MMgrFree(codec->mgr, codec->globalPalette);
    codec->globalPalette = nullptr;
    status = EnsurePalette(codec, &codec->globalPalette);
    if (status != MOK) return status;
    return ComponentGetProp(codec, MCODEC_PROP_PALETTE, codec->globalPalette, kPaletteBytes);
}

// Property 3 in region mode: the post-processor converts later, so only the
// colour ids are taken and no converter is kept.
MStatus SetRegionOutputFormat(MCodec* codec, uint32_t oldId) {
    // The wanted format lives on only in dstColorId and dst; callerFormat ends up as the
    // component's format, which is also what a later read of the pixel format returns.
    codec->dstColorId = DecomposeOldColorId(oldId, &codec->dst);
    codec->srcColorId = RegionSourceColorId(codec);
    codec->band.carryValid = false;
    // Asking for the component's own format makes InitColorConverter release a converter left from
    // line mode. GRAY8 lines of the JPEG decoder are the exception that may still get one;
    // DropConverter releases it when a region is decoded.
    uint32_t value = codec->componentFormat;
    MStatus status =
        InitColorConverter(codec, MCODEC_PROP_PIXEL_FORMAT, &value, int32_t(sizeof value));
    codec->callerFormat = codec->componentFormat;
    return status;
}

// Only these four variants are accepted. The value is also remembered, so RegionSourceColorId and
// SetEncoderFormat can apply it to ids they derive later; a converter takes it when it is made.
MStatus SetYuvVariant(MCodec* codec, uint32_t variant) {
    if (variant != MD_COLOR_SPACE_BT601_VIDEO && variant != MD_COLOR_SPACE_BT601_FULL &&
        variant != MD_COLOR_SPACE_BT709_VIDEO && variant != MD_COLOR_SPACE_BT709_FULL)
        return MERR_INVALID_PARAM;
    codec->yuvVariant = variant;
    codec->variantSet = 1;
    // In both directions this is the component's side: its lines when decoding, its input when
    // encoding. The old colour space is removed before the new one is OR-ed in, so that the two
    // cannot mix.
    uint32_t& side = codec->decoding ? codec->srcColorId : codec->dstColorId;
    if (IsYuvFamily(side)) side = WithoutColorSpace(side) | variant;
    return MOK;
}

MStatus SetChromaTable(MCodec* codec, int index, const void* value, int32_t size) {
    if (!SizeIs(size, MCODEC_PROP_SIZE_CHROMA_TABLE)) return MERR_INVALID_PARAM;
    // A reference to the slot, so a first allocation is stored in the object. Later calls
    // overwrite the same block, and the caller's array is not needed after the copy.
    int32_t*& table = codec->chromaTable[index];
    if (!table) {
        table = static_cast<int32_t*>(MMemAlloc(nullptr, MCODEC_PROP_SIZE_CHROMA_TABLE));
        if (!table) return MERR_NO_MEMORY;
    }
    std::memcpy(table, value, MCODEC_PROP_SIZE_CHROMA_TABLE);
    return MOK;
}

// The encoding format (0x2002): the component's input against the caller's
// rows; conversion happens while encoding, through the colour ids.
MStatus SetEncoderFormat(MCodec* codec, uint32_t callerId) {
    codec->dstColorId = codec->componentColorId;
    codec->dst = codec->componentLayout;
    codec->srcColorId = DecomposeOldColorId(callerId, &codec->src);
    // The component is told its own format, not the caller's; the caller's rows are described by
    // srcColorId and src alone.
    uint32_t own = codec->componentFormat;
    MStatus status = ComponentSetProp(codec, MCODEC_PROP_ENCODER_FORMAT, &own, int32_t(sizeof own));
    codec->callerFormat = codec->componentFormat;
    // This has to follow the assignment of dstColorId above, which starts again from the
    // component's plain id and would otherwise lose a variant set earlier.
    if (codec->variantSet && IsYuvFamily(codec->dstColorId))
        codec->dstColorId = WithoutColorSpace(codec->dstColorId) | codec->yuvVariant;
    return status;
}

// Makes the converter from the component's format to the caller's.
MStatus MakeConverter(MCodec* codec) {
    std::memset(&codec->converterOptions, 0, sizeof codec->converterOptions);
    const MIntRect size = {0, 0, 25600, 25600};  // one post-processor serves any rectangle
    MUtilsFormat2MPixel(codec->callerFormat, &codec->callerPixel);
    MUtilsFormat2MPixel(codec->componentFormat, &codec->componentPixel);
    // The ids are written after the pixel descriptions are filled in, because MCC_Init is given
    // the addresses of these two fields.
    codec->callerPixel.oldColorId = codec->callerFormat;
    codec->componentPixel.oldColorId = codec->componentFormat;
    // Without the alpha property the converter is set up with 255, fully opaque.
    codec->converterOptions.alpha = codec->alphaSet ? uint32_t(codec->alpha) : 255u;
    const bool patch = ComponentFormatLacksRange(codec);
    codec->converter =
        MCC_Init(codec->manager, &codec->converterOptions, &size, &codec->callerPixel.oldColorId,
                 &size, &codec->componentPixel.oldColorId, patch ? 1 : 0,
                 patch ? codec->yuvVariant : 0, codec->multiPass ? 0 : 1);
    if (!codec->converter) return MERR_UNSUPPORTED;
    MCC* mcc = codec->converter;
    const bool argb =
        codec->callerFormat == MD_OLD_COLOR_ABGR32 || codec->callerFormat == MD_OLD_COLOR_ARGB32;
    // Cleared before it is handed to the converter below: a caller format without alpha has
    // nowhere to put transparency. The change stays in the object until something such as
    // GetGifFrameInfo sets it again.
    if (!argb) codec->transparencySupport = 0;
    if (codec->fileFormat == MD_FILE_FORMAT_BMP) {
        MCC_SetbSupportTransparency(mcc, 0);
    } else if (codec->fileFormat == MD_FILE_FORMAT_ICO) {
        MCC_SetbTransColorICO(mcc, 1);
    } else {
        MCC_SetbTransColorGif(mcc, codec->gifTransparent);
        MCC_SetbTransColorPng(mcc, codec->pngTransparent);
        MCC_SetTransColor(mcc, codec->transparentIndex);
        MCC_SetbSupportTransparency(mcc, codec->transparencySupport);
    }
    if (argb) MCC_SetAlpha(mcc, codec->alphaSet, codec->alpha);
    return MOK;
}

}  // namespace

bool ComponentFormatLacksRange(const MCodec* codec) {
    const uint32_t id = codec->componentColorId;
    // DecomposeOldColorId returns an id without a map entry unchanged, so equality with the
    // component format means that the map did not know it.
    return codec->decoding && IsYuvFamily(id) && id == codec->componentFormat;
}

uint32_t RegionSourceColorId(MCodec* codec) {
    // Besides returning the id, this refreshes src, the layout from which region mode sizes its
    // band store.
    codec->src = codec->componentLayout;
    const uint32_t id = codec->componentColorId;
    if (codec->decoding && IsYuvFamily(id) &&
        (codec->variantSet || ComponentFormatLacksRange(codec)))
        return WithoutColorSpace(id) | codec->yuvVariant;
    return id;
}

MStatus InitColorConverter(MCodec* codec, uint32_t id, void* value, int32_t size) {
    if (!codec || size < 1) return MERR_INVALID_PARAM;
    if (!codec->component) return MERR_BAD_STATE;
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT: {
            if (!codec->decoding) return MERR_UNSUPPORTED;
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            uint32_t wanted;
            std::memcpy(&wanted, value, sizeof wanted);
            // Repeating the current format costs nothing: the component is not asked, and the
            // converter and its settings stay.
            if (wanted == codec->callerFormat) return MOK;
            codec->callerFormat = wanted;
            uint32_t ask = wanted;
            // The component gets the first chance to deliver the wanted format itself. If it
            // refuses, componentFormat keeps its old value and the difference between the two
            // formats is left to a converter.
            if (ComponentSetProp(codec, MCODEC_PROP_PIXEL_FORMAT, &ask, int32_t(sizeof ask)) ==
                MOK) {
                codec->componentFormat = wanted;
                NoteComponentFormat(codec);
            }
            MCC_Release(codec->converter);
            codec->converter = nullptr;
            codec->paletteGiven = 0;
            codec->buffersReady = 0;
            // Equal formats need no converter, except for GRAY8 from the JPEG decoder, which goes
            // through one even then.
            if (codec->callerFormat == codec->componentFormat &&
                !(codec->callerFormat == MD_OLD_COLOR_GRAY8 &&
                  codec->componentId == MD_COMPONENT_ID_JPEG_DECODER))
                return MOK;
            return MakeConverter(codec);
        }
        case MCODEC_PROP_TRANSPARENT_INDEX:
            if (size != MCODEC_PROP_SIZE_TRANSPARENT_INDEX) return MERR_INVALID_PARAM;
            // Kept in the object as well, so an index set before any converter exists is passed on
            // by MakeConverter.
            codec->transparentIndex = *static_cast<const uint8_t*>(value);
            if (codec->converter) MCC_SetTransColor(codec->converter, codec->transparentIndex);
            return MOK;
        case MCODEC_PROP_BACKGROUND: {
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            uint32_t colour;
            std::memcpy(&colour, value, sizeof colour);
            // The colour goes to the present converter and is not stored, so it has to be set
            // after the pixel format that creates the converter.
            if (codec->converter) MCC_SetBackGroundColor(codec->converter, colour);
            return MOK;
        }
        default:
            return ComponentSetProp(codec, id, value, size);
    }
}

MStatus CodecGetProp(MCodec* codec, uint32_t id, void* value, int32_t size) {
    if (!codec) return MERR_INVALID_PARAM;
    if (!value) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT:
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            std::memcpy(value, &codec->callerFormat, sizeof codec->callerFormat);
            return MOK;
        case MCODEC_PROP_GIF_GLOBAL_INFO:
            return GetGifGlobalInfo(codec, value, size);
        case MCODEC_PROP_GIF_FRAME_INFO:
            return GetGifFrameInfo(codec, value, size);
        case MCODEC_PROP_PALETTE:
            // While decoding, a stored palette answers, the frame's local one before the global
            // one. At most 1024 bytes are copied: a request for 768 gets the first 768, and one
            // for 2048 leaves its last 1024 untouched.
            if (codec->decoding && (codec->localPalette || codec->globalPalette)) {
                if (size <= 0) return MERR_INVALID_PARAM;
                const uint8_t* p = codec->localPalette ? codec->localPalette : codec->globalPalette;
                std::memcpy(value, p, size_t(size < kPaletteBytes ? size : kPaletteBytes));
                return MOK;
            }
            return ComponentGetProp(codec, id, value, size);
        default:
            return ComponentGetProp(codec, id, value, size);
    }
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MCodec_GetProp(MCodec* codec, uint32_t id, void* value, int32_t size) {
    return CodecGetProp(codec, id, value, size);
}

MStatus MCodec_SetProp(MCodec* codec, uint32_t id, void* value, int32_t size) {
    if (!codec || !value) return MERR_INVALID_PARAM;
    switch (id) {
        case MCODEC_PROP_PIXEL_FORMAT: {
            if (!codec->regionMode) return InitColorConverter(codec, id, value, size);
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            uint32_t oldId;
            std::memcpy(&oldId, value, sizeof oldId);
            return SetRegionOutputFormat(codec, oldId);
        }
        case MCODEC_PROP_YUV_VARIANT: {
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            uint32_t variant;
            std::memcpy(&variant, value, sizeof variant);
            return SetYuvVariant(codec, variant);
        }
        case MCODEC_PROP_CROP:
            // A plain crop takes the JPEG decoder out of region mode; setting a region puts it
            // back.
            if (codec->componentId == MD_COMPONENT_ID_JPEG_DECODER) codec->regionMode = 0;
            return InitColorConverter(codec, id, value, size);
        case MCODEC_PROP_OUTPUT_SIZE: {
            // The size is kept here only in region mode, so for the JPEG decoder the region must
            // be set first; otherwise the size goes to the component.
            if (!codec->regionMode) return InitColorConverter(codec, id, value, size);
            if (!SizeIs(size, sizeof(MdSize))) return MERR_INVALID_PARAM;
            MdSize out;
            std::memcpy(&out, value, sizeof out);
            codec->outputWidth = out.width;
            codec->outputHeight = out.height;
            codec->band.carryValid = false;
            // Starts at zero, so if the component fails without writing a size, the image counts
            // as empty and CheckRegion refuses it.
            MdSize image = {};
            MStatus status =
                ComponentGetProp(codec, MCODEC_PROP_IMAGE_SIZE, &image, int32_t(sizeof image));
            codec->imageWidth = image.width;
            codec->imageHeight = image.height;
            return status;
        }
        case MCODEC_PROP_REGION: {
            if (codec->componentId == MD_COMPONENT_ID_JPEG_DECODER) codec->regionMode = 1;
            if (!codec->regionMode) return InitColorConverter(codec, id, value, size);
            if (!SizeIs(size, sizeof(MIntRect))) return MERR_INVALID_PARAM;
            MIntRect r;
            std::memcpy(&r, value, sizeof r);
            // Stored without a range check; CheckRegion tests it against the output size when the
            // region is decoded.
            codec->region = r;
            // Carried rows hold only the columns of the last window. Going from rows 0-100 to
            // 100-200 with the same left and right keeps them; moving either side edge drops them.
            if (codec->band.carryValid &&
                (r.left != codec->previousRegion.left || r.right != codec->previousRegion.right))
                codec->band.carryValid = false;
            codec->previousRegion = r;
            return MOK;
        }
        case MCODEC_PROP_RESIZE_MODE:
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            // Read by ChooseResizeMode on each region call, so it takes effect from the next one;
            // a source already of the output size uses nearest whatever is set here.
            std::memcpy(&codec->resizeMode, value, sizeof codec->resizeMode);
            return MOK;
        case MCODEC_PROP_CHROMA_TABLE_1:
            return SetChromaTable(codec, 0, value, size);
        case MCODEC_PROP_CHROMA_TABLE_2:
            return SetChromaTable(codec, 1, value, size);
        case MCODEC_PROP_RGB565_DITHER:
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            std::memcpy(&codec->rgb565Dither, value, sizeof codec->rgb565Dither);
            return MOK;
        case MCODEC_PROP_ALPHA:
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            codec->alphaSet = 1;
            // MakeConverter reads alpha when it builds a converter, so set it before the pixel
            // format.
            std::memcpy(&codec->alpha, value, sizeof codec->alpha);
            return MOK;
        case MCODEC_PROP_ENCODER_FORMAT: {
            // Only an encoder has a caller format to match here; when decoding, the id is passed
            // on like any other.
            if (codec->decoding) return InitColorConverter(codec, id, value, size);
            if (size != MCODEC_PROP_SIZE_WORD) return MERR_INVALID_PARAM;
            uint32_t callerId;
            std::memcpy(&callerId, value, sizeof callerId);
            return SetEncoderFormat(codec, callerId);
        }
        default:
            return InitColorConverter(codec, id, value, size);
    }
}
