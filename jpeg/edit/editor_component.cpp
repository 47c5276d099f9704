// The JPEG editor component: the lossless editor behind the codec
// framework's twelve editor slots, its data records translated into the
// editor's descriptors, 24-bit RGB converted to and from the planes through
// the colour converter, and the framework's property ids mapped onto the
// editor's.
#include "jpeg/editor_component.h"

#include <algorithm>
#include <cstring>

#include "imaging/cc_converter.h"
#include "imaging/contract/component_support.h"
#include "imaging/lines/cc_process_at.h"
#include "jpeg/edit/editor_context.h"
#include "platform/internal.h"

namespace lupex::jpeg {
namespace {

// Implements a codec component around one jpgSHEditor. Create allocates the record and fills its
// method table, Open builds the editor on the caller's streams, and Close tears everything down,
// so property, read and write calls belong between Open and Close. Coefficient and planar records
// are translated and handed straight to the editor. RGB records take a longer path: the editor
// works on MCU-aligned planes in a shared temporary buffer, and a converter moves pixels between
// those planes and the caller's rows. The converters are built on first use and last until the
// editor is closed.
constexpr int32_t kReadBufferSize = 0x20000;
constexpr int32_t kWriteBufferSize = 0x10000;
// The area of the converters' post-processors: one serves every band.
constexpr int32_t kConversionArea = 25600;
constexpr uint32_t kRgb24 = MD_OLD_COLOR_RGB24;

// Property ids of this component only.
enum : uint32_t {
    // These ids reach the editor unchanged, so they must equal its own property numbers. The two
    // sizes and the build id can only be read, the strip id can only be set, and the two index ids
    // go both ways.
    kPropEditorIndex = 0x1014,
    kPropEditorIndexSize = 0x1015,
    kPropEditorOutputIndex = 0x1016,
    kPropEditorOutputIndexSize = 0x1017,
    kPropEditorBuildIndex = 0x1018,
    kPropEditorStrip = 0x1019,
};

// The state of one component. The head must stay the first member, because Self turns the
// framework's pointer into this type by a plain cast. The record must start zeroed: the first Open
// goes through CloseEditor, which reads the editor and converter fields before anything here has
// set them.
struct JpgEditComponent {
    MCodecComponent head;  // points at ops.common
    OMCM_CMgr* manager;
    MMgr* mgr;
    MMemHandle memory;
    MStream* input;
    MStream* output;
    // Null before a successful Open and after CloseEditor; the data methods test it and refuse to
    // work without it.
    jpgSHEditor* editor;
    uint32_t inputColorId;
    uint32_t outputColorId;  // 0 until property 0x1002 is set
    int32_t flag;            // 1 after Open; property 0x1007 reads and writes its inverse
    int32_t colorType;
    // Both converters are made on first use by Converter and released together by CloseEditor.
    MCC* readConverter;
    MCC* writeConverter;
    // Bytes that temp can hold, 0 whenever temp is null.
    int32_t tempSize;
    uint8_t* temp;
    uint32_t yuvVariant;
    // Tells a variant chosen through SetProp, which may be 0, from the default that Open puts in
    // yuvVariant.
    int32_t yuvVariantSet;
    MCodecComponentEditorOps ops;
};

inline JpgEditComponent* Self(MCodecComponent* c) {
    return reinterpret_cast<JpgEditComponent*>(c);
}

// Falls back only when the lookup fails; a stored 0 is returned as 0 and does not select the
// fallback.
int32_t ReadOption(OMCM_CMgr* manager, uint32_t key, int32_t fallback) {
    int32_t value = 0;
    return OMCM_GetGlobalData(manager, key, &value, int32_t(sizeof value)) == MOK ? value
                                                                                  : fallback;
}

// Fills the two editor slots that this component does not offer, so that a call through them gets
// a status instead of a null pointer.
MStatus Unsupported(MCodecComponent*) {
    return MERR_UNSUPPORTED;
}

// Output old colour id to the editor's kept sampling mode; other ids become
// 15 (mode 0).
int32_t SamplingOfColorId(uint32_t* id) {
    switch (*id) {
        case MD_OLD_COLOR_I420:
            return 0;
        case MD_OLD_COLOR_I422:
            return 1;
        case MD_OLD_COLOR_I440:
            return 2;
        case MD_OLD_COLOR_I444:
            return 3;
        case MD_OLD_COLOR_GRAY8:
            return 4;
        case MD_OLD_COLOR_RGB565:
            return 5;
        default:
            *id = MD_OLD_COLOR_I420;
            return 0;
    }
}

// The temporary planes, grown to `size` bytes.
uint8_t* TempBuffer(JpgEditComponent* c, int64_t size) {
    // A total of zero or one beyond 32 bits gives null, which PlaceInTemp's callers report as lack
    // of memory.
    if (size <= 0 || !lupex::platform::FitsInt32Size(size)) return nullptr;
    if (size > c->tempSize) {
        // The old block is freed before the new one is requested and nothing is copied, so plane
        // pointers handed out earlier are dead once the buffer grows. Every band is placed anew,
        // which is why the contents need not survive.
        MMgrFree(c->mgr, c->temp);
        c->temp = static_cast<uint8_t*>(MMgrAlloc(c->mgr, int32_t(size)));
        // After a failed allocation the capacity drops to 0, so the next call tries again instead
        // of returning the null pointer as if it were large enough.
        c->tempSize = c->temp ? int32_t(size) : 0;
    }
    return c->temp;
}

// Planes of a descriptor laid one after the other in the temporary buffer.
bool PlaceInTemp(JpgEditComponent* c, jpgSHEditorData* d, int32_t components) {
    int64_t total = 0;
    // The sum is kept in 64 bits so that three large planes cannot wrap before TempBuffer checks
    // the total. One 4:2:0 MCU has plane sizes 256, 64 and 64: 384 bytes in all, with the planes
    // at offsets 0, 256 and 320.
    for (int32_t k = 0; k < components; ++k) total += d->size[k];
    uint8_t* p = TempBuffer(c, total);
    if (!p) return false;
    for (int32_t k = 0; k < components; ++k) {
        d->plane[k] = p;
        p += d->size[k];
    }
    return true;
}

// Makes the converter for a slot, or returns null when either colour id has no pixel format or the
// converter cannot be made.
MCC* Converter(JpgEditComponent* c, MCC** slot, uint32_t source, uint32_t destination,
               uint32_t alpha) {
    // A converter already in the slot is returned without comparing the arguments. The formats,
    // alpha and YUV variant of the first conversion therefore hold until CloseEditor empties the
    // slot, and a variant set later does not reach it.
    if (*slot) return *slot;
    MPixel from, to;
    if (MUtilsFormat2MPixel(source, &from) != MOK || MUtilsFormat2MPixel(destination, &to) != MOK)
        return nullptr;
    MCC_OPTIONS options{};
    options.alpha = alpha;
    const MIntRect area = {0, 0, kConversionArea, kConversionArea};
    *slot = MCC_Init(c->manager, &options, &area, &to.oldColorId, &area, &from.oldColorId,
                     c->yuvVariantSet, c->yuvVariant, 0);
    return *slot;
}

// The editor descriptor of a record: kind 3 as coefficient blocks whose
// buffer holds its height's MCU rows of `mcuHeight`, kind 2 as planes; false
// for other kinds. Sizes beyond 32 bits are cut to INT32_MAX (more than any
// call touches).
bool Translate(const JpgEditData& r, int32_t mcuHeight, jpgSHEditorData* d) {
    *d = jpgSHEditorData{};
    auto cut = [](int64_t n) { return int32_t(std::min<int64_t>(n, INT32_MAX)); };
    if (r.kind == JPG_EDIT_DATA_COEFFICIENTS) {
        d->kind = JPG_SH_DATA_COEFFICIENTS;
        d->width = r.image.width;
        d->height = r.image.height;
        d->pitch[0] = r.image.pitch;
        d->plane[0] = static_cast<uint8_t*>(r.image.data);
        // The pitch counts bytes per MCU row, not per pixel row. With 40 pixel rows, MCUs 16 high
        // and a pitch of 7680 (ten MCUs of six 128-byte blocks), the buffer counts as 3 MCU rows,
        // or 23040 bytes.
        d->size[0] = cut(CoefficientCapacity(r.image.height, r.image.pitch, mcuHeight));
        return true;
    }
    if (r.kind == JPG_EDIT_DATA_PLANAR) {
        d->kind = JPG_SH_DATA_PLANES;
        d->width = r.planes.width[0];
        d->height = r.planes.height[0];
        for (int k = 0; k < 3; ++k) {
            d->pitch[k] = r.planes.pitch[k];
            d->plane[k] = r.planes.plane[k];
            // A plane without a positive height and pitch keeps size 0 from the reset above, as
            // the chroma planes of a grey image would.
            if (r.planes.height[k] > 0 && r.planes.pitch[k] > 0)
                d->size[k] = cut(int64_t(r.planes.height[k]) * r.planes.pitch[k]);
        }
        return true;
    }
    return false;
}

// The pixels of a rectangle that a read delivers (within the crop's MCUs)
// and the MCU-aligned planes they come from.
MStatus RgbReadGeometry(JpgEditComponent* c, MIntRect* rect, MIntRect* region,
                        jpgSHEditorData* planes) {
    *region = *rect;
    planes->kind = JPG_SH_DATA_PLANES;
    // The editor widens the region to whole MCUs and fills in the plane pitches and sizes. On
    // failure the caller's rectangle takes whatever region the editor left.
    if (MStatus st = jpgSHEditorGetDataInfo(c->editor, region, planes)) {
        *rect = *region;
        return st;
    }
    // The converter is set up for a fixed area, so a region larger than that in either direction
    // cannot be converted in one call.
    if (region->right - region->left > kConversionArea ||
        region->bottom - region->top > kConversionArea)
        return MERR_UNSUPPORTED;
    *rect = MIntRect{std::max(rect->left, region->left), std::max(rect->top, region->top),
                     std::min(rect->right, region->right), std::min(rect->bottom, region->bottom)};
    return MOK;
}

// Bytes per RGB row rounded up to a multiple of four: width 5 needs 15 bytes and gives (120 + 31)
// / 32 * 4 = 16. Returns -1 when the result does not fit 32 bits.
int32_t RgbPitch(int32_t width) {
    int32_t pitch;
    return platform::CheckedSize((int64_t(width) * 24 + 31) / 32 * 4, &pitch) ? pitch : -1;
}

// Repeats the last converted column and line of each plane into the rest
// of its MCUs, so that every sample the encoder may read is defined.
void FillPlaneEdges(const jpgSHEditorData& d, const McuLayout& l) {
    for (int32_t k = 0; k < l.components; ++k) {
        // Size over pitch gives the plane's full number of lines, MCU padding included, whereas
        // the descriptor's width and height count only real pixels.
        int32_t pitch = d.pitch[k], rows = d.size[k] / pitch;
        // Scales the luma width by the component's share of the MCU, rounding up. At width 21 in
        // 4:2:0 the chroma width is ceil(21 * 1 / 2) = 11, so with a pitch of 16 columns 11 to 15
        // repeat column 10.
        int32_t w = int32_t(CeilDiv(int64_t(d.width) * l.grid[k].across, l.grid[0].across));
        int32_t h = int32_t(CeilDiv(int64_t(d.height) * l.grid[k].down, l.grid[0].down));
        uint8_t* p = d.plane[k];
        // The columns must be filled before the lines: the copies below take line h - 1 over its
        // full pitch, so its right edge has to be defined by then. A plane that already fills its
        // pitch skips this loop.
        for (int32_t y = 0; y < h && w < pitch; ++y)
            std::memset(p + int64_t(y) * pitch + w, p[int64_t(y) * pitch + w - 1],
                        size_t(pitch - w));
        for (int32_t y = h; y < rows; ++y)
            std::memcpy(p + int64_t(y) * pitch, p + int64_t(h - 1) * pitch, size_t(pitch));
    }
}

// Decodes the MCU-aligned region into the temporary planes, then converts only the requested
// window into the caller's buffer. The rectangle comes back clipped to what was delivered.
MStatus ReadRgb(JpgEditComponent* c, MIntRect* rect, JpgEditData* r) {
    MIntRect region;
    jpgSHEditorData planes{};
    if (MStatus st = RgbReadGeometry(c, rect, &region, &planes)) return st;
    int32_t w = rect->right - rect->left, h = rect->bottom - rect->top;
    int64_t rowBytes = int64_t(w) * 3;
    // The buffer is checked against the clipped rectangle, not the requested one. A tight pitch of
    // three bytes per pixel is enough; the four-byte rounding that GetDataInfo reports is not
    // required.
    if (!r->image.data || r->image.pitch < rowBytes || r->image.height < h)
        return MERR_INVALID_PARAM;
    // Obtained before the read, so an input whose colours cannot be converted fails without
    // decoding anything.
    MCC* mcc = Converter(c, &c->readConverter, c->inputColorId, kRgb24, 0);
    if (!mcc) return MERR_UNSUPPORTED;
    if (!PlaceInTemp(c, &planes, c->editor->in.layout.components)) return MERR_NO_MEMORY;
    if (MStatus st = jpgSHEditorReadData(c->editor, &region, &planes)) return st;
    uint8_t* destination[3] = {static_cast<uint8_t*>(r->image.data), nullptr, nullptr};
    const int32_t destinationPitches[3] = {r->image.pitch, 0, 0};
    // Offset of the wanted pixels inside the decoded region. For columns 20 to 50 with MCUs 16
    // wide the region runs from 16 to 64, so x is 4 and columns 4 to 34 of the planes are
    // converted.
    const int32_t x = rect->left - region.left, y = rect->top - region.top;
    return lupex::imaging::MccProcessAt(mcc, destination, MIntPoint{x, y},
                                        MIntRect{x, y, x + w, y + h}, destinationPitches,
                                        planes.plane, planes.pitch);
}

// Converts one band of RGB rows into planes of the output's sampling and passes them to the
// encoder side. The caller's record supplies the band's size, pixels and pitch.
MStatus WriteRgb(JpgEditComponent* c, JpgEditData* r) {
    const EditorOutput& out = c->editor->out;
    MIntRect band = {0, 0, r->image.width, r->image.height};
    jpgSHEditorData planes{};
    planes.kind = JPG_SH_DATA_PLANES;
    if (MStatus st = jpgSHEditorGetWriteDataInfo(c->editor, &band, &planes)) return st;
    // Taken after the call above, which receives the band by address, so the size used from here
    // on is the editor's answer and not necessarily the one in the record.
    int32_t w = band.right, h = band.bottom;
    if (w > kConversionArea || h > kConversionArea) return MERR_UNSUPPORTED;
    if (!r->image.data || r->image.pitch < int64_t(w) * 3) return MERR_INVALID_PARAM;
    // The output's own sampling, whatever colour id the caller named.
    MCC* mcc = Converter(c, &c->writeConverter, kRgb24, LayoutColorId(out.layout), 255);
    if (!mcc) return MERR_UNSUPPORTED;
    if (!PlaceInTemp(c, &planes, out.layout.components)) return MERR_NO_MEMORY;
    uint8_t* source[3] = {static_cast<uint8_t*>(r->image.data), nullptr, nullptr};
    const int32_t sourcePitches[3] = {r->image.pitch, 0, 0};
    if (MStatus st =
            lupex::imaging::MccProcessAt(mcc, planes.plane, MIntPoint{0, 0}, MIntRect{0, 0, w, h},
                                         planes.pitch, source, sourcePitches))
        return st;
    // The conversion writes only w by h pixels while the planes cover whole MCUs. The temporary
    // buffer is never cleared, so without this step the padding would carry samples of an earlier
    // band into the edge blocks.
    FillPlaneEdges(planes, out.layout);
    return jpgSHEditorWriteData(c->editor, &planes);
}

// Ends the editor and converters but keeps the temporary buffer, which a later Open can reuse. The
// fields are nulled, so a repeated call finds no editor and reports success. A null status pointer
// discards the result of the destroy.
void CloseEditor(JpgEditComponent* c, MStatus* status) {
    MStatus st = c->editor ? jpgSHEditorDestroy(c->editor) : MOK;
    if (status) *status = st;
    c->editor = nullptr;
    MCC_Release(c->readConverter);
    MCC_Release(c->writeConverter);
    c->readConverter = c->writeConverter = nullptr;
}

}  // namespace
}  // namespace lupex::jpeg

