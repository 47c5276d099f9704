// The GIF encoder component: the GIF writer behind the codec framework's
// seven slots. Index rows go straight to the writer; 24-bit rows are
// gathered into a whole frame, which gets its own 256-colour palette from
// the quantiser and is remapped to it before it is written.
#include <cstring>

#include "gif/component.h"
#include "gif/encoder.h"
#include "gif/encoder_component.h"
#include "gif/gif.h"
#include "gif/properties.h"
#include "gif/quant/quant.h"
#include "imaging/contract/component_support.h"
#include "platform/internal.h"

namespace lupex::gif {
namespace {

constexpr int32_t kPaletteEntries = 256;
constexpr uint16_t kDefaultDelay = 100;  // hundredths of a second

// Owns the writer, the quantiser and both frame buffers, which MEncoder_GIFClose releases; the
// stream belongs to the caller. The base must stay the first member, because Self casts the
// framework's pointer straight to this type.
struct EncoderComponent {
    MCodecComponent base;  // first word: the operation table
    void* reserved;
    OMCM_CMgr* manager;
    GifEncoder* encoder;
    OMQuantContext* quantiser;
    MStream* stream;
    int32_t imageWidth, imageHeight;
    // Rows of the current 24-bit frame held so far; back to 0 before a full frame is written.
    int32_t rowsGathered;
    uint8_t palette[4 * kPaletteEntries];
    uint8_t* frameBuffer;  // 24-bit rows at the image's 24-bit pitch
    uint8_t* indexBuffer;  // index rows at the image's 8-bit pitch
    // Settings for the next frame. They reach the file when WriteGatheredFrame or
    // kPropFrameAndTable passes them to the writer.
    GifFrameInfo frame;
    // paletteDone records that `palette` holds a quantised result; with paletteOnce set, later
    // frames reuse it.
    int32_t paletteDone, paletteOnce, method;
    MCodecComponentEncoderOps ops;
    MMemHandle memory;
};

EncoderComponent* Self(MCodecComponent* c) {
    return reinterpret_cast<EncoderComponent*>(c);
}

int64_t Pitch(int64_t width, int64_t bits) {
    // For 5 pixels at 24 bits: 120 bits, (120 + 31) >> 5 = 4 words, 16 bytes.
    return ((width * bits + 31) >> 5) * 4;
}

int32_t ReadWord(const void* value) {
    int32_t v;
    // Copied bytewise because the caller's value need not be aligned for an int32_t.
    std::memcpy(&v, value, sizeof v);
    return v;
}

// The whole-frame buffers, made with the first 24-bit rows: 0, or 4.
MStatus EnsureFrameBuffers(EncoderComponent* c) {
    if (c->frameBuffer) return MOK;
    // Sized for the whole image, not the current frame, so one pair of buffers serves every frame
    // that FrameFits accepts.
    const int64_t frameBytes = Pitch(c->imageWidth, 24) * c->imageHeight;
    const int64_t indexBytes = Pitch(c->imageWidth, 8) * c->imageHeight;
    // MMemAlloc takes a 32-bit size. A 20000 x 40000 image needs 60000 * 40000 = 2.4 billion
    // bytes, which would not survive the cast, so it is refused here.
    if (!lupex::platform::FitsInt32Size(frameBytes) || !lupex::platform::FitsInt32Size(indexBytes))
        return MERR_NO_MEMORY;
    c->frameBuffer = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(frameBytes)));
    c->indexBuffer = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(indexBytes)));
    // Either both buffers exist or neither does: the early return above tests frameBuffer alone.
    if (!c->frameBuffer || !c->indexBuffer) {
        MMemFree(nullptr, c->frameBuffer);
        MMemFree(nullptr, c->indexBuffer);
        c->frameBuffer = c->indexBuffer = nullptr;
        return MERR_NO_MEMORY;
    }
    // Row padding is read by the neural net: it stays zero.
    std::memset(c->frameBuffer, 0, size_t(frameBytes));
    return MOK;
}

