// Creation and release of the codec object, and its decoding creation: the
// format from the header, the candidate decoders and what is read from the
// opened component.
#include <cstring>

#include "imaging/codec/codec_object.h"
#include "imaging/contract/component_support.h"
#include "imaging/detect/header_detect.h"

namespace lupex::imaging {
namespace {

// Limits how many decoders one search can return, and so how many are tried for an image.
constexpr int kMaxCandidates = 10;

// A null list excludes nothing, whatever the count says.
bool Excluded(uint32_t id, const uint32_t* excluded, int32_t count) {
    for (int32_t i = 0; excluded && i < count; ++i)
        if (excluded[i] == id) return true;
    return false;
}

// What creation reads from the opened component. The palette count is
// bounded by the 256 entries the palette holds.
MStatus ReadOpenedComponent(MCodec* codec, bool askPassesAndTransparency) {
    // Both answers are optional. multiPass records that the component answered the pass query, not
    // the count it gave, and a refusal leaves the zeros of the new record.
    if (askPassesAndTransparency) {
        int32_t passes = 0;
        if (ComponentGetProp(codec, MCODEC_PROP_PASS_COUNT, &passes, int32_t(sizeof passes)) == MOK)
            codec->multiPass = 1;
        int32_t flag = 0;
        if (ComponentGetProp(codec, MCODEC_PROP_PNG_TRANSPARENCY, &flag, int32_t(sizeof flag)) ==
            MOK)
            codec->pngTransparent = flag;
    }
    MStatus status = ComponentGetProp(codec, MCODEC_PROP_COMPONENT_FORMAT, &codec->componentFormat,
                                      int32_t(sizeof codec->componentFormat));
    if (status != MOK) return status;
    // Must follow the reading of componentFormat, from which it derives the colour id and the
    // layout. Format and image size are required: without either, creation fails.
    NoteComponentFormat(codec);
    codec->callerFormat = codec->componentFormat;
    status = ComponentGetProp(codec, MCODEC_PROP_IMAGE_SIZE, &codec->imageSize,
                              int32_t(sizeof codec->imageSize));
    if (status != MOK) return status;
    int32_t count = 0;
    if (ComponentGetProp(codec, MCODEC_PROP_PALETTE_COUNT, &count, int32_t(sizeof count)) == MOK &&
        count > 0) {
        codec->globalPalette = static_cast<uint8_t*>(MMgrAlloc(codec->mgr, kPaletteBytes));
        // The early returns leave cleanup to CreateDecoder, whose release of the record also frees
        // this palette.
        if (!codec->globalPalette) return MERR_NO_MEMORY;
        std::memset(codec->globalPalette, 0, kPaletteBytes);
        // 16 colours ask for 64 bytes, while 256 or more ask for the full palette. Comparing first
        // also keeps 4 * count from overflowing. Entries that are not filled stay zero.
        const int32_t bytes = count >= kPaletteBytes / 4 ? kPaletteBytes : 4 * count;
        ComponentGetProp(codec, MCODEC_PROP_PALETTE, codec->globalPalette, bytes);
    }
    return MOK;
}

// With internalForm false the header decides the format and componentId may name the decoder. With
// it true the caller's format is used if nonzero, and componentId plays no part. *out is written
// on success alone, so after a failure the caller has nothing to release.
MStatus CreateDecoder(OMCM_CMgr* manager, MStream* stream, const char* fileName, uint32_t format,
                      uint32_t componentId, int32_t openValue, const uint32_t* excluded,
                      int32_t excludedCount, bool internalForm, MCodec** out) {
    if (!manager || !stream || !out) return MERR_INVALID_PARAM;
    MCodec* codec = NewCodecRecord(manager, 1);
    if (!codec) return MERR_NO_MEMORY;
    // Every failure after this point must go through here, or the record and an opened component
    // would leak.
    auto fail = [&](MStatus status) {
        ReleaseCodec(codec);
        return status;
    };

    uint32_t key = MD_COMPONENT_ROLE_DECODER;
    if (!internalForm) {
        // The caller's format is discarded here, and a header that maps to no codec type is
        // refused even if componentId names a decoder.
        format = 0;
        MdUtilsGetImgInfo(stream, &format, nullptr, nullptr);
        const uint32_t type = MdUtilsFileFormatToCodecType(format);
        if (format == 0 || type == MD_CODEC_TYPE_NONE) return fail(MERR_UNSUPPORTED);
        key |= type;
    } else {
        if (format == 0) {
            MdUtilsGetImgInfo(stream, &format, nullptr, nullptr);
            // WBMP has no signature, so other data can pass for it. If the file name has a
            // different extension, the format is treated as unknown and all decoders are searched.
            // Without a file name the detected WBMP stands.
            if (format == MD_FILE_FORMAT_WBMP && fileName &&
                NameHasOtherExtensionThanWbmp(fileName))
                format = MD_FILE_FORMAT_DECODER;
        }
        // An unknown format searches every decoder (registrations of type 0
        // or of any type).
        if (format != 0 && format != MD_FILE_FORMAT_DECODER) {
            const uint32_t type = MdUtilsFileFormatToCodecType(format);
            if (type == MD_CODEC_TYPE_NONE) return fail(MERR_UNSUPPORTED);
            key |= type;
        }
    }
    codec->fileFormat = format;

    // The zeros matter: count stays at 10 however many ids the search finds, and
    // OpenFirstComponent skips the slots that hold 0.
    uint32_t ids[kMaxCandidates] = {};
    int32_t count = kMaxCandidates;
    if (!internalForm && componentId != 0) {
        ids[0] = componentId;
        count = 1;
    } else {
        MStatus status = MdUtilsFindCodecComponents(manager, key, ids, kMaxCandidates);
        if (status != MOK) return fail(status);
    }
    const ComponentCandidates candidates = {ids, count, excluded, excludedCount};
    MStatus status =
        OpenFirstComponent(manager, candidates, stream, fileName, format, openValue, internalForm,
                           false, &codec->component, &codec->componentId);
    if (status != MOK) return fail(status);
    // In the internal form the pass count and the transparency flag are asked for PNG alone; the
    // other form asks for every format.
    status = ReadOpenedComponent(codec, !internalForm || format == MD_FILE_FORMAT_PNG);
    if (status != MOK) return fail(status);
    *out = codec;
    return MOK;
}

}  // namespace

// Tries the candidates in order and hands the first one that opens to the caller, who must close
// it. Candidates that fail to open are closed here. The result is the status of the last attempt,
// or MERR_UNSUPPORTED if every id was zero or excluded.
MStatus OpenFirstComponent(OMCM_CMgr* manager, const ComponentCandidates& c, void* source,
                           const char* fileName, uint32_t format, int32_t openValue, bool byName,
                           bool setMustSucceed, MCodecComponent** out, uint32_t* outId) {
    MStatus status = MERR_UNSUPPORTED;
    for (int32_t i = 0; i < c.count; ++i) {
        const uint32_t id = c.ids[i];
        if (id == 0 || Excluded(id, c.excluded, c.excludedCount)) continue;
        void* made = nullptr;
        status = OMCM_CreateComponent(manager, id, &made);
        // An error in creation ends the search, whereas a null component or a refused open moves
        // on to the next id.
        if (status != MOK) return status;
        auto* component = static_cast<MCodecComponent*>(made);
        if (!component) {
            status = MERR_INVALID_PARAM;
            continue;
        }
        if (byName && id == MD_COMPONENT_ID_NAMED_DECODER) {
            status = component->ops->SetProp(component, MCODEC_PROP_LINE_DATA_KIND, &openValue,
                                             int32_t(sizeof openValue));
            // Unless setMustSucceed is given, a refused property is forgotten, because OpenByName
            // overwrites status.
            if (status != MOK && setMustSucceed) {
                component->ops->Close(component);
                return status;
            }
            status = MCodecNamedOps(component)->OpenByName(component, static_cast<MStream*>(source),
                                                           fileName, format);
        } else {
            status = component->ops->Open(component, source);
        }
        if (status == MOK) {
            *out = component;
            component->ops->GetId(component, outId);
            return MOK;
        }
        component->ops->Close(component);
    }
    return status;
}

uint32_t DecomposeOldColorId(uint32_t oldId, FormatLayout* layout) {
    // These defaults, one 8-bit plane without subsampling, hold for whatever the conversion leaves
    // unset.
    uint32_t h = 1, v = 1, bits = 8, planes = 1;
    const uint32_t newId = MdUtilsFormatOldColorID(oldId, &h, &v, &bits, &planes);
    *layout = FormatLayout{h, v, bits, planes};
    return newId;
}

// componentColorId and componentLayout are derived from componentFormat, so this must run again
// whenever that field changes.
void NoteComponentFormat(MCodec* codec) {
    codec->componentColorId = DecomposeOldColorId(codec->componentFormat, &codec->componentLayout);
}

MStatus ComponentGetProp(MCodec* codec, uint32_t id, void* value, int32_t size) {
    // The component is null until one has been opened and again during release.
    if (!codec || !codec->component) return MERR_INVALID_PARAM;
    return codec->component->ops->GetProp(codec->component, id, value, size);
}

MStatus ComponentSetProp(MCodec* codec, uint32_t id, void* value, int32_t size) {
    if (!codec || !codec->component) return MERR_INVALID_PARAM;
    return codec->component->ops->SetProp(codec->component, id, value, size);
}

MCodec* NewCodecRecord(OMCM_CMgr* manager, int32_t decoding) {
    const MMemHandle memory = CodecMemoryHandle(manager);
    auto* codec = static_cast<MCodec*>(MMemAlloc(memory, int32_t(sizeof(MCodec))));
    if (!codec) return nullptr;
    // Zeroed pointers are what lets ReleaseCodec run on a record whose creation stopped halfway.
    std::memset(codec, 0, sizeof *codec);
    codec->manager = manager;
    codec->memory = memory;
    codec->decoding = decoding;
    codec->transparentIndex = 255;
    codec->yuvVariant = MD_COLOR_SPACE_BT601_FULL;
    codec->resizeMode = MCODEC_RESIZE_BILINEAR;
    codec->transparencySupport = 1;
    if (MMgrInit(memory, &codec->mgr) != MOK || !codec->mgr) {
        // ReleaseCodec cannot be used yet, as it relies on the memory manager that has just failed
        // to start; the record is freed directly.
        MMemFree(memory, codec);
        return nullptr;
    }
    void* fast = nullptr;
    // The fast memory manager is optional: without it the codec works with its own manager alone.
    if (OMCM_GetGlobalPointer(manager, OMCM_KEY_FAST_MEMORY_MGR, &fast) == MOK && fast)
        MMgrSetIramMgr(codec->mgr, fast);
    return codec;
}

void ReleaseBandStore(BandStore* band) {
    MMemFree(nullptr, band->block);
    // Clearing the record leaves no stale block pointer, so a second release does not free the
    // same memory again.
    std::memset(band, 0, sizeof *band);
}

MStatus ReleaseCodec(MCodec* codec) {
    if (!codec) return MERR_INVALID_PARAM;
    // An encoder component finishes its file in Close: a failure there (the
    // last bytes not written) is the release's result.
    const MStatus closed = codec->component ? codec->component->ops->Close(codec->component) : MOK;
    // The order below matters: blocks taken from mgr are freed before MMgrUninit, and the record
    // goes last because it holds the handles used to free everything else.
    codec->component = nullptr;
    MCC_Release(codec->converter);
    MMgrFree(codec->mgr, codec->lineBlock);
    MMgrFree(codec->mgr, codec->maskRow);
    MMgrFree(codec->mgr, codec->globalPalette);
    MMgrFree(codec->mgr, codec->localPalette);
    MMemFree(nullptr, codec->chromaTable[0]);
    MMemFree(nullptr, codec->chromaTable[1]);
    ReleaseBandStore(&codec->band);
    MMgrUninit(codec->mgr);
    MMemFree(codec->memory, codec);
    return closed;
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MCodec_DecodeCreate(OMCM_CMgr* manager, MStream* stream, uint32_t componentId,
                            MCodec** codec) {
    // No format, file name or exclusion list is passed: the header chooses the format, and a
    // componentId of 0 means a search.
    return CreateDecoder(manager, stream, nullptr, 0, componentId, 0, nullptr, 0, false, codec);
}

MStatus MCodec_CreateDecoderEx(OMCM_CMgr* manager, MStream* stream, uint32_t format,
                               int32_t openValue, uint32_t* excludedIds, int32_t excludedCount,
                               MCodec** codec) {
    // With a null file name, data detected as WBMP is not checked against an extension.
    return CreateDecoder(manager, stream, nullptr, format, 0, openValue, excludedIds, excludedCount,
                         true, codec);
}

MStatus MCodec_CreateDecoderExWithFileName(OMCM_CMgr* manager, MStream* stream,
                                           const char* fileName, uint32_t format, int32_t openValue,
                                           uint32_t* excludedIds, int32_t excludedCount,
                                           MCodec** codec) {
    return CreateDecoder(manager, stream, fileName, format, 0, openValue, excludedIds,
                         excludedCount, true, codec);
}

MStatus MCodec_Destroy(MCodec* codec) {
    // For an encoder the returned status tells whether the file was finished, which is why
    // MdBitmapSaveEx takes it into its own result.
    return ReleaseCodec(codec);
}