using namespace lupex::jpeg;

// Turns the decoder's colour type into an old colour id. A type outside 0 to 4 gives 0, and
// GetDataInfo refuses RGB for an input with that id.
uint32_t MEditor_OJL2GetColorID(int32_t colorType) {
    static constexpr uint32_t kIds[5] = {MD_OLD_COLOR_I420, MD_OLD_COLOR_I422, MD_OLD_COLOR_I440,
                                         MD_OLD_COLOR_I444, MD_OLD_COLOR_GRAY8};
    return colorType >= 0 && colorType < 5 ? kIds[colorType] : 0;
}

// Builds the component without an editor; the streams arrive with Open. On an allocation failure
// the caller's pointer is left null.
MStatus MEditor_OJL2Create(OMCM_CMgr* manager, void** out) {
    if (!manager || !out) return MERR_INVALID_PARAM;
    *out = nullptr;
    void* record = nullptr;
    MMgr* mgr = nullptr;
    MMemHandle memory = nullptr;
    if (MStatus st = lupex::imaging::AllocateComponent(manager, int32_t(sizeof(JpgEditComponent)),
                                                       &record, &mgr, &memory))
        return st;
    auto* c = static_cast<JpgEditComponent*>(record);
    c->manager = manager;
    c->mgr = mgr;
    c->memory = memory;
    c->ops.common =
        MCodecComponentCommonOps{MEditor_OJL2Open,       MEditor_OJL2Close,   MEditor_OJL2GetId,
                                 MEditor_OJL2GetVersion, MEditor_OJL2GetProp, MEditor_OJL2SetProp};
    c->ops.Unsupported6 = Unsupported;
    c->ops.TransformDCT = MEditor_OJL2TransformDCT;
    c->ops.Unsupported8 = Unsupported;
    c->ops.GetDataInfo = MEditor_OJL2GetDataInfo;
    c->ops.ReadData = MEditor_OJL2ReadData;
    c->ops.WriteData = MEditor_OJL2WriteData;
    // This points into the record itself, so the component must stay at its address and cannot be
    // copied as plain bytes.
    c->head.ops = &c->ops.common;
    *out = c;
    return MOK;
}

