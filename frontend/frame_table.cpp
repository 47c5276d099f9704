// The frame table and the C functions that fill it: JPEG frames decoded into
// NV21 buffers of the front end's own, raw NV21/NV12 frames described in place.
#include <cstdio>

#include "frontend/frame_geometry.h"
#include "frontend/intake.h"
#include "frontend/log.h"
#include "frontend/lupex.h"
#include "gif/gif_components.h"
#include "jpeg/decoder_component.h"
#include "jpeg/editor_component.h"
#include "jpeg/encoder_component.h"
#include "platform/internal.h"

// Slots below gJpegCount are in use. Plane 0 of a used slot belongs to the table, which gives it
// back through MMemFree.
OSVLOFFSCREEN gOffscreens[LUPEX_MAX_FRAMES];
// Counts raw frames as well as JPEG ones. It rises only after a slot has been filled, so a failed
// add leaves its slot to the next one.
int32_t gJpegCount = 0;
// Made by the first add that needs it and kept when the frame table is emptied.
OMCM_CMgr* ghOMCM = nullptr;
// The format of the last raw frame accepted; doLupex gives its output image the same chroma order.
int32_t mImageFormat = LUPEX_RAW_NV21;

namespace lupex::frontend {
namespace {

// Pixel-array formats of the RGB bitmaps a load may produce, which the engine
// refuses: 16-bit RGB 5-6-5, and 24-bit RGB stored R, G, B and B, G, R.
constexpr uint32_t kPafRgb565 = 0x105, kPafRgb24 = 0x201, kPafBgr24 = 0x204;

// The arguments of one OMCM_RegisterEx call.
struct Registration {
    uint32_t id;
    uint32_t role;
    uint32_t codec;
    OMCM_CreateFn create;
};

// The codec components every burst may need, in registration order.
constexpr Registration kComponents[] = {
    {OMCM_ID_JPEG_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_JPEG, MDecoder_OJL2Create},
    {OMCM_ID_JPEG_ENCODER, OMCM_ROLE_ENCODER, OMCM_CODEC_JPEG, MEncoder_OJL2Create},
    {OMCM_ID_JPEG_EDITOR, OMCM_ROLE_EDITOR, OMCM_CODEC_JPEG, MEditor_OJL2Create},
    {OMCM_ID_GIF_DECODER, OMCM_ROLE_DECODER, OMCM_CODEC_GIF, MDecoder_GIFCreate},
    {OMCM_ID_GIF_ENCODER, OMCM_ROLE_ENCODER, OMCM_CODEC_GIF, MEncoder_GIFCreate},
};

// Closes a stream when it goes out of scope.
struct StreamCloser {
    MStream* stream;
    // Covers the several returns of addPicFromBuffer once the stream is open.
    ~StreamCloser() {
        if (stream) MStreamClose(stream);
    }
};

}  // namespace

// The add paths ask this first, which keeps gOffscreens[gJpegCount] inside the array and spares a
// full table the file read or decode.
bool TableFull() {
    return gJpegCount >= LUPEX_MAX_FRAMES;
}

// A failed creation leaves ghOMCM NULL, so the next add tries again.
MStatus EnsureComponentManager() {
    if (!ghOMCM) ghOMCM = CreateOMCM();
    return ghOMCM ? MOK : MERR_NO_CMGR;
}

// Points the descriptor into the caller's buffer without copying pixels. The fields are gathered
// in a local copy, so a refusal leaves both *out and mImageFormat as they were.
MStatus DescribeRawFrame(uint8_t* buffer, int64_t length, int32_t width, int32_t height,
                         int32_t align, int32_t format, OSVLOFFSCREEN* out) {
    if (!buffer || !out) return MERR_INVALID_PARAM;
    LUPEX_LOG("BuildOSVLOFFSCREENDirectly: (w:%d, h:%d, align:%d, imgFmt: %d)", width, height,
              align, format);
    SemiPlanarLayout layout;
    if (!LayoutRawFrame(width, height, align, &layout)) return MERR_INVALID_PARAM;
    LUPEX_LOG("BuildOSVLOFFSCREENDirectly: (nPitchWidth0:%d, nPitchHeight0:%d)", layout.pitch,
              layout.lumaRows);
    // A negative length skips this check. A 4 x 2 frame with align 16 has pitch 16 and 16 luma
    // rows, so it needs 256 + 16 = 272 bytes.
    if (length >= 0 && length < layout.bytes) return MERR_INVALID_PARAM;

    // Starting from *out keeps the fields that are not set below.
    OSVLOFFSCREEN frame = *out;
    if (format == LUPEX_RAW_NV21) {
        LUPEX_LOG("mImageFormat: OSVL_PAF_NV21");
        frame.format = OSVL_PAF_NV21;
    } else if (format == LUPEX_RAW_NV12) {
        LUPEX_LOG("mImageFormat: OSVL_PAF_NV12");
        frame.format = OSVL_PAF_NV12;
    } else {
        return MERR_INVALID_PARAM;
    }
    frame.width = width;
    frame.height = height;
    frame.plane[0] = buffer;
    // The chroma starts after the aligned rows, not after height rows.
    frame.plane[1] = buffer + int64_t(layout.pitch) * layout.lumaRows;
    frame.plane[2] = nullptr;
    frame.pitch[0] = frame.pitch[1] = layout.pitch;
    frame.pitch[2] = 0;
    *out = frame;
    mImageFormat = format;
    return MOK;
}

// On success the table takes over the buffer, and EmptyFrameTable will pass it to MMemFree, so it
// must come from MMemAlloc. On failure it stays with the caller.
MStatus AddRawFrame(uint8_t* buffer, int64_t length, int32_t width, int32_t height, int32_t align,
                    int32_t format) {
    if (TableFull()) return MERR_BAD_STATE;
    if (MStatus status = EnsureComponentManager(); status != MOK) return status;
    MStatus status =
        DescribeRawFrame(buffer, length, width, height, align, format, &gOffscreens[gJpegCount]);
    if (status != MOK) {
        LUPEX_LOG("error : BuildOSVLOFFSCREENDirectly fail %d", status);
        return status;
    }
    ++gJpegCount;
    return MOK;
}

// Raw and decoded frames are treated alike. Where the chroma shares plane 0's block, as in raw
// frames, this one free releases it too.
void EmptyFrameTable() {
    // The second bound keeps the walk inside the array whatever the exported counter holds.
    for (int32_t i = 0; i < gJpegCount && i < LUPEX_MAX_FRAMES; ++i) {
        if (!gOffscreens[i].plane[0]) continue;
        LUPEX_LOG("MMemFree gOffscreens[%d]", i);
        MMemFree(nullptr, gOffscreens[i].plane[0]);
        gOffscreens[i].plane[0] = nullptr;
    }
    gJpegCount = 0;
}

}  // namespace lupex::frontend