// Quantises, remaps and writes the gathered frame.
MStatus WriteGatheredFrame(EncoderComponent* c) {
    // The pitches come from the frame's width, matching how GatherRgbRows laid the rows out, even
    // when the frame is narrower than the image.
    const int32_t w = c->frame.width, h = c->frame.height;
    const int32_t rgbPitch = int32_t(Pitch(w, 24)), indexPitch = int32_t(Pitch(w, 8));
    MStatus status = MOK;
    // Without paletteOnce each frame gets a palette of its own. With it, the first frame's palette
    // is kept and later frames are only remapped to it.
    if (!c->paletteOnce || !c->paletteDone) {
        status = OMQuant_GetPalette(c->quantiser, c->frameBuffer, rgbPitch, w, h, kPaletteEntries,
                                    c->palette);
        if (status != MOK) return status;
        c->paletteDone = 1;
    }
    status = OMQuant_Remapfloyd(c->quantiser, c->frameBuffer, rgbPitch, c->indexBuffer, indexPitch,
                                w, h, c->palette);
    if (status != MOK) return status;
    // Nothing is sent to the writer until quantising and remapping have succeeded, so their
    // failure leaves no descriptor without rows. From here the order is fixed by the format:
    // descriptor, colour table, rows.
    GIF_EncodeSetFrameInfo(c->encoder, &c->frame);
    status = GIF_EncodeSetColorTab(c->encoder, c->palette, kPaletteEntries);
    if (status != MOK) return status;
    int32_t done = 0;
    return EncodeScanLines(c->encoder, c->indexBuffer, indexPitch, h, &done);
}

MStatus GatherRgbRows(EncoderComponent* c, const uint8_t* rows, int32_t pitch, int32_t* count) {
    // `count` works both ways: rows offered on entry, rows accepted on return. The call that
    // completes the frame also writes it, so quantiser and stream errors surface there.
    if (*count <= 0) {
        *count = 0;
        return MOK;
    }
    // Created with the first 24-bit rows, which leaves time to set kPropQuantiserMethod after
    // Open. A method set later does not change a quantiser that exists.
    if (!c->quantiser) {
        c->quantiser = OMQuant_CreatePalette(c->method);
        if (!c->quantiser) return MERR_NO_MEMORY;
    }
    MStatus status = EnsureFrameBuffers(c);
    if (status != MOK) return status;
    const int32_t h = c->frame.height;
    const int64_t rowBytes = int64_t(c->frame.width) * 3;
    // Rows past the frame's end are left to the caller: with height 100, 96 gathered and 8
    // offered, 4 are taken and the count returns as 4.
    const int32_t take = *count < h - c->rowsGathered ? *count : h - c->rowsGathered;
    // Only width * 3 bytes of each row are copied, so whatever the caller has in the row padding
    // does not reach the zeroed buffer.
    for (int32_t y = 0; y < take; ++y)
        std::memcpy(c->frameBuffer + int64_t(c->rowsGathered + y) * pitch,
                    rows + int64_t(y) * pitch, size_t(rowBytes));
    c->rowsGathered += take;
    *count = take;
    if (c->rowsGathered < h) return MOK;
    // Reset before writing, so the next frame starts at row 0 even if this one fails.
    c->rowsGathered = 0;
    return WriteGatheredFrame(c);
}

// A frame must lie inside the image the buffers were made for.
bool FrameFits(const EncoderComponent* c, const GifFrameInfo& f) {
    // The sums are made in 32 bits, so large 16-bit values cannot wrap round and pass. In an image
    // 100 wide, left 60 with width 40 fits and width 41 does not.
    return f.width > 0 && f.height > 0 && int32_t(f.left) + f.width <= c->imageWidth &&
           int32_t(f.top) + f.height <= c->imageHeight;
}

void SetLoop(EncoderComponent* c, int32_t v) {
    // Zero writes no loop block at all. A negative value becomes count 0, which repeats forever,
    // and a positive one is written as it is.
    if (v == 0) return;
    GIF_EncodeSetLoop(c->encoder, 1, v < 0 ? 0 : v);
}

}  // namespace
}  // namespace lupex::gif

using namespace lupex::gif;

MStatus MEncoder_GIFCreate(OMCM_CMgr* manager, void** out) {
    const MCodecComponentEncoderOps ops = {
        {MEncoder_GIFOpen, MEncoder_GIFClose, MEncoder_GIFGetId, MEncoder_GIFGetVersion,
         MEncoder_GIFGetProp, MEncoder_GIFSetProp},
        MEncoder_GIFScanlines};
    return NewComponent<EncoderComponent>(manager, out, ops);
}