// Takes a JpgEditOpenParam, whose two stream pointers are kept in the component. It also resets
// the YUV variant and the flag, so those properties have to be set after Open to have an effect.
MStatus MEditor_OJL2Open(MCodecComponent* component, void* source) {
    if (!component || !source) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    CloseEditor(c, nullptr);  // a second Open starts afresh
    const auto* record = static_cast<const JpgEditOpenParam*>(source);
    c->input = record->input;
    c->output = record->output;
    c->yuvVariant = MD_COLOR_SPACE_BT601_FULL;
    c->yuvVariantSet = 0;
    c->flag = 1;
    jpgSHEditorCreateParam p{};
    p.inputStream = c->input;
    // A value found in the manager's global data overrides the built-in buffer size; the index
    // interval below works the same way with 0 as its default.
    p.readBufferSize = ReadOption(c->manager, OMCM_KEY_JPEG_EDITOR_OPTION, kReadBufferSize);
    p.writeBufferSize = kWriteBufferSize;
    p.indexInterval = ReadOption(c->manager, OMCM_KEY_JPEG_DECODER_OPTION, 0);
    p.outputStream = c->output;
    if (MStatus st = jpgSHEditorCreate(&c->editor, &p)) return st;
    int32_t type = 0;
    jpgSHEditorGetProp(c->editor, JPG_SH_PROP_COLOR_TYPE, &type, 4);
    if (type > JPG_COLOR_OTHER) {
        // Closing here leaves the editor null, so data calls made after the failed Open are
        // refused.
        CloseEditor(c, nullptr);
        return MERR_UNSUPPORTED;
    }
    // The output starts as the input's size (the editor's own), so that a
    // code that swaps the axes is not held to it.
    c->colorType = type;
    c->inputColorId = MEditor_OJL2GetColorID(type);
    return MOK;
}

