// Format detection by the first bytes of a stream, and the header functions.
#include "imaging/detect/header_detect.h"

#include "imaging/detect/header_parsers.h"
#include "imaging/detect/header_stream.h"

namespace lupex::imaging {
namespace {

// Classifies a stream by its first bytes and, when the caller wants measurements, passes it to the
// parser for that format. The public functions go through GetImageInfo, which puts the stream
// position back, and DetectAndParse, which does the work. Classification may itself read on
// through the stream to tell SVG from other XML, so the stream is repositioned before parsing.
constexpr int kHeadBytes = 10;
// Chunks of the SVG search; the last three bytes of a chunk are carried into
// the next so a "<svg" across chunks is still found.
constexpr int32_t kSvgChunk = 4096;
constexpr int kSvgCarry = 3;

// Has no length check: h must have at least as many readable bytes as magic has characters.
bool Starts(const uint8_t* h, const char* magic) {
    for (int i = 0; magic[i]; ++i)
        if (h[i] != uint8_t(magic[i])) return false;
    return true;
}

// True when "<svg" occurs anywhere in the stream (an empty stream counts).
bool StreamHoldsSvgTag(MStream* s, int32_t size) {
    if (size == 0) return true;
    auto* buffer = static_cast<uint8_t*>(MMemAlloc(nullptr, kSvgChunk + kSvgCarry));
    // An allocation failure reads as "no tag", so the XML stream ends up unrecognised.
    if (!buffer) return false;
    bool found = false;
    int carried = 0;
    if (SeekTo(s, 0)) {
        for (int32_t left = size; left > 0 && !found;) {
            const int32_t want = left < kSvgChunk ? left : kSvgChunk;
            // New bytes go behind the carried ones, which is why the buffer has kSvgCarry bytes of
            // extra room.
            const int32_t got = MStreamRead(s, buffer + carried, want);
            if (got <= 0) break;
            // Counts the bytes actually received, so short reads only lead to more rounds.
            left -= got;
            const int n = carried + got;
            // If one chunk ends in "<sv" and the next begins with "g", the carried three bytes
            // complete the tag at index 0.
            for (int i = 0; i + 4 <= n && !found; ++i)
                found = buffer[i] == '<' && buffer[i + 1] == 's' && buffer[i + 2] == 'v' &&
                        buffer[i + 3] == 'g';
            carried = n < kSvgCarry ? n : kSvgCarry;
            // Source and target can overlap when n is small. Copying upwards works because the
            // source index is never below the target index.
            for (int i = 0; i < carried; ++i) buffer[i] = buffer[n - carried + i];
        }
    }
    MMemFree(nullptr, buffer);
    return found;
}

// The format of the first bytes (buffer zero-filled beyond the data), or 0.
uint32_t ClassifyHeader(const uint8_t* h, MStream* s, int32_t size) {
    if (h[0] == 0xFF && h[1] == 0xD8) return MD_FILE_FORMAT_JPEG;
    if (Starts(h, "GIF")) return MD_FILE_FORMAT_GIF;
    if (Starts(h, "BM")) return MD_FILE_FORMAT_BMP;
    if (h[0] == 0x89 && Starts(h + 1, "PNG")) return MD_FILE_FORMAT_PNG;
    if (Starts(h, "II") || Starts(h, "MM")) return MD_FILE_FORMAT_TIFF;
    if (Starts(h, "FWS")) return MD_FILE_FORMAT_SWF;
    if (Starts(h, "<?xml")) return StreamHoldsSvgTag(s, size) ? MD_FILE_FORMAT_SVG : 0;
    // The gzip signature with the deflate method: compressed data is taken as SVG without being
    // unpacked.
    if (h[0] == 0x1F && h[1] == 0x8B && h[2] == 0x08) return MD_FILE_FORMAT_SVG;
    if (h[0] == 0 && h[1] == 0) {
        // Tested before WBMP, which would otherwise claim these files too, since they also begin
        // with two zero bytes.
        if ((h[2] == 1 || h[2] == 2) && h[3] == 0) return MD_FILE_FORMAT_ICO;
        // An ISO media box ("ftyp") is not a WBMP.
        if (h[2] == 0 && h[4] == 'f' && h[5] == 't') return 0;
        // Two leading zero bytes are weak evidence, so this is the fallback after the more
        // specific signatures.
        return MD_FILE_FORMAT_WBMP;
    }
    return 0;
}

MStatus ParseHeader(MStream* s, uint32_t format, int32_t size, const HeaderOutputs& out) {
    switch (format) {
        case MD_FILE_FORMAT_BMP:
            return ParseBmpHeader(s, out);
        case MD_FILE_FORMAT_JPEG:
            return ParseJpegFrameHeader(s, out);
        case MD_FILE_FORMAT_GIF:
            return ParseGifHeader(s, size, out);
        case MD_FILE_FORMAT_PNG:
            return ParsePngHeader(s, size, out);
        case MD_FILE_FORMAT_WBMP:
            return ParseWbmpHeader(s, out);
        case MD_FILE_FORMAT_TIFF:
            return ParseTiffHeader(s, size, out);
        case MD_FILE_FORMAT_ICO:
            return ParseIcoHeader(s, size, out);
        case MD_FILE_FORMAT_SVG:
            // Succeeds without measuring anything: size, kind and bits are left as they were.
            return MOK;
        default:
            return MERR_UNSUPPORTED;  // SWF is recognised but not measured
    }
}

MStatus DetectAndParse(MStream* s, bool thumbnail, uint32_t* format, MdSize* size, int32_t* kind,
                       int32_t* bits) {
    SeekTo(s, 0);
    const int32_t streamSize = MStreamGetSize(s);
    if (streamSize <= 3) return MERR_UNSUPPORTED;
    // Larger than kHeadBytes and zero-filled, so a 4-byte stream can be tested against longer
    // signatures without reading stray memory.
    uint8_t head[12] = {};
    if (!ReadExact(s, head, streamSize < kHeadBytes ? streamSize : kHeadBytes))
        return MERR_SHORT_READ;
    const uint32_t found = ClassifyHeader(head, s, streamSize);
    if (!found) return MERR_UNSUPPORTED;
    // Stored before parsing, so the caller learns the format even when the header then proves
    // unreadable.
    if (format) *format = found;
    // With only the format wanted, no header is parsed, and in thumbnail mode the thumbnail is not
    // even looked for.
    if (!size && !kind && !bits) return MOK;

    const HeaderOutputs out = {size, kind, bits};
    if (!thumbnail) {
        SeekTo(s, 0);
        return ParseHeader(s, found, streamSize, out);
    }
    // Leaves the stream at the embedded JPEG, where the frame parser continues. The format
    // reported above stays that of the enclosing file.
    const MStatus status = SeekToExifThumbnail(s);
    if (status != MOK) return status;
    return ParseJpegFrameHeader(s, out);
}

}  // namespace

// The comparison includes the dot. A null name or one without a dot gives false, "a.WBMP" gives
// false and "a.jpg" gives true.
bool NameHasOtherExtensionThanWbmp(const char* fileName) {
    const char* dot = fileName ? MSCsRChr(fileName, '.') : nullptr;
    return dot && MSCsICmp(dot, ".WBMP") != 0;
}

MStatus GetImageInfo(MStream* stream, bool thumbnail, uint32_t* format, MdSize* size, int32_t* kind,
                     int32_t* bits) {
    if (!stream) return MERR_INVALID_PARAM;
    // Format and kind are reset up front, but size and bits keep the caller's values if detection
    // fails before parsing.
    if (format) *format = 0;
    if (kind) *kind = MD_IMAGE_KIND_UNKNOWN;
    // Declared before detection so that its destructor restores the position on every return path.
    StreamPositionGuard restore(stream);
    return DetectAndParse(stream, thumbnail, format, size, kind, bits);
}

}  // namespace lupex::imaging

MStatus MdUtilsGetImgInfoEx(MStream* stream, uint32_t* format, MdSize* size, int32_t* kind,
                            int32_t* bits) {
    return lupex::imaging::GetImageInfo(stream, false, format, size, kind, bits);
}

MStatus MdUtilsGetThumbImgInfoEx(MStream* stream, uint32_t* format, MdSize* size, int32_t* kind,
                                 int32_t* bits) {
    return lupex::imaging::GetImageInfo(stream, true, format, size, kind, bits);
}

// Kind is passed as null, so asking for neither size nor bits stops after classification.
MStatus MdUtilsGetImgInfo(MStream* stream, uint32_t* format, MdSize* size, int32_t* bits) {
    return lupex::imaging::GetImageInfo(stream, false, format, size, nullptr, bits);
}
