// The codec object's record and the steps its decoding and encoding halves
// share; internal to the image library (and its tests).
#pragma once

#include <cstdint>

#include "imaging/cc_converter.h"
#include "imaging/codec.h"
#include "imaging/pp_wrapper.h"

namespace lupex::imaging {

// Chroma subsampling, bits per pixel of plane 0 and plane count of a colour
// id, as MdUtilsFormatOldColorID gives them.
struct FormatLayout {
    uint32_t hSub;
    uint32_t vSub;
    uint32_t bits;
    uint32_t planes;
};

// Decomposes an old id (new ids without a map entry pass as new ids) and
// returns its new id.
uint32_t DecomposeOldColorId(uint32_t oldId, FormatLayout* layout);

// Rows of the component's deliveries at the decoding scale, held between the
// bands of a region call and, as the carry, between consecutive calls. The
// block is one system-heap allocation; plane i holds rows[i] rows of pitch[i]
// bytes. The window [top, bottom) x [left, right) is in the coordinates of the
// post-processor's source; chroma rows of plane i start at top / vSub[i].
struct BandStore {
    uint8_t* block;
    int64_t capacity;
    uint8_t* plane[3];
    int32_t pitch[3];
    int32_t rows[3];
    uint32_t hSub[3];
    uint32_t vSub[3];
    int32_t planeCount;
    int32_t bytesPerPixel;  // plane 0
    int32_t top, bottom, left, right;
    // What the rows were decoded for; the carry serves a call only when its
    // request is the same.
    struct Key {
        int32_t shift, imageWidth, imageHeight, outputWidth, outputHeight;
        uint32_t componentFormat, sourceColorId;
        int32_t cropLeft, cropRight;
        bool operator==(const Key&) const = default;
    } key;
    bool carryValid;
};

}  // namespace lupex::imaging

// The codec object. One record from the memory handle of global data key
// OMCM_KEY_MEMORY_HANDLE (system heap when absent), zero-filled at creation.
struct MCodec {
    OMCM_CMgr* manager;
    MCodecComponent* component;
    uint32_t componentId;
    int32_t decoding;  // 1 decoding, 0 encoding
    // Old colour ids: the caller's lines and the component's lines.
    uint32_t callerFormat;
    uint32_t componentFormat;
    MCC_OPTIONS converterOptions;
    MPixel callerPixel;
    MPixel componentPixel;
    MCC* converter;
    MMgr* mgr;
    MMemHandle memory;  // the handle the record came from

    // Line buffer: one block from the MMgr holding up to three planes.
    uint8_t* lineBlock;
    uint8_t* linePlanes[3];
    int32_t linePitches[3];
    uint8_t* maskRow;
    int32_t maskRowBytes;
    int64_t lineCapacity;
    int32_t componentPlaneCount;
    int32_t callerPlaneCount;

    MdSize imageSize;
    int32_t lineWidth, lineHeight;
    int32_t planarBuffer;  // the component delivers whole planar crops

    uint8_t* globalPalette;  // 1024 bytes from the MMgr, or null
    uint8_t* localPalette;
    uint8_t transparentIndex;
    uint8_t gifTransparentIndex;
    int32_t alpha;
    int32_t gifTransparent;
    int32_t paletteGiven;
    int32_t passCounter;
    int32_t multiPass;
    int32_t buffersReady;
    int32_t pngTransparent;
    int32_t alphaSet;

    // New colour ids: decoding, the caller's wish and the component's lines;
    // encoding, the component's input and the caller's rows.
    uint32_t dstColorId;
    uint32_t srcColorId;
    lupex::imaging::FormatLayout dst;
    lupex::imaging::FormatLayout src;
    // The component format taken apart, once each time it changes
    // (NoteComponentFormat).
    uint32_t componentColorId;
    lupex::imaging::FormatLayout componentLayout;

    MIntRect region;  // output pixels
    MIntRect previousRegion;
    MIntRect sourceRect;     // image pixels
    MIntRect componentCrop;  // as the component reports it
    int32_t dctShift;
    int32_t outputWidth, outputHeight;
    int32_t imageWidth, imageHeight;
    int32_t regionMode;

    int32_t resizeMode;
    uint32_t yuvVariant;
    int32_t variantSet;
    lupex::imaging::BandStore band;

    uint32_t fileFormat;
    int32_t transparencySupport;
    int32_t* chromaTable[2];  // 256 entries each, system heap
    int32_t rgb565Dither;
};