// Frees the component whatever status the editor's destruction gives, so the caller must not use
// it again even when an error comes back.
MStatus MEditor_OJL2Close(MCodecComponent* component) {
    if (!component) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    MStatus status;
    CloseEditor(c, &status);
    MMgrFree(c->mgr, c->temp);
    // The handle lives inside the record that it is needed to free, so it is copied out first. The
    // temporary buffer goes back to its memory manager before that manager is shut down, and the
    // record goes last.
    MMemHandle memory = c->memory;
    MMgrUninit(c->mgr);
    MMemFree(memory, c);
    return status;
}

MStatus MEditor_OJL2GetId(MCodecComponent* component, uint32_t* id) {
    if (!component || !id) return MERR_INVALID_PARAM;
    *id = MD_COMPONENT_ID_JPEG_EDITOR;
    return MOK;
}

MStatus MEditor_OJL2GetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                               int32_t* build, char* text, int32_t textLength) {
    if (!component) return MERR_INVALID_PARAM;
    return lupex::imaging::AnswerComponentVersion(major, minor, build, text, textLength);
}

// Answers some properties from the component and forwards the rest to the editor under its own
// ids. Known ids that cannot be read give MERR_UNSUPPORTED, unknown ones MERR_INVALID_PARAM.
MStatus MEditor_OJL2GetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value || size == 0) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    // Answers a four-byte property and insists on exactly that size. The copy goes through memcpy,
    // so the caller's buffer needs no particular alignment.
    auto word = [&](int32_t v) -> MStatus {
        if (size != 4) return MERR_INVALID_PARAM;
        std::memcpy(value, &v, 4);
        return MOK;
    };
    switch (id) {
        case JPG_EDIT_PROP_HEADER_BYTES:
        case JPG_EDIT_PROP_1004:
            return MERR_UNSUPPORTED;
        case JPG_EDIT_PROP_COLOR_ID:
            return word(int32_t(c->inputColorId));
        case JPG_EDIT_PROP_OUTPUT_SIZE:
            return jpgSHEditorGetProp(c->editor, JPG_SH_PROP_OUTPUT_SIZE, value, size);
        case JPG_EDIT_PROP_1005: {
            if (size != 8) return MERR_INVALID_PARAM;
            std::memset(value, 0, 8);
            return MOK;
        }
        case JPG_EDIT_PROP_MCU_SIZE:
            return jpgSHEditorGetProp(c->editor, JPG_SH_PROP_MCU_SIZE, value, size);
        case JPG_EDIT_PROP_FLAG:
            // Open sets the flag to 1, so this reads 0 until SetProp stores a nonzero word.
            return word(!c->flag);
        case JPG_EDIT_PROP_1008:
        case JPG_EDIT_PROP_1009:
            return word(1);
        case JPG_EDIT_PROP_1012:
            // Succeeds on the right size without writing to the caller's buffer.
            return size == 4 ? MOK : MERR_INVALID_PARAM;
        case JPG_EDIT_PROP_QUALITY:
            // Reads a different editor property from the one SetProp writes for the same id, so do
            // not expect a value that was set to be read back here.
            return jpgSHEditorGetProp(c->editor, JPG_SH_PROP_QUALITY, value, size);
        case kPropEditorIndex:
        case kPropEditorIndexSize:
        case kPropEditorOutputIndex:
        case kPropEditorOutputIndexSize:
        case kPropEditorBuildIndex:
            return jpgSHEditorGetProp(c->editor, id, value, size);
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MEditor_OJL2SetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    // Only read when the caller supplied at least four bytes; the cases that use it check the size
    // themselves, so the 0 standing in for a short value is never acted on.
    int32_t word = size >= 4 ? *static_cast<const int32_t*>(value) : 0;
    switch (id) {
        case MCODEC_PROP_YUV_VARIANT:
            // Only the two bits of 0x3000 may be set: 0, 0x1000, 0x2000 and 0x3000 pass, while
            // 0x1001 is refused.
            if (size < 4 || (word & ~0x3000) != 0) return MERR_INVALID_PARAM;
            c->yuvVariant = uint32_t(word);
            c->yuvVariantSet = 1;
            return MOK;
        case JPG_EDIT_PROP_HEADER_BYTES:
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_HEADER_BYTES, value, size);
        case JPG_EDIT_PROP_COLOR_ID: {
            if (size != 4) return MERR_INVALID_PARAM;
            uint32_t* requested = static_cast<uint32_t*>(value);
            // Works on the caller's own buffer: an id that is not recognised is replaced there by
            // the I420 id, so the caller can see which format was chosen.
            int32_t mode = SamplingOfColorId(requested);
            c->outputColorId = *requested;
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_SAMPLING, &mode, 4);
        }
        case JPG_EDIT_PROP_OUTPUT_SIZE:
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_OUTPUT_SIZE, value, size);
        case JPG_EDIT_PROP_1004:
            // The size is checked even though the property cannot be set, so a wrong size and a
            // missing feature give different errors.
            return size == 8 ? MERR_UNSUPPORTED : MERR_INVALID_PARAM;
        case JPG_EDIT_PROP_1005:
            return MERR_UNSUPPORTED;
        case JPG_EDIT_PROP_FLAG:
            if (size != 4) return MERR_INVALID_PARAM;
            c->flag = !word;
            return MOK;
        case JPG_EDIT_PROP_CROP:
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_CROP, value, size);
        case JPG_EDIT_PROP_TRANSFORM:
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_TRANSFORM, value, size);
        case JPG_EDIT_PROP_1012:
            return MOK;
        case JPG_EDIT_PROP_QUALITY:
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_KEPT_QUALITY, value, size);
        case kPropEditorIndex:
        case kPropEditorOutputIndex:
        case kPropEditorStrip:
            return jpgSHEditorSetProp(c->editor, id, value, size);
        case JPG_EDIT_PROP_INPUT_STREAM:
            return jpgSHEditorSetProp(c->editor, JPG_SH_PROP_INPUT_STREAM, value, size);
        default:
            return MERR_INVALID_PARAM;
    }
}

