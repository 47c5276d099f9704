// MCodec_DecodeData: one rectangle of the image, scaled by a zoom of at most
// 1, into a packed buffer of the caller's format.
#include <cmath>
#include <cstring>

#include "imaging/bitmap/bitmap_geometry.h"
#include "imaging/codec/codec_object.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

// Rounds up for a of 0 or more and b above 0: CeilDiv(17, 8) is 24 / 8 = 3, while CeilDiv(16, 8)
// is 23 / 8 = 2.
int64_t CeilDiv(int64_t a, int64_t b) {
    return (a + b - 1) / b;
}

int64_t RowBytes(int64_t bits, int64_t width) {
    return PackedRowBytes(bits, width);
}

// Releases the per-call converter and resets the decoder's window on every
// path.
struct CallConverter {
    MCodec* codec;
    // Null until MCC_Init runs late in DecodeJpegRect, so an earlier return hands null to
    // MCC_Release.
    MCC* mcc = nullptr;
    ~CallConverter() {
        MCC_Release(mcc);
        ResetComponentWindow(codec);
    }
};

// JPEG: the decoder scales by the largest of 1/8, 1/4, 1/2 and 1 that stays
// at or above the zoom; a converter made for the call scales the rest.
MStatus DecodeJpegRect(MCodec* c, double zoom, const MIntRect& u, const MIntRect& z,
                       uint8_t* destination, int32_t pitch) {
    // Equality is enough, as these powers of two are exact in a double: zoom 0.25 stops at d = 4.
    // Zoom 0.3 passes over 1/8 and 1/4 and stops at d = 2, which leaves a factor of 0.6 to the
    // converter.
    int32_t d = 8;
    while (d > 1 && 1.0 / d < zoom) d >>= 1;
    // Built before the first property changes, so each return below resets the window.
    CallConverter call{c};
    // Scale 1 first, so the crop reads back in image pixels.
    ResetComponentWindow(c);
    MIntRect crop = u;
    MStatus status = ComponentSetProp(c, MCODEC_PROP_CROP, &crop, int32_t(sizeof crop));
    // The component may answer with another rectangle than the one asked for. The answer is set
    // again and the scaled size is worked out from it, so crop may differ from u from here on.
    if (status == MOK) status = ComponentGetProp(c, MCODEC_PROP_CROP, &crop, int32_t(sizeof crop));
    if (status == MOK) status = ComponentSetProp(c, MCODEC_PROP_CROP, &crop, int32_t(sizeof crop));
    // Left and top round down, right and bottom round up, which keeps partly covered pixels: with
    // d = 4 a crop from 8 to 50 becomes 13 - 2 = 11 wide.
    MdSize scaled = {int32_t(CeilDiv(crop.right, d) - crop.left / d),
                     int32_t(CeilDiv(crop.bottom, d) - crop.top / d)};
    if (status == MOK)
        status = ComponentSetProp(c, MCODEC_PROP_OUTPUT_SIZE, &scaled, int32_t(sizeof scaled));
    if (status != MOK) return status;
    // Has to follow the crop and the output size: for planar crops the plane sizes and pitches are
    // read from the component as it is set now.
    status = SetupLineBuffers(c, 1);
    if (status != MOK) return status;
    MIntRect got = {};
    // Read again after the output size is set, so got is in decoded pixels like part below, while
    // crop was in image pixels.
    status = ComponentGetProp(c, MCODEC_PROP_CROP, &got, int32_t(sizeof got));
    if (status != MOK) return status;

    // The rectangle's part of the decoded crop.
    MIntRect part = {int32_t(u.left / d), int32_t(u.top / d), int32_t(CeilDiv(u.right, d)),
                     int32_t(CeilDiv(u.bottom, d))};
    // Clamping to got keeps dx and dy at 0 or more and the area read inside the decoded planes.
    if (part.left < got.left) part.left = got.left;
    if (part.top < got.top) part.top = got.top;
    if (part.right > got.right) part.right = got.right;
    if (part.bottom > got.bottom) part.bottom = got.bottom;
    if (part.right <= part.left || part.bottom <= part.top) return MERR_UNSUPPORTED;

    int32_t first = 0, count = got.bottom - got.top;
    status = MCodecDecoderOps(c->component)
                 ->Scanlines(c->component, c->linePlanes, c->linePitches, &first, &count);
    if (status != MOK) return status;
    if (c->chromaTable[0] || c->chromaTable[1])
        ApplyChromaTables(c, c->linePlanes, c->linePitches, c->lineWidth, count);
    // The line buffers fit this call's crop and scale, which are reset on return, so the next
    // ConvertLines must set them up afresh.
    c->buffersReady = 0;

    const MIntRect dstSize = {0, 0, z.right - z.left, z.bottom - z.top};
    const MIntRect srcSize = {0, 0, part.right - part.left, part.bottom - part.top};
    MCC_OPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.alpha = c->alphaSet ? uint32_t(c->alpha) : 255u;
    const bool patch = ComponentFormatLacksRange(c);
    call.mcc = MCC_Init(c->manager, &options, &dstSize, &c->callerFormat, &srcSize,
                        &c->componentFormat, patch ? 1 : 0, patch ? c->yuvVariant : 0, 1);
    if (!call.mcc) return MERR_UNSUPPORTED;

    const FormatLayout& l = c->componentLayout;
    const int64_t dx = part.left - got.left, dy = part.top - got.top;
    const int64_t bpp = l.planes == 3 ? 1 : (l.bits / 8 ? l.bits / 8 : 1);
    uint8_t* source[3] = {c->linePlanes[0] + dy * c->linePitches[0] + dx * bpp, nullptr, nullptr};
    // Chroma planes are addressed in their own samples: dx = 6 with hSub = 2 moves 3 bytes into
    // the row.
    for (int i = 1; i < 3 && l.planes == 3; ++i)
        if (c->linePlanes[i])
            source[i] = c->linePlanes[i] + (dy / l.vSub) * c->linePitches[i] + dx / l.hSub;
    // MCodec_DecodeData lets only single-plane caller formats through, so entries 1 and 2 just
    // repeat the buffer.
    uint8_t* out[3] = {destination, destination, destination};
    const int32_t outPitches[3] = {pitch, pitch, pitch};
    MIntRect rect = dstSize;
    // A line converter does not scale: it converts what both sides hold.
    MIntRect none = {0, 0, 0, 0}, probe = {0, 0, 0, 0};
    if (MCC_Align(call.mcc, &none, &probe) == MERR_UNSUPPORTED) {
        if (rect.right > srcSize.right) rect.right = srcSize.right;
        if (rect.bottom > srcSize.bottom) rect.bottom = srcSize.bottom;
    }
    return MCC_Process(call.mcc, out, &rect, outPitches, nullptr, source, c->linePitches);
}

