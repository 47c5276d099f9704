// The line path of the decoding codec object: the line buffer, delivery of
// the component's lines (whole planar crops or row by row) through the
// colour converter, and the chroma offset tables.
#include <cstring>
#include "imaging/bitmap/bitmap_geometry.h"

#include "imaging/codec/codec_object.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

// Line buffers above this size are given back after each call.
constexpr int64_t kKeptLineBuffer = 32768;

// Returns -1 when the row size does not fit, which SetupLineBuffers catches with its test for a
// pitch of 0 or less.
int32_t RowBytes(int64_t bits, int64_t width) {
    int32_t bytes;
    return lupex::platform::CheckedSize(PackedRowBytes(bits, width), &bytes) ? bytes : -1;
}

bool IsChromaAdjustable(uint32_t format) {
    return format == MD_OLD_COLOR_I420 || format == MD_OLD_COLOR_I440 ||
           format == MD_OLD_COLOR_I422 || format == MD_OLD_COLOR_I444;
}

// One table is enough, since AddChromaOffsets skips a plane whose table is missing.
bool NeedsChromaAdjust(const MCodec* codec) {
    return IsChromaAdjustable(codec->componentFormat) &&
           (codec->chromaTable[0] || codec->chromaTable[1]);
}

uint8_t ClampByte(int32_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The plane pointers point into the block, so they are cleared along with it. A capacity of 0
// makes the next SetupLineBuffers allocate again.
void ReleaseLineBlock(MCodec* codec) {
    MMgrFree(codec->mgr, codec->lineBlock);
    codec->lineBlock = nullptr;
    for (uint8_t*& p : codec->linePlanes) p = nullptr;
    codec->lineCapacity = 0;
}

// Hands the cached palette to a converter made since the last call.
void GivePalette(MCodec* codec) {
    // The flag must be cleared whenever the converter or the palette is replaced, or the new one
    // is never passed on. It is set below even when there was no palette.
    if (codec->paletteGiven) return;
    MCC* mcc = codec->converter;
    const uint8_t* palette = codec->localPalette;
    // A local palette wins over the global one.
    if (!palette && codec->globalPalette) palette = codec->globalPalette;
    if (palette) {
        if (codec->localPalette || codec->fileFormat == MD_FILE_FORMAT_GIF)
            MCC_SetbTransColorGif(mcc, codec->gifTransparent);
        if (codec->gifTransparent) MCC_SetdwTransColorGif(mcc, codec->gifTransparentIndex);
        MCC_SetPalette(mcc, palette, nullptr);
    }
    codec->paletteGiven = 1;
}

// Decodes the planar crop with one component call and converts it with one converter call. The
// buffers are then marked stale, so the next call asks the component for its crop and plane sizes
// again.
MStatus DeliverPlanar(MCodec* codec, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                      int32_t* lineCount) {
    int32_t first = 0, count = *lineCount;
    MStatus status =
        MCodecDecoderOps(codec->component)
            ->Scanlines(codec->component, codec->linePlanes, codec->linePitches, &first, &count);
    if (status == MOK) {
        if (NeedsChromaAdjust(codec))
            ApplyChromaTables(codec, codec->linePlanes, codec->linePitches, codec->lineWidth,
                              count);
        // Covers the full crop rather than count rows, so the caller's planes need room for
        // lineHeight rows whatever lineCount asked for.
        const MIntRect rect = {0, 0, codec->lineWidth, codec->lineHeight};
        status = MCC_Process(codec->converter, planes, &rect, pitches, nullptr, codec->linePlanes,
                             codec->linePitches);
    }
    // Frees the block after its last use here. A block of exactly 32768 bytes is kept for the next
    // call, one byte more is given back.
    if (codec->lineCapacity > kKeptLineBuffer) ReleaseLineBlock(codec);
    codec->buffersReady = 0;
    *firstLine = first;
    *lineCount = count;
    return status;
}

MStatus DeliverRows(MCodec* codec, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                    int32_t* lineCount) {
    const int32_t wanted = *lineCount;
    // A copy is advanced, so the caller's own plane pointers stay where they were.
    uint8_t* out[3] = {planes[0], planes[1], planes[2]};
    MStatus status = MOK;
    int32_t done = 0;
    for (; done < wanted; ++done) {
        // Clears what the previous row left, in case the component does not write every byte of
        // this one.
        std::memset(codec->linePlanes[0], 0, size_t(codec->linePitches[0]));
        // ConvertLines sets the buffer up for a single row, so rows are fetched one at a time.
        int32_t first = 0, one = 1;
        status =
            MCodecDecoderOps(codec->component)
                ->Scanlines(codec->component, codec->linePlanes, codec->linePitches, &first, &one);
        if (status != MOK) break;
        // Reports the number of the first row delivered by this call; if the first fetch fails,
        // firstLine is left alone.
        if (done == 0) *firstLine = first;
        if (codec->multiPass && first == 0) {
            // Row 0 marks the start of a pass. Counting from 0, the first pass compares 0 with 1
            // and the second 1 with 1, so the fill mode is set once, as the second pass begins.
            if (codec->passCounter++ == 1) MCC_SetFillMode(codec->converter, 1);
        }
        const MIntRect rect = {0, 0, codec->lineWidth, 1};
        if (codec->fileFormat == MD_FILE_FORMAT_ICO && codec->callerFormat == MD_OLD_COLOR_ARGB32) {
            uint8_t* mask = nullptr;
            ComponentGetProp(codec, MCODEC_PROP_ICON_MASK_ROW, &mask, int32_t(sizeof mask));
            // Without a mask row from the component, the codec's own zero-filled row stands in, so
            // the converter gets a mask either way.
            uint8_t* maskPlanes[3] = {mask ? mask : codec->maskRow, nullptr, nullptr};
            const int32_t maskPitches[3] = {codec->maskRowBytes, 0, 0};
            status =
                MCC_Process_ICO(codec->converter, out, &rect, pitches, nullptr, codec->linePlanes,
                                codec->linePitches, maskPlanes, maskPitches);
        } else {
            status = MCC_Process(codec->converter, out, &rect, pitches, nullptr, codec->linePlanes,
                                 codec->linePitches);
        }
        if (status != MOK) break;
        out[0] += pitches[0];
    }
    *lineCount = done;
    return status;
}

}  // namespace