using namespace lupex::frontend;

// Returns NULL only when the manager itself cannot be created; the caller owns the result and ends
// it with DestroyOMCM.
OMCM_CMgr* CreateOMCM() {
    OMCM_CMgr* manager = nullptr;
    if (OMCM_Create(nullptr, &manager) != MOK) return nullptr;
    // A failed registration only leaves that codec unavailable.
    for (const Registration& r : kComponents)
        OMCM_RegisterEx(manager, r.id, r.role, r.codec, OMCM_PRIORITY_DEFAULT, r.create);
    return manager;
}

MStatus DestroyOMCM(OMCM_CMgr* manager) {
    return OMCM_Destroy(manager);
}

// The caller frees the result with MMemFree. An empty file, one above INT32_MAX bytes or a short
// read gives NULL and size 0; a file that cannot be opened leaves *size untouched.
uint8_t* ReadBufferFromFile(const char* path, int32_t* size) {
    if (!path || !size) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    *size = 0;
    uint8_t* buffer = nullptr;
    long length = -1;
    // A failed seek leaves length at -1 and a failed ftell returns -1, so the length > 0 test
    // below catches both.
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    if (length > 0 && length <= INT32_MAX && std::fseek(file, 0, SEEK_SET) == 0) {
        buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(length)));
        if (buffer && std::fread(buffer, 1, size_t(length), file) != size_t(length)) {
            MMemFree(nullptr, buffer);
            buffer = nullptr;
        }
    }
    std::fclose(file);
    if (buffer) *size = int32_t(length);
    return buffer;
}

// The JPEG bytes are only borrowed for the decode. The bitmap is overwritten, and on success its
// planes live on in the table slot, so the caller must not free them.
MStatus addPicFromBuffer(uint8_t* jpeg, int32_t length, MdBitmap* bitmap, int32_t width,
                         int32_t height) {
    if (TableFull()) return MERR_BAD_STATE;
    SemiPlanarLayout layout;
    if (!jpeg || !bitmap || !LayoutJpegFrame(width, height, &layout)) return MERR_INVALID_PARAM;

    StreamCloser stream{MStreamOpenFromMemoryBlock(jpeg, length)};
    if (!stream.stream) return MERR_NO_MEMORY;
    MStreamSeek(stream.stream, MSTREAM_SEEK_START, 0);

    // A buffer that cannot be had leaves plane 0 NULL: the load then
    // allocates the planes itself.
    *bitmap = MdBitmap{};
    bitmap->colorId = MD_COLOR_NV21;
    bitmap->width = width;
    bitmap->height = height;
    bitmap->pitch[0] = bitmap->pitch[1] = bitmap->pitch[2] = width;
    bitmap->plane[0] = static_cast<uint8_t*>(MMemAlloc(nullptr, layout.bytes));
    if (bitmap->plane[0]) {
        // NV21 stores V before U, so the V plane is the start of the chroma and U lies one byte
        // further: for 4 x 2, V is at offset 8 and U at 9.
        bitmap->plane[2] = bitmap->plane[0] + int64_t(height) * width;
        bitmap->plane[1] = bitmap->plane[2] + 1;
    }

    MStatus status = EnsureComponentManager();
    if (status == MOK) {
        LUPEX_LOG("Lupex, MdBitmapLoad (jpeg decode) start");
        status = MdBitmapLoad(ghOMCM, stream.stream, MD_FILE_FORMAT_JPEG, bitmap);
        LUPEX_LOG("Lupex, MdBitmapLoad (jpeg decode) end");
        if (status != MOK) {
            LUPEX_LOG("error : MdBitmapLoad fail %d", status);
        } else {
            // The slot takes over the bitmap's plane pointers, which is why the bitmap is freed
            // only on failure.
            status = BuildOSVLOFFSCREEN(bitmap, &gOffscreens[gJpegCount]);
            if (status != MOK) LUPEX_LOG("error : BuildOSVLOFFSCREEN fail %d", status);
        }
    }
    if (status != MOK) {
        // A failing load that allocated the planes has freed them already.
        MdBitmapFree(bitmap);
        return status;
    }
    ++gJpegCount;
    return MOK;
}

