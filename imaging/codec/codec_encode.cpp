// The encoding codec object: the encoder for a file format, the pixel format
// it takes, and the caller's rows converted to it in bands of at most 32 rows
// through a cached post-processor.
#include <cstring>
#include "imaging/bitmap/bitmap_geometry.h"

#include "imaging/codec/codec_object.h"
#include "platform/internal.h"

namespace lupex::imaging {
namespace {

// Both conversion paths size their buffers by this, so a band handed to the encoder never holds
// more rows.
constexpr int32_t kEncodeBandRows = 32;

// Works because 16 is a power of two: 303 becomes 318 with its low four bits cleared, 304, and 304
// stays 304.
int64_t RoundUp16(int64_t v) {
    return (v + 15) & ~int64_t(15);
}

// One-bit rows from 24-bit rows: a pixel is set when its weighted sum
// 77 b0 + 151 b1 + 29 b2 (weights out of 256) reaches half scale.
MStatus EncodeOneBit(MCodec* c, uint8_t* const* planes, const int32_t* pitches, int32_t rows) {
    const int64_t width = c->lineWidth;
    const int64_t outPitch = PackedRowBytes(1, width);
    int32_t bytes;
    if (!lupex::platform::CheckedMulSize(outPitch, kEncodeBandRows, &bytes)) return MERR_NO_MEMORY;
    auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, bytes));
    if (!buffer) return MERR_NO_MEMORY;
    std::memset(buffer, 0, size_t(outPitch * kEncodeBandRows));
    MStatus status = MOK;
    for (int32_t y = 0; y < rows && status == MOK;) {
        const int32_t n = rows - y < kEncodeBandRows ? rows - y : kEncodeBandRows;
        for (int32_t r = 0; r < n; ++r) {
            const uint8_t* in = planes[0] + int64_t(y + r) * pitches[0];
            uint8_t* out = buffer + int64_t(r) * outPitch;
            uint32_t byte = 0;
            int64_t x = 0;
            for (; x < width; ++x) {
                // The weights add up to 257, so white gives 255 * 257 = 65535 and the sum fits in
                // 16 bits. Bit 15 alone then tells whether it reaches 32768: a grey of 127 gives
                // 32639 and stays clear, 128 gives 32896 and is set.
                const uint32_t weight =
                    in[3 * x] * 77u + in[3 * x + 1] * 151u + in[3 * x + 2] * 29u;
                // The leftmost pixel of each group of eight ends up in the highest bit.
                byte = (byte << 1) | ((weight >> 15) & 1u);
                if ((x & 7) == 7) {
                    out[x >> 3] = uint8_t(byte);
                    byte = 0;
                }
            }
            // Flushes a last, partly filled byte, padded with zero bits on the right: at width 10
            // two pixels remain and are shifted up by 6.
            if (x & 7) out[x >> 3] = uint8_t(byte << (8 - (x & 7)));
        }
        uint8_t* band[3] = {buffer, nullptr, nullptr};
        int32_t bandPitches[3] = {int32_t(outPitch), 0, 0};
        int32_t taken = n;
        status = MCodec_EncodeLinesDirect(c, band, bandPitches, &taken);
        // A count of 0 would repeat the same band for ever, and one above n would skip rows that
        // were never converted.
        if (status == MOK && (taken <= 0 || taken > n)) status = MERR_FAILED;
        // The encoder may take part of a band. If it takes 16 of 32 rows, the next band starts at
        // row 16 and the other 16 are converted again.
        y += taken;
    }
    MMemFree(nullptr, buffer);
    return status;
}