MStatus MEncoder_GIFOpen(MCodecComponent* component, void* source) {
    if (!component || !source) return MERR_INVALID_PARAM;
    EncoderComponent* c = Self(component);
    const auto* params = static_cast<const MCodecEncodeParams*>(source);
    // This also writes the trailer to the earlier stream, so that stream must still be usable
    // here.
    if (c->encoder) GIF_EncodeUninit(c->encoder);  // a second Open starts afresh
    c->encoder = nullptr;
    const int32_t bits = MdUtilsGetColorDepth(params->format);
    // GIF_EncodeInit reads the width, height and bit count; the other fields just complete the
    // header.
    GifInfoHeader header = {};
    header.size = 40;
    header.width = params->width;
    header.height = params->height;
    header.planes = 1;
    header.bitCount = uint16_t(bits);
    header.compression = bits == 16 ? 3 : 0;
    header.xPelsPerMeter = params->xResolution;
    header.yPelsPerMeter = params->yResolution;
    // A depth the writer cannot take leaves no writer: the step after fails.
    if (GIF_EncodeInit(params->stream, &header, &c->encoder) == MERR_NO_MEMORY)
        return MERR_NO_MEMORY;
    // The format must therefore be 1, 4 or 8 bits deep, even for a caller that goes on to send
    // 24-bit rows; MEncoder_GIFScanlines tells those by their pitch.
    if (!c->encoder) return MERR_INVALID_PARAM;
    c->stream = params->stream;
    c->imageWidth = params->width;
    c->imageHeight = params->height;
    // globalTable stays 0, replacing the default made by GIF_EncodeInit: no global table is
    // announced, and the default frame below carries a local one instead.
    GifScreenInfo screen = {};
    screen.width = uint16_t(params->width);
    screen.height = uint16_t(params->height);
    screen.globalTableBits = 8;
    screen.background = 255;
    // Until kPropFrame replaces it, the frame covers the whole image from the top left corner,
    // with a 256-entry local table and a delay of one second.
    std::memset(&c->frame, 0, sizeof c->frame);
    c->frame.width = uint16_t(params->width);
    c->frame.height = uint16_t(params->height);
    c->frame.localTableBits = 8;
    c->frame.delay = int16_t(kDefaultDelay);
    c->frame.localTable = 0x80;
    c->paletteDone = c->paletteOnce = c->method = 0;
    c->rowsGathered = 0;
    return GIF_EncodeSetGlobalInfo(c->encoder, &screen);
}

MStatus MEncoder_GIFClose(MCodecComponent* component) {
    if (!component) return MERR_INVALID_PARAM;
    EncoderComponent* c = Self(component);
    // Rows of an incomplete 24-bit frame are dropped, not written. The cleanup below runs whatever
    // this status is, and the status is returned at the end.
    const MStatus status = c->encoder ? GIF_EncodeUninit(c->encoder) : MOK;
    MMemFree(nullptr, c->frameBuffer);
    MMemFree(nullptr, c->indexBuffer);
    if (c->quantiser) OMQuant_DestroyPalette(c->quantiser);
    // Last, because the handle is read from the very block being freed.
    MMemFree(c->memory, c);
    return status;
}

MStatus MEncoder_GIFGetId(MCodecComponent* component, uint32_t* id) {
    if (!component || !id) return MERR_INVALID_PARAM;
    *id = MD_COMPONENT_ID_GIF_ENCODER;
    return MOK;
}

MStatus MEncoder_GIFGetVersion(MCodecComponent* component, int32_t* major, int32_t* minor,
                               int32_t* build, char* text, int32_t textLength) {
    if (!component) return MERR_INVALID_PARAM;
    return lupex::imaging::AnswerComponentVersion(major, minor, build, text, textLength);
}

MStatus MEncoder_GIFGetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    EncoderComponent* c = Self(component);
    if (id == MCODEC_PROP_LINE_DATA_KIND) return PutWord(value, size, MCODEC_LINES_PACKED);
    // The size given to Open, not that of the current frame.
    if (id == MCODEC_PROP_IMAGE_SIZE) return PutPair(value, size, c->imageWidth, c->imageHeight);
    return MERR_INVALID_PARAM;
}