// Turns a buffer of coefficient blocks by the editor's current code, from one caller buffer to the
// other, and reports the resulting geometry in the destination record.
MStatus MEditor_OJL2TransformDCT(MCodecComponent* component, void* source, void* destination) {
    if (!component || !source || !destination) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    if (!c->editor) return MERR_INVALID_PARAM;
    auto* src = static_cast<JpgEditData*>(source);
    auto* dst = static_cast<JpgEditData*>(destination);
    // Both records hold coefficient blocks whatever their kind word says.
    JpgEditData a = *src, b = *dst;
    a.kind = b.kind = JPG_EDIT_DATA_COEFFICIENTS;
    // A destination without a pitch takes the source's; otherwise its capacity would come out as
    // 0.
    if (b.image.pitch <= 0) b.image.pitch = a.image.pitch;
    jpgSHEditorData in, out;
    // The two sides use different MCU heights because a code may swap the axes: a 16 by 8 MCU
    // becomes 8 by 16, and the same number of pixel rows then makes half as many MCU rows. The
    // results need no check, since the kind was forced above.
    Translate(a, c->editor->in.layout.height, &in);
    Translate(b, c->editor->out.layout.height, &out);
    if (MStatus st = jpgSHEditorRotateDCTData(c->editor, &in, &out)) return st;
    // Only the geometry is written back. The caller's kind word and data pointer stay as they
    // were, and on failure the record is not touched.
    dst->image.width = out.width;
    dst->image.height = out.height;
    dst->image.pitch = out.pitch[0];
    return MOK;
}