namespace lupex::imaging {

inline constexpr int32_t kPaletteBytes = 1024;
// A 16.16 ratio of 1.0.
inline constexpr uint32_t kUnitRatio = 0x10000;

// The decoders a creation may open, in order, and the ids it skips.
struct ComponentCandidates {
    const uint32_t* ids;  // zeros are skipped
    int32_t count;
    const uint32_t* excluded;
    int32_t excludedCount;
};

// Creates and opens the first candidate that accepts `source`: a creation
// failure ends the search with its status; a component that does not open is
// closed and the next one tried. With `byName` the decoder opened by file
// name is given `openValue` as property 1 (a refusal ends the search when
// `setMustSucceed`) and opened with OpenByName. Returns 0 with *component and
// *id set; otherwise the last status (3 when none was tried).
MStatus OpenFirstComponent(OMCM_CMgr* manager, const ComponentCandidates& candidates, void* source,
                           const char* fileName, uint32_t format, int32_t openValue, bool byName,
                           bool setMustSucceed, MCodecComponent** component, uint32_t* id);

// Takes the component format apart into componentColorId and
// componentLayout; called wherever the component format changes.
void NoteComponentFormat(MCodec* codec);

// Component slots with the object's null checks (2 without a component).
MStatus ComponentGetProp(MCodec* codec, uint32_t id, void* value, int32_t size);
MStatus ComponentSetProp(MCodec* codec, uint32_t id, void* value, int32_t size);

// Record creation shared by both halves: the memory handle and fast-memory
// manager from global data, the zeroed record and its MMgr. Null without
// memory.
MCodec* NewCodecRecord(OMCM_CMgr* manager, int32_t decoding);

// The converter path: property 3 makes or drops the colour converter
// (decoding only), 4 and 6 configure it, every other id goes to the
// component.
MStatus InitColorConverter(MCodec* codec, uint32_t id, void* value, int32_t size);
MStatus CodecGetProp(MCodec* codec, uint32_t id, void* value, int32_t size);
// Sizes the line buffer for `rows` rows of the component's lines.
MStatus SetupLineBuffers(MCodec* codec, int32_t rows);
// The line path: the component's lines into the caller's planes, through the
// converter when there is one.
MStatus ConvertLines(MCodec* codec, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                     int32_t* lineCount);
// Region mode's body of MCodec_DecodeScanlines.
MStatus DecodeRegion(MCodec* codec, uint8_t** planes, int32_t* pitches, int32_t* lineCount);
// What region mode would refuse for the whole output, known before anything
// is allocated or decoded: an output or a scaled source beyond what the
// post-processor takes (2). 0 when the job can run.
MStatus CheckRegionLimits(MCodec* codec);
MStatus ReleaseCodec(MCodec* codec);

// True when the component's lines are planar YUV of an id the colour-id map
// does not know (a chroma factor of 3 or 4 in one direction): such an id
// carries no range of its own and would read as video range, while the
// decoder's data has the codec's variant, BT.601 full range unless one was
// set.
bool ComponentFormatLacksRange(const MCodec* codec);

// The post-processor's source id of region mode: the component's format as a
// new id, with the YUV variant where it applies.
uint32_t RegionSourceColorId(MCodec* codec);

// Crop {0, 0, 16, 16} and the same output size (smaller for a smaller
// image): brings the JPEG decoder back to scale 1.
void ResetComponentWindow(MCodec* codec);

// Frees the band store's rows and forgets the carry.
void ReleaseBandStore(BandStore* band);

// Adds the chroma offset tables of properties 0x1509 and 0x1510 to the
// chroma planes of `rows` delivered rows, `width` pixels wide.
void ApplyChromaTables(const MCodec* codec, uint8_t* const* planes, const int32_t* pitches,
                       int32_t width, int32_t rows);

// Adds to each sample of the two chroma planes (planes 1 and 2) of `rows`
// planar rows, `width` pixels wide, the entry of its table (256 values, null:
// the plane is left alone) for the luma sample at the group's first pixel,
// clamped to 0..255.
void AddChromaOffsets(uint8_t* const* planes, const int32_t* pitches, int64_t width, int64_t rows,
                      uint32_t hSub, uint32_t vSub, const int32_t* const tables[2]);

// The DCT scale of region mode: shift 0 to 3 (the component delivers
// 1/2^shift) and the size it then decodes. Images of 15 pixels or less on a
// side, and empty sizes, are never scaled.
struct DctScale {
    int32_t shift;
    int32_t width, height;
};
DctScale ChooseDctScale(int32_t imageWidth, int32_t imageHeight, int32_t sourceWidth,
                        int32_t sourceHeight, int32_t regionWidth, int32_t regionHeight);

}  // namespace lupex::imaging