MStatus MEncoder_GIFSetProp(MCodecComponent* component, uint32_t id, void* value, int32_t size) {
    if (!component || !value) return MERR_INVALID_PARAM;
    EncoderComponent* c = Self(component);
    switch (id) {
        case kPropLoopCount:
        case kPropEncoderLoopCount:
            // The block is appended to the output at once, so the moment of this call decides
            // where it stands among the frames.
            if (size == kWord) SetLoop(c, ReadWord(value));
            return MOK;
        case kPropFrameCount:
            if (size != kWord) return MERR_INVALID_PARAM;
            // More than one frame turns on the graphic control extension. For a single frame the
            // delay, disposal and transparency are not written.
            return GIF_EncodeSetAnimation(c->encoder, ReadWord(value) > 1 ? 1 : 0);
        case kPropFrameAndTable: {
            // Opens a frame for a caller with its own palette: kPropFrame comes before, index rows
            // after. Here `size` counts four-byte table entries, not bytes.
            MStatus status = GIF_EncodeSetFrameInfo(c->encoder, &c->frame);
            if (status != MOK) return status;
            return GIF_EncodeSetColorTab(c->encoder, static_cast<const uint8_t*>(value), size);
        }
        case MCODEC_PROP_ENCODER_FORMAT:
            if (size != kWord) return MERR_INVALID_PARAM;
            // `value` is an output here: the format the writer expects is stored in it.
            return GIF_EncodeSetPixelFormat(c->encoder, static_cast<uint32_t*>(value));
        case kPropEncoderScreen:
        case kPropScreen: {
            if (size < int32_t(sizeof(GifScreenInfo))) return MERR_INVALID_PARAM;
            GifScreenInfo screen;
            std::memcpy(&screen, value, sizeof screen);
            return GIF_EncodeSetGlobalInfo(c->encoder, &screen);
        }
        case kPropFrame: {
            if (size < int32_t(sizeof(GifFrameInfo))) return MERR_INVALID_PARAM;
            GifFrameInfo frame;
            std::memcpy(&frame, value, sizeof frame);
            // Checked before anything is stored, so a refused frame leaves the current one in
            // place. GatherRgbRows relies on this bound when it copies into the image-sized
            // buffers.
            if (!FrameFits(c, frame)) return MERR_INVALID_PARAM;
            c->frame = frame;
            // The gathered rows belonged to the old geometry and pitch, so they are discarded.
            c->rowsGathered = 0;
            return MOK;
        }
        case kPropPaletteOnce:
            if (size != kWord) return MERR_INVALID_PARAM;
            c->paletteOnce = ReadWord(value);
            return MOK;
        case kPropQuantiserMethod:
            if (size != kWord) return MERR_INVALID_PARAM;
            c->method = ReadWord(value);
            return MOK;
        case kPropIndexRows: {
            int32_t done = 0;
            // `size` is the number of rows and `value` their first byte, at the pitch of
            // EncoderRowPitch.
            return GIF_EncodeScanLines(c->encoder, nullptr, size,
                                       static_cast<const uint8_t*>(value), &done);
        }
        case MCODEC_PROP_FRAME_DELAY:
            if (size != kWord) return MERR_INVALID_PARAM;
            // Keeps the low 16 bits: 40000 is held as -25536, and GIF_EncodeSetFrameInfo writes it
            // out as 40000 again.
            c->frame.delay = int16_t(ReadWord(value) & 0xFFFF);
            return MOK;
        default:
            return MERR_INVALID_PARAM;
    }
}

MStatus MEncoder_GIFScanlines(MCodecComponent* component, uint8_t** planes, int32_t* pitches,
                              int32_t* lineCount) {
    if (!component) return MERR_INVALID_PARAM;
    EncoderComponent* c = Self(component);
    if (!c->encoder) return MERR_BAD_STATE;
    if (!planes || !pitches || !lineCount || !planes[0]) return MERR_INVALID_PARAM;
    // The pitch alone tells the two kinds of rows apart. For a frame 100 wide, 300 means 24-bit
    // rows and any other pitch from 100 up means index rows, so index rows must not be passed at
    // exactly the 24-bit pitch.
    const int64_t rgbPitch = Pitch(c->frame.width, 24);
    if (pitches[0] != rgbPitch) {
        // Index rows: one byte per pixel at the caller's pitch.
        if (pitches[0] < c->frame.width) return MERR_INVALID_PARAM;
        // The count is passed by value before EncodeScanLines zeroes its `done`, so one variable
        // can serve as both.
        return EncodeScanLines(c->encoder, planes[0], pitches[0], *lineCount, lineCount);
    }
    return GatherRgbRows(c, planes[0], pitches[0], lineCount);
}