MStatus addPicFromRawBuffer(uint8_t* buffer, int32_t width, int32_t height, int32_t align,
                            int32_t format) {
    // No length is known here, so the caller must make sure the buffer holds the whole aligned
    // frame.
    return AddRawFrame(buffer, -1, width, height, align, format);
}

MStatus addPicFromFile(const char* path, int32_t width, int32_t height) {
    if (TableFull()) return MERR_BAD_STATE;
    MdBitmap bitmap{};
    int32_t size = 0;
    uint8_t* buffer = ReadBufferFromFile(path, &size);
    if (!buffer) return MERR_INVALID_PARAM;
    MStatus status = addPicFromBuffer(buffer, size, &bitmap, width, height);
    // The decoded frame has planes of its own, so the file's bytes can go whatever the outcome.
    MMemFree(nullptr, buffer);
    return status;
}

MStatus addPicFromRawFile(const char* path, int32_t width, int32_t height, int32_t align,
                          int32_t format) {
    if (TableFull()) return MERR_BAD_STATE;
    int32_t size = 0;
    uint8_t* buffer = ReadBufferFromFile(path, &size);
    if (!buffer) return MERR_INVALID_PARAM;
    MStatus status = AddRawFrame(buffer, size, width, height, align, format);
    // An accepted raw frame lies in this very buffer, so it is freed only when the frame was
    // refused.
    if (status != MOK) MMemFree(nullptr, buffer);
    return status;
}

// Copies sizes and pointers, not pixels, so the planes must outlive the descriptor. Layouts whose
// planes need reordering or clearing return from their case; the others break out and take the
// three planes as they are.
MStatus BuildOSVLOFFSCREEN(const MdBitmap* bitmap, OSVLOFFSCREEN* out) {
    if (!bitmap || !out) return MERR_INVALID_PARAM;
    out->width = bitmap->width;
    out->height = bitmap->height;
    for (int k = 0; k < 3; ++k) out->pitch[k] = bitmap->pitch[k];
    uint8_t* const* planes = bitmap->plane;
    switch (bitmap->colorId) {
        case MD_COLOR_I420:
            out->format = OSVL_PAF_I420;
            break;
        case MD_COLOR_RGB565:
            out->format = kPafRgb565;
            break;
        case MD_COLOR_RGB24:
            out->format = kPafBgr24;
            break;
        case MD_COLOR_BGR24:
            out->format = kPafRgb24;
            break;
        case MD_COLOR_YUYV:
            out->format = OSVL_PAF_YUYV;
            out->plane[0] = planes[0];
            out->plane[1] = out->plane[2] = nullptr;
            return MOK;
        case MD_COLOR_NV21_VIDEO:
        case MD_COLOR_NV21:
            out->format = OSVL_PAF_NV21;
            out->plane[0] = planes[0];
            out->plane[1] = planes[2];  // the VU plane starts with V
            out->plane[2] = nullptr;
            return MOK;
        case MD_COLOR_NV12_VIDEO:
        case MD_COLOR_NV12:
            out->format = OSVL_PAF_NV12;
            out->plane[0] = planes[0];
            out->plane[1] = planes[1];
            out->plane[2] = nullptr;
            return MOK;
        default:
            // The size and pitches have been written by now, but the format and planes have not.
            return MERR_UNSUPPORTED;
    }
    for (int k = 0; k < 3; ++k) out->plane[k] = planes[k];
    return MOK;
}

MStatus BuildOSVLOFFSCREENDirectly(uint8_t* buffer, int32_t width, int32_t height, int32_t align,
                                   int32_t format, OSVLOFFSCREEN* out) {
    // Only describes the buffer: the table and its count stay unchanged, though mImageFormat
    // follows an accepted format.
    return DescribeRawFrame(buffer, -1, width, height, align, format, out);
}