void AddChromaOffsets(uint8_t* const* planes, const int32_t* pitches, int64_t width, int64_t rows,
                      uint32_t hSub, uint32_t vSub, const int32_t* const tables[2]) {
    if (width <= 0 || rows <= 0 || !planes[0]) return;
    // Rounds up so that an odd last column has its sample too: width 5 with hSub 2 gives 3
    // samples, and the last reads luma[4], still inside the row.
    const int64_t chromaWidth = (width + hSub - 1) / hSub;
    const int64_t chromaRows = (rows + vSub - 1) / vSub;
    for (int k = 0; k < 2; ++k) {
        const int32_t* table = tables[k];
        uint8_t* plane = planes[k + 1];
        if (!table || !plane) continue;
        for (int64_t y = 0; y < chromaRows; ++y) {
            const uint8_t* luma = planes[0] + y * vSub * pitches[0];
            uint8_t* row = plane + y * pitches[k + 1];
            // The table is indexed by the luma byte at the top left pixel of the chroma sample's
            // block, so it needs 256 entries. With an entry of -20, a chroma value of 10 becomes
            // -10 and is clamped to 0.
            for (int64_t i = 0; i < chromaWidth; ++i)
                row[i] = ClampByte(row[i] + table[luma[i * hSub]]);
        }
    }
}

void ApplyChromaTables(const MCodec* codec, uint8_t* const* planes, const int32_t* pitches,
                       int32_t width, int32_t rows) {
    const FormatLayout& l = codec->componentLayout;
    const int32_t* const tables[2] = {codec->chromaTable[0], codec->chromaTable[1]};
    AddChromaOffsets(planes, pitches, width, rows, l.hSub, l.vSub, tables);
}