// Tells the caller what a read of the rectangle will deliver, so that buffers can be sized before
// ReadData. The record's kind selects the form of the answer.
MStatus MEditor_OJL2GetDataInfo(MCodecComponent* component, MIntRect* rect, void* data) {
    if (!component || !rect || !data) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    if (!c->editor) return MERR_INVALID_PARAM;
    auto* r = static_cast<JpgEditData*>(data);
    switch (r->kind) {
        case JPG_EDIT_DATA_RGB: {
            MIntRect region;
            jpgSHEditorData planes{};
            if (!c->inputColorId) return MERR_UNSUPPORTED;
            if (MStatus st = RgbReadGeometry(c, rect, &region, &planes)) return st;
            // The rectangle has already been clipped here, so width, height and pitch describe the
            // delivered pixels, and the caller sees the clipped rectangle too.
            int32_t w = rect->right - rect->left, pitch = RgbPitch(w);
            if (pitch < 0) return MERR_UNSUPPORTED;
            r->image.width = w;
            r->image.height = rect->bottom - rect->top;
            r->image.pitch = pitch;
            return MOK;
        }
        case JPG_EDIT_DATA_PLANAR: {
            jpgSHEditorData d{};
            d.kind = JPG_SH_DATA_PLANES;
            if (MStatus st = jpgSHEditorGetDataInfo(c->editor, rect, &d)) return st;
            for (int k = 0; k < 3; ++k) {
                // Plane sizes are reported with their MCU padding. A 48 by 32 region in 4:2:0
                // gives 48 by 32 for luma (1536 / 48) and 24 by 16 for chroma (384 / 24). The test
                // for a zero pitch keeps absent planes from dividing by zero.
                r->planes.width[k] = d.pitch[k];
                r->planes.height[k] = d.pitch[k] ? d.size[k] / d.pitch[k] : 0;
                r->planes.pitch[k] = d.pitch[k];
            }
            return MOK;
        }
        case JPG_EDIT_DATA_COEFFICIENTS: {
            jpgSHEditorData d{};
            d.kind = JPG_SH_DATA_COEFFICIENTS;
            if (MStatus st = jpgSHEditorGetDataInfo(c->editor, rect, &d)) return st;
            r->image.width = d.width;
            r->image.height = d.height;
            r->image.pitch = d.pitch[0];
            return MOK;
        }
        default:
            return MERR_UNSUPPORTED;
    }
}