// Any other pair: the post-processor converts each band of the whole caller
// image into a buffer of 32 rows in the component's format.
MStatus EncodeConverted(MCodec* c, uint8_t** planes, int32_t* pitches, int32_t rows) {
    const int32_t width = c->lineWidth;
    // The rows of this call are treated as an image of their own, so y below counts from the first
    // row passed in, not from the top of the file's picture.
    c->region = {0, 0, width, rows};
    c->outputWidth = c->imageWidth = width;
    c->outputHeight = c->imageHeight = rows;

    MPP_IMAGE_DESC dstDesc, srcDesc;
    MPP_PARAM param;
    std::memset(&dstDesc, 0, sizeof dstDesc);
    std::memset(&srcDesc, 0, sizeof srcDesc);
    std::memset(&param, 0, sizeof param);
    // Both descriptions get the same width and height, so the post-processor changes the pixel
    // format without scaling.
    dstDesc.colorId = c->dstColorId;
    dstDesc.width = width;
    dstDesc.height = rows;
    srcDesc.colorId = c->srcColorId;
    srcDesc.width = width;
    srcDesc.height = rows;
    MdPPWrapper* wrapper = nullptr;
    MPP_HANDLE mpp = nullptr;
    MStatus status = MdPPWrapperCreateEx(c->manager, &wrapper, &dstDesc, &srcDesc, &param, &mpp);
    if (status != MOK) return status;

    const FormatLayout& d = c->dst;
    // For 101 pixels of 24 bits this is 303 bytes, rounded up to 304. As a multiple of 16 it also
    // divides evenly by an hSub of 1, 2 or 4.
    const int64_t pitch0 = RoundUp16((int64_t(width) * d.bits + 7) >> 3);
    const int64_t chromaPitch = d.planes == 3 ? pitch0 / d.hSub : 0;
    // One chroma row more than 32 luma rows hold, for a band that starts
    // inside a chroma sample.
    const int64_t chromaRows = kEncodeBandRows / d.vSub + 1;
    // With pitch0 = 304 and both subsamplings 2, luma takes 32 * 304 = 9728 bytes and two chroma
    // planes of 17 rows take 17 * 2 * 152 = 5168, 14896 together. The 17th row is used when a band
    // starts on an odd row: rows 17 to 48 touch chroma rows 8 to 24.
    const int64_t size = kEncodeBandRows * pitch0 + chromaRows * 2 * chromaPitch;
    uint8_t* buffer = nullptr;
    // From here errors go into status instead of returning at once, because the wrapper has to be
    // destroyed at the end whatever happens.
    if (!lupex::platform::FitsInt32Size(size)) status = MERR_NO_MEMORY;
    if (status == MOK) buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, int32_t(size)));
    if (status == MOK && !buffer) status = MERR_NO_MEMORY;
    if (status == MOK) {
        std::memset(buffer, 0, size_t(size));
        uint8_t* band[3] = {buffer, nullptr, nullptr};
        int32_t bandPitches[3] = {int32_t(pitch0), int32_t(chromaPitch), int32_t(chromaPitch)};
        if (d.planes == 3) {
            band[1] = buffer + kEncodeBandRows * pitch0;
            band[2] = band[1] + chromaRows * chromaPitch;
        }
        for (int32_t y = 0; y < rows && status == MOK;) {
            const int32_t n = rows - y < kEncodeBandRows ? rows - y : kEncodeBandRows;
            // The rectangle is in coordinates of the whole caller image, so planes is passed
            // unmoved for each band, unlike in EncodeOneBit, which steps its row pointer itself.
            const MIntRect rect = {0, y, width, y + n};
            // The band lands at the buffer's start: its first row is the
            // point the buffer's planes address.
            const MIntPoint at = {0, y};
            status = MPProcessEx(mpp, band, &at, &rect, bandPitches, planes, pitches);
            if (status != MOK) break;
            int32_t taken = n;
            status = MCodec_EncodeLinesDirect(c, band, bandPitches, &taken);
            // The same guard as in EncodeOneBit: the loop must move forward, and never past the
            // rows converted.
            if (status == MOK && (taken <= 0 || taken > n)) status = MERR_FAILED;
            y += taken;
        }
    }
    MMemFree(nullptr, buffer);
    MdPPWrapperDestroy(wrapper);
    return status;
}

}  // namespace
}  // namespace lupex::imaging

using namespace lupex::imaging;

