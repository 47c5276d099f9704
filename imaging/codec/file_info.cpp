// Image file information: the header test plus GIF image counting and a
// decoder fall-back for streams the header test cannot measure.
#include "imaging/codec.h"
#include "imaging/detect/header_detect.h"
#include "imaging/detect/header_stream.h"

namespace lupex::imaging {
namespace {

// Status of the walk when a block ends early (reads) or the image data cannot
// be passed over (seeks).
constexpr MStatus kGifTruncated = MERR_SHORT_READ;
constexpr MStatus kGifNotGif = MERR_BAD_STATE;

// Passes over data sub-blocks up to the zero-length terminator.
MStatus SkipSubBlocks(MStream* s, MStatus seekFailure) {
    // Each sub-block is a length byte followed by that many bytes, so 02 AA BB 00 takes one skip
    // of 2 and then ends at the zero. A missing length byte is reported as truncation, while a
    // failed skip returns the status the caller chose.
    for (;;) {
        uint8_t size;
        if (!ReadU8(s, &size)) return kGifTruncated;
        if (size == 0) return MOK;
        if (!SkipBytes(s, size)) return seekFailure;
    }
}

// Bytes of a colour table announced by a flags byte: 3 * 2^(n + 1) entries.
int64_t ColourTableBytes(uint8_t flags) {
    // With the top bit set, the low three bits give n: 0x80 means 3 << 1 = 6 bytes (2 entries),
    // 0xF7 means 3 << 8 = 768 bytes (256 entries).
    return (flags & 0x80) ? int64_t(3) << ((flags & 7) + 1) : 0;
}

// Walks the block structure without decompressing pixels. *kind is written only together with MOK,
// and the guard puts the stream position back on every return.
MStatus CountGifImages(MStream* s, int32_t* kind) {
    StreamPositionGuard restore(s);
    if (!SeekTo(s, 0)) return kGifTruncated;
    uint8_t signature[6];
    if (!ReadExact(s, signature, 6)) return kGifTruncated;
    if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F') return kGifNotGif;
    uint16_t width, height;
    if (!ReadU16(s, ByteOrder::Little, &width) || !ReadU16(s, ByteOrder::Little, &height))
        return MERR_INVALID_PARAM;
    uint8_t screen[3];
    if (!ReadExact(s, screen, 3)) return kGifTruncated;
    // Only the flags in screen[0] matter here. The other two bytes are read so that the skip
    // starts exactly at the colour table.
    if (!SkipBytes(s, ColourTableBytes(screen[0]))) return kGifTruncated;

    int images = 0;
    for (;;) {
        uint8_t introducer;
        // Running out of data between blocks is a normal end, so a file without a trailer still
        // counts as single. Running out inside a block is an error.
        if (!ReadU8(s, &introducer)) break;
        // All extensions are passed over alike, since a label followed by sub-blocks is enough to
        // find the next block.
        if (introducer == '!') {
            uint8_t label;
            if (!ReadU8(s, &label)) return kGifTruncated;
            MStatus status = SkipSubBlocks(s, kGifTruncated);
            if (status != MOK) return status;
        } else if (introducer == ',') {
            uint8_t flags, codeSize;
            // The 8 bytes are the image's left, top, width and height, 16 bits each.
            if (!SkipBytes(s, 8) || !ReadU8(s, &flags)) return kGifTruncated;
            // The code size byte precedes the sub-blocks and must be consumed first, or it would
            // be taken for a length.
            if (!SkipBytes(s, ColourTableBytes(flags)) || !ReadU8(s, &codeSize))
                return kGifTruncated;
            MStatus status = SkipSubBlocks(s, kGifNotGif);
            if (status != MOK) return status;
            // An image counts once its data has been passed over, and the second one settles the
            // answer, so long animations are not walked to their end.
            if (++images == 2) {
                *kind = MD_IMAGE_KIND_GIF_ANIMATED;
                return MOK;
            }
        } else {
            // The trailer, or anything else, ends the walk.
            break;
        }
    }
    *kind = MD_IMAGE_KIND_GIF_SINGLE;
    return MOK;
}

MStatus DecoderFallback(OMCM_CMgr* manager, MStream* stream, const char* fileName, uint32_t* format,
                        MdSize* size, int32_t* kind, int32_t* bits) {
    if (kind) *kind = MD_IMAGE_KIND_UNKNOWN;
    StreamPositionGuard restore(stream);
    SeekTo(stream, 0);
    MCodec* codec = nullptr;
    MStatus status =
        *format == MD_FILE_FORMAT_SVG
            ? MCodec_CreateDecoderEx(manager, stream, MD_FILE_FORMAT_SVG, 0, nullptr, 0, &codec)
            : MCodec_CreateDecoderExWithFileName(manager, stream, fileName, 0, 0, nullptr, 0,
                                                 &codec);
    if (status != MOK) return status;
    if (*format != MD_FILE_FORMAT_SVG) *format = MD_FILE_FORMAT_DECODER;
    // The result is not checked: a codec that cannot tell its size does not fail the call.
    if (size) MCodec_GetProp(codec, MCODEC_PROP_IMAGE_SIZE, size, int32_t(sizeof *size));
    if (kind) *kind = MD_IMAGE_KIND_OTHER;
    if (bits) {
        uint32_t source = 0, depth = 0;
        if (MCodec_GetProp(codec, MCODEC_PROP_COMPONENT_FORMAT, &source, int32_t(sizeof source)) ==
            MOK) {
            MdUtilsFormatOldColorID(source, nullptr, nullptr, &depth, nullptr);
            *bits = int32_t(depth);
        }
    }
    MCodec_Destroy(codec);
    return MOK;
}

MStatus MImgGetFileInfoInternal(OMCM_CMgr* manager, MStream* stream, const char* fileName,
                                uint32_t* formatOut, MdSize* size, int32_t* kind, int32_t* bits) {
    if (!stream) return MERR_INVALID_PARAM;
    uint32_t format = 0;
    MStatus status = GetImageInfo(stream, false, &format, size, kind, bits);
    // A name with another extension overrules a WBMP match. Format 0 with a failing status is also
    // what lets the decoder fall-back below run.
    if (format == MD_FILE_FORMAT_WBMP && fileName && NameHasOtherExtensionThanWbmp(fileName)) {
        format = 0;
        status = MERR_UNSUPPORTED;
    }
    if (format == MD_FILE_FORMAT_GIF && status == MOK && kind)
        status = CountGifImages(stream, kind);
    else if (manager &&
             ((format == MD_FILE_FORMAT_SVG && status == MOK) || (format == 0 && status != MOK)))
        status = DecoderFallback(manager, stream, fileName, &format, size, kind, bits);
    // Written on failure too, so a caller can receive a format along with an error, for example
    // when the GIF walk fails.
    if (formatOut) *formatOut = format;
    return status;
}

}  // namespace
}  // namespace lupex::imaging

MStatus MImgGetFileInfo(OMCM_CMgr* manager, MStream* stream, uint32_t* format, MdSize* size,
                        int32_t* kind, int32_t* bits) {
    return lupex::imaging::MImgGetFileInfoInternal(manager, stream, nullptr, format, size, kind,
                                                   bits);
}

MStatus MImgGetFileInfoWithFileName(OMCM_CMgr* manager, MStream* stream, const char* fileName,
                                    uint32_t* format, MdSize* size, int32_t* kind, int32_t* bits) {
    return lupex::imaging::MImgGetFileInfoInternal(manager, stream, fileName, format, size, kind,
                                                   bits);
}