MStatus MEditor_OJL2ReadData(MCodecComponent* component, MIntRect* rect, void* data) {
    if (!component || !rect || !data) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    if (!c->editor) return MERR_INVALID_PARAM;
    auto* r = static_cast<JpgEditData*>(data);
    if (r->kind == JPG_EDIT_DATA_RGB) {
        // RGB reads clip a copy, so the caller's rectangle stays as requested; the other kinds
        // pass the caller's rectangle itself to the editor.
        MIntRect clipped = *rect;
        return ReadRgb(c, &clipped, r);
    }
    jpgSHEditorData d;
    if (!Translate(*r, c->editor->in.layout.height, &d)) return MERR_UNSUPPORTED;
    return jpgSHEditorReadData(c->editor, rect, &d);
}

// Writes one band. RGB is converted first, while planes and coefficients go to the editor directly
// from the caller's memory.
MStatus MEditor_OJL2WriteData(MCodecComponent* component, void* data) {
    if (!component || !data) return MERR_INVALID_PARAM;
    JpgEditComponent* c = Self(component);
    if (!c->editor) return MERR_INVALID_PARAM;
    auto* r = static_cast<JpgEditData*>(data);
    if (r->kind == JPG_EDIT_DATA_RGB) return WriteRgb(c, r);
    jpgSHEditorData d;
    // Uses the output's MCU height, where ReadData uses the input's, because written blocks are
    // already in the output's arrangement.
    if (!Translate(*r, c->editor->out.layout.height, &d)) return MERR_UNSUPPORTED;
    return jpgSHEditorWriteData(c->editor, &d);
}