// Other decoders: the whole zoomed image into a temporary buffer, then the
// rectangle's rows, clipped to the image and to the caller's pitch.
MStatus DecodeOtherRect(MCodec* c, double zoom, const MIntRect& z, uint8_t* destination,
                        int32_t pitch) {
    int32_t option = 1;
    ComponentSetProp(c, MCODEC_PROP_BMP_DECODE_OPTION, &option, int32_t(sizeof option));
    int32_t zw = c->imageSize.width, zh = c->imageSize.height;
    MdUtilsCalcZoomSize(&zw, &zh, zoom);
    MdSize size = {zw, zh};
    InitColorConverter(c, MCODEC_PROP_OUTPUT_SIZE, &size, int32_t(sizeof size));
    // Set by hand, because SetupLineBuffers asks the component for a line size only when both are
    // 0. Clearing buffersReady makes ConvertLines build its row for the new width.
    c->lineWidth = zw;
    c->lineHeight = zh;
    c->buffersReady = 0;
    int32_t passes = 1;
    if (ComponentGetProp(c, MCODEC_PROP_PASS_COUNT, &passes, int32_t(sizeof passes)) == MOK) {
        uint8_t index = 255;
        InitColorConverter(c, MCODEC_PROP_TRANSPARENT_INDEX, &index, 1);
    } else {
        passes = 1;
    }
    const int64_t bits = MdUtilsGetColorDepth(c->callerFormat);
    const int64_t row = RowBytes(bits, zw);
    if (bits <= 0 || row <= 0) return MERR_UNSUPPORTED;
    int32_t bytes;
    if (!lupex::platform::CheckedMulSize(row, zh, &bytes)) return MERR_NO_MEMORY;
    auto* temp = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes));
    if (!temp) return MERR_NO_MEMORY;
    // Pixels that the decoder leaves unwritten come out as zero instead of old heap contents.
    std::memset(temp, 0, size_t(row * zh));
    MStatus status = MOK;
    // Each pass asks for the full height into the same buffer, so a later pass refines or replaces
    // the earlier one. A failing pass ends the loop and leaves the destination untouched.
    for (int32_t pass = 0; pass < passes && status == MOK; ++pass) {
        uint8_t* planes[3] = {temp, nullptr, nullptr};
        int32_t pitches[3] = {int32_t(row), 0, 0};
        int32_t first = 0, count = zh;
        status = ConvertLines(c, planes, pitches, &first, &count);
    }
    if (status == MOK) {
        const int64_t left = int64_t(z.left) * bits / 8;
        int64_t bytes = (int64_t(z.right) - z.left) * bits / 8;
        // A pitch shorter than the rectangle cuts the row: 100 pixels of 24 bits are 300 bytes,
        // but a pitch of 256 copies 256, so no row runs into the next.
        if (bytes > pitch) bytes = pitch;
        // Can drop to 0 or below when the rectangle starts at or past the zoomed image's right
        // edge; the loop condition then copies nothing.
        if (bytes > row - left) bytes = row - left;
        const int32_t bottom = z.bottom < zh ? z.bottom : zh;
        for (int32_t y = z.top; y < bottom && bytes > 0; ++y)
            std::memcpy(destination + int64_t(y - z.top) * pitch, temp + int64_t(y) * row + left,
                        size_t(bytes));
    }
    MMemFree(nullptr, temp);
    return status;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MCodec_DecodeData(MCodec* codec, double zoom, const MIntRect* rect, uint8_t* destination,
                          int32_t destinationPitch) {
    if (!codec) return MERR_INVALID_PARAM;
    // Written as a negated range so that a NaN zoom, which fails both comparisons, is refused too.
    if (!codec->decoding || !codec->component || !(zoom > 0.0 && zoom <= 1.0))
        return MERR_BAD_STATE;
    if (!destination || destinationPitch <= 0) return MERR_INVALID_PARAM;
    // A packed buffer holds single-plane formats only.
    if (MUtilsGetColorSpacePanes(codec->callerFormat) != 1) return MERR_UNSUPPORTED;
    const int32_t W = codec->imageSize.width, H = codec->imageSize.height;
    MIntRect u = rect ? *rect : MIntRect{0, 0, W, H};
    // The top left corner must lie inside the image, while right and bottom are clipped: with W =
    // 100, 90 to 120 becomes 90 to 100, but a left of 100 is refused.
    if (u.left < 0 || u.top < 0 || u.left >= W || u.top >= H) return MERR_INVALID_PARAM;
    if (u.right > W) u.right = W;
    if (u.bottom > H) u.bottom = H;
    if (u.right <= u.left || u.bottom <= u.top) return MERR_INVALID_PARAM;
    MIntRect z = u;
    MdUtilsCalcZoomRegion(&z, zoom);
    // A small rectangle may zoom to nothing; it still yields one pixel, which can lie beyond the
    // zoomed image and is why DecodeOtherRect clips again.
    if (z.right <= z.left) z.right = z.left + 1;
    if (z.bottom <= z.top) z.bottom = z.top + 1;
    if (codec->componentId == MD_COMPONENT_ID_JPEG_DECODER)
        return DecodeJpegRect(codec, zoom, u, z, destination, destinationPitch);
    return DecodeOtherRect(codec, zoom, z, destination, destinationPitch);
}