// Lays out the line buffer in one of two ways: planes for a whole crop, with sizes given by the
// component, or packed rows of lineWidth pixels. The rows argument counts in the second case only.
// Any change of crop, output size or format calls for a new setup.
MStatus SetupLineBuffers(MCodec* codec, int32_t rows) {
    for (int32_t& p : codec->linePitches) p = 0;
    codec->componentPlaneCount = MUtilsGetColorSpacePanes(codec->componentFormat);
    codec->callerPlaneCount = MUtilsGetColorSpacePanes(codec->callerFormat);
    int32_t kind = 0;
    int64_t sizes[3] = {0, 0, 0};
    // A component that does not answer this query is handled row by row.
    if (codec->decoding &&
        ComponentGetProp(codec, MCODEC_PROP_LINE_DATA_KIND, &kind, int32_t(sizeof kind)) == MOK &&
        kind == MCODEC_LINES_PLANAR_CROP) {
        MIntRect crop = {};
        MStatus status = ComponentGetProp(codec, MCODEC_PROP_CROP, &crop, int32_t(sizeof crop));
        if (status != MOK) return status;
        codec->lineWidth = crop.right - crop.left;
        codec->lineHeight = crop.bottom - crop.top;
        codec->planarBuffer = 1;
        int32_t s[3] = {}, p[3] = {};
        status = ComponentGetProp(codec, MCODEC_PROP_PLANE_SIZES, s, int32_t(sizeof s));
        if (status == MOK)
            status = ComponentGetProp(codec, MCODEC_PROP_PLANE_PITCHES, p, int32_t(sizeof p));
        if (status != MOK) return status;
        for (int i = 0; i < 3; ++i) {
            if (s[i] < 0 || p[i] < 0) return MERR_UNSUPPORTED;
            sizes[i] = s[i];
            codec->linePitches[i] = p[i];
        }
    } else {
        // A line size set beforehand is kept, as DecodeOtherRect relies on; the component is asked
        // only when both values are 0.
        if (codec->decoding && codec->lineWidth == 0 && codec->lineHeight == 0) {
            MdSize out = {};
            ComponentGetProp(codec, MCODEC_PROP_OUTPUT_SIZE, &out, int32_t(sizeof out));
            codec->lineWidth = out.width;
            codec->lineHeight = out.height;
        }
        codec->planarBuffer = 0;
        const int32_t pitch =
            RowBytes(MdUtilsGetColorDepth(codec->componentFormat), codec->lineWidth);
        if (pitch <= 0 || rows <= 0) return MERR_UNSUPPORTED;
        codec->linePitches[0] = pitch;
        sizes[0] = int64_t(pitch) * rows;
    }
    // Added in 64 bits, since three sizes that each fit in 32 bits may not fit together.
    const int64_t total = sizes[0] + sizes[1] + sizes[2];
    if (total <= 0) return MERR_UNSUPPORTED;
    if (!lupex::platform::FitsInt32Size(total)) return MERR_NO_MEMORY;
    // A large enough block is reused with its old contents; only a new one is zeroed.
    if (total > codec->lineCapacity || !codec->lineBlock) {
        ReleaseLineBlock(codec);
        codec->lineBlock = static_cast<uint8_t*>(MMgrAlloc(codec->mgr, int32_t(total)));
        if (!codec->lineBlock) return MERR_NO_MEMORY;
        std::memset(codec->lineBlock, 0, size_t(total));
        codec->lineCapacity = total;
        if (codec->fileFormat == MD_FILE_FORMAT_ICO) {
            MMgrFree(codec->mgr, codec->maskRow);
            codec->maskRowBytes = RowBytes(1, codec->lineWidth);
            codec->maskRow = static_cast<uint8_t*>(MMgrAlloc(codec->mgr, codec->maskRowBytes));
            if (!codec->maskRow) return MERR_NO_MEMORY;
            std::memset(codec->maskRow, 0, size_t(codec->maskRowBytes));
        }
    }
    // The planes lie back to back: sizes 1000, 250 and 250 start at 0, 1000 and 1250. A plane of
    // size 0 gets a null pointer, which the chroma code tests for.
    codec->linePlanes[0] = codec->lineBlock;
    codec->linePlanes[1] = sizes[1] ? codec->lineBlock + sizes[0] : nullptr;
    codec->linePlanes[2] = sizes[2] ? codec->lineBlock + sizes[0] + sizes[1] : nullptr;
    codec->buffersReady = 1;
    return MOK;
}

MStatus ConvertLines(MCodec* codec, uint8_t** planes, int32_t* pitches, int32_t* firstLine,
                     int32_t* lineCount) {
    if (!codec || !codec->component) return MERR_BAD_STATE;
    if (!planes || !pitches || !firstLine || !lineCount) return MERR_INVALID_PARAM;
    // Without a converter the component writes straight into the caller's planes, and the chroma
    // tables are applied there in place.
    if (!codec->converter) {
        MStatus status = MCodecDecoderOps(codec->component)
                             ->Scanlines(codec->component, planes, pitches, firstLine, lineCount);
        if (status == MOK && NeedsChromaAdjust(codec)) {
            MIntRect crop = {};
            ComponentGetProp(codec, MCODEC_PROP_CROP, &crop, int32_t(sizeof crop));
            ApplyChromaTables(codec, planes, pitches, crop.right - crop.left, *lineCount);
        }
        return status;
    }
    // Has to come before the first conversion, which needs the palette for indexed pixels.
    GivePalette(codec);
    if (!codec->buffersReady) {
        MStatus status = SetupLineBuffers(codec, 1);
        if (status != MOK) return status;
    }
    if (!planes[0]) return MERR_INVALID_PARAM;
    if (codec->planarBuffer) return DeliverPlanar(codec, planes, pitches, firstLine, lineCount);
    return DeliverRows(codec, planes, pitches, firstLine, lineCount);
}

}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MCodec_DecodeScanlines(MCodec* codec, uint8_t** planes, int32_t* pitches,
                               int32_t* firstLine, int32_t* lineCount) {
    if (!codec) return MERR_INVALID_PARAM;
    if (!codec->decoding) return MERR_BAD_STATE;
    // Region mode takes no firstLine, so that value is not written here; lineCount is checked
    // first because ConvertLines, which tests the pointers otherwise, is bypassed.
    if (codec->regionMode) {
        if (!lineCount) return MERR_INVALID_PARAM;
        return DecodeRegion(codec, planes, pitches, lineCount);
    }
    return ConvertLines(codec, planes, pitches, firstLine, lineCount);
}