MStatus MCodec_EncodeCreate(OMCM_CMgr* manager, MCodecEncodeParams* params, uint32_t fileFormat,
                            uint32_t componentId, MCodec** out) {
    if (!manager || !params || !out) return MERR_INVALID_PARAM;
    if (params->width == 0 || params->height == 0) return MERR_INVALID_PARAM;
    // A componentId of 0 asks for a lookup by file format; any other value is used as it is.
    uint32_t candidate = componentId;
    if (candidate == 0) {
        const uint32_t type = MdUtilsFileFormatToCodecType(fileFormat);
        if (type == MD_CODEC_TYPE_NONE) return MERR_UNSUPPORTED;
        // Zeroed so that a lookup that succeeds without a match leaves ids[0] at 0, which is
        // tested below. Further matches are ignored.
        uint32_t ids[10] = {};
        MStatus status =
            MdUtilsFindCodecComponents(manager, MD_COMPONENT_ROLE_ENCODER | type, ids, 10);
        if (status != MOK) return status;
        candidate = ids[0];
        if (candidate == 0) return MERR_UNSUPPORTED;
    }
    MCodec* codec = NewCodecRecord(manager, 0);
    if (!codec) return MERR_NO_MEMORY;
    codec->fileFormat = fileFormat;
    void* made = nullptr;
    MStatus status = OMCM_CreateComponent(manager, candidate, &made);
    if (status != MOK) {
        ReleaseCodec(codec);
        return status;
    }
    codec->component = static_cast<MCodecComponent*>(made);
    // A manager that reports success without an object is treated as a failure, since the next
    // line already calls through the pointer.
    if (!codec->component) {
        ReleaseCodec(codec);
        return MERR_INVALID_PARAM;
    }
    codec->component->ops->GetId(codec->component, &codec->componentId);

    // The component may rewrite the format to one it takes; before Open its
    // refusal of the call itself does not matter.
    const uint32_t callerId = params->format;
    codec->callerFormat = codec->componentFormat = callerId;
    ComponentSetProp(codec, MCODEC_PROP_ENCODER_FORMAT, &codec->componentFormat,
                     int32_t(sizeof codec->componentFormat));
    NoteComponentFormat(codec);
    // Open must see the format the encoder settled on. The caller's structure changes with it, so
    // the caller can read there which format the encoder takes.
    params->format = codec->componentFormat;
    // MCodec_EncodeScanlines converts rows of lineWidth pixels, and MCodec_EncodeData sends
    // lineHeight rows.
    codec->lineWidth = params->width;
    codec->lineHeight = params->height;
    status = codec->component->ops->Open(codec->component, params);
    if (status != MOK) {
        ReleaseCodec(codec);
        return status;
    }
    *out = codec;
    uint32_t own = codec->componentFormat;
    // dst describes what the encoder takes and src what the caller passes; MCodec_EncodeScanlines
    // picks its path by comparing them.
    codec->dstColorId = codec->componentColorId;
    codec->dst = codec->componentLayout;
    codec->srcColorId = DecomposeOldColorId(callerId, &codec->src);
    status = InitColorConverter(codec, MCODEC_PROP_ENCODER_FORMAT, &own, int32_t(sizeof own));
    // After this callerFormat names the encoder's format. The format of the caller's rows survives
    // in srcColorId and src alone.
    codec->callerFormat = codec->componentFormat;
    return status;
}

// Passes rows on without conversion, so they must already be in the encoder's format. rowCount
// goes in as the rows offered, and the band loops read it back as the rows taken.
MStatus MCodec_EncodeLinesDirect(MCodec* codec, uint8_t** planes, int32_t* pitches,
                                 int32_t* rowCount) {
    if (!codec || !codec->component) return MERR_INVALID_PARAM;
    if (!planes || !pitches || !rowCount) return MERR_INVALID_PARAM;
    return MCodecEncoderOps(codec->component)
        ->Scanlines(codec->component, planes, pitches, rowCount);
}

MStatus MCodec_EncodeScanlines(MCodec* codec, uint8_t** planes, int32_t* pitches,
                               int32_t* rowCount) {
    if (!codec || !planes || !pitches || !rowCount) return MERR_INVALID_PARAM;
    if (codec->decoding) return MERR_BAD_STATE;
    if (!codec->component) return MERR_INVALID_PARAM;
    if (!planes[0]) return MERR_INVALID_PARAM;
    const int32_t rows = *rowCount;
    if (rows <= 0 || codec->lineWidth <= 0) return MERR_INVALID_PARAM;
    // Equal formats need no conversion. For an 8-bit indexed target the rows also go through
    // unchanged, so no colours are mapped to a palette here.
    if (codec->srcColorId == codec->dstColorId ||
        codec->dstColorId == MdUtilsOldColorID2New(MD_OLD_COLOR_INDEX8)) {
        int32_t n = rows;
        return MCodec_EncodeLinesDirect(codec, planes, pitches, &n);
    }
    // Only 24-bit sources use the threshold path; a 32-bit source for a one-bit encoder goes
    // through the post-processor.
    if (codec->dst.bits == 1 && codec->src.bits == 24)
        return EncodeOneBit(codec, planes, pitches, rows);
    return EncodeConverted(codec, planes, pitches, rows);
}

// Sends the whole image as one plane in a single call. It does not convert, so data must be in the
// format that MCodec_EncodeCreate left in params->format.
MStatus MCodec_EncodeData(MCodec* codec, uint8_t* data, int32_t pitch) {
    if (!codec || !data) return MERR_INVALID_PARAM;
    uint8_t* planes[3] = {data, nullptr, nullptr};
    int32_t pitches[3] = {pitch, 0, 0};
    int32_t rows = codec->lineHeight;
    return MCodec_EncodeLinesDirect(codec, planes, pitches, &rows);
}
