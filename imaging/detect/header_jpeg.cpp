// JPEG frame headers and the JPEG thumbnail of an Exif block.
#include "imaging/detect/header_parsers.h"
#include "imaging/detect/header_stream.h"

namespace lupex::imaging {
namespace {

constexpr uint16_t kSoi = 0xFFD8;
constexpr uint8_t kEoi = 0xD9, kSos = 0xDA, kApp0 = 0xE0, kApp1 = 0xE1, kApp15 = 0xEF;

// Frame markers SOF0-SOF3, SOF5-SOF7, SOF9-SOF11, SOF13-SOF15: bit M - 0xC0
// of 0xEEEF (DHT 0xC4, JPG 0xC8 and DAC 0xCC are not frames).
bool IsFrameMarker(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && ((0xEEEFu >> (m - 0xC0)) & 1);
}

MdImageKind FrameKind(uint8_t m) {
    if (m == 0xC0) return MD_IMAGE_KIND_JPEG_BASELINE;
    if (m == 0xC2 || m == 0xC6 || m == 0xCA) return MD_IMAGE_KIND_JPEG_PROGRESSIVE;
    return MD_IMAGE_KIND_OTHER;
}

// Skips to the next 0xFF, then over fill bytes, and reads the marker.
bool NextMarker(MStream* s, uint8_t* marker) {
    uint8_t b = 0;
    do {
        if (!ReadU8(s, &b)) return false;
    } while (b != 0xFF);
    do {
        if (!ReadU8(s, &b)) return false;
    } while (b == 0xFF);
    *marker = b;
    return true;
}

// Bytes 0xFF then fill bytes then the marker, with nothing before the 0xFF.
bool MarkerHere(MStream* s, uint8_t* marker) {
    uint8_t b;
    if (!ReadU8(s, &b) || b != 0xFF) return false;
    do {
        if (!ReadU8(s, &b)) return false;
    } while (b == 0xFF);
    *marker = b;
    return true;
}

// The value of an IFD entry in the file's order: SHORTs sit in the first two
// bytes of the value field.
uint32_t EntryValue(const uint8_t* entry, ByteOrder order) {
    return LoadU16(entry + 2, order) == 3 ? LoadU16(entry + 8, order) : LoadU32(entry + 8, order);
}

}  // namespace

MStatus ParseJpegFrameHeader(MStream* s, const HeaderOutputs& out) {
    uint16_t soi;
    if (ReadU16BE(s, &soi) != MOK) return MERR_SHORT_READ;
    if (soi != kSoi) return MERR_UNSUPPORTED;
    for (;;) {
        uint8_t m;
        if (!NextMarker(s, &m)) return MERR_SHORT_READ;
        if (IsFrameMarker(m)) {
            if (out.kind) *out.kind = FrameKind(m);
            uint16_t height, width;
            uint8_t components;
            if (!SkipBytes(s, 3)) return MERR_BAD_HEADER;
            if (ReadU16BE(s, &height) != MOK || ReadU16BE(s, &width) != MOK ||
                !ReadU8(s, &components))
                return MERR_SHORT_READ;
            if (out.size) {
                out.size->width = width;
                out.size->height = height;
            }
            if (out.bits) *out.bits = (components == 4 ? 3 : components) * 8;
            return MOK;
        }
        if (m == kEoi || m == kSos) return MERR_UNSUPPORTED;
        uint16_t length;
        if (ReadU16BE(s, &length) != MOK) return MERR_SHORT_READ;
        // The length counts its own two bytes; shorter values wrap in 16 bits
        // and run off the end of the data.
        if (!SkipBytes(s, uint16_t(length - 2))) return MERR_BAD_HEADER;
    }
}

MStatus SeekToExifThumbnail(MStream* s) {
    constexpr MStatus kNone = MERR_INVALID_PARAM;
    uint8_t head[3];
    uint8_t m;
    if (!SeekTo(s, 0) || !ReadExact(s, head, 3) || head[0] != 0xFF || head[1] != 0xD8 ||
        head[2] != 0xFF)
        return kNone;
    do {
        if (!ReadU8(s, &m)) return kNone;
    } while (m == 0xFF);
    // Only other application segments may come before the Exif block.
    while (m != kApp1) {
        if (m < kApp0 || m > kApp15) return kNone;
        uint16_t length;
        if (!ReadU16(s, ByteOrder::Big, &length) || length < 2 || !SkipBytes(s, length - 2) ||
            !MarkerHere(s, &m))
            return kNone;
    }
    uint16_t segmentLength;
    uint8_t exif[6];
    if (!ReadU16(s, ByteOrder::Big, &segmentLength) || !ReadExact(s, exif, 6)) return kNone;
    if (exif[0] != 'E' || exif[1] != 'x' || exif[2] != 'i' || exif[3] != 'f' || exif[4] != 0 ||
        exif[5] != 0)
        return kNone;
    const int32_t tiffStart = MStreamTell(s);
    // The TIFF data of the block: the segment less its length and "Exif\0\0".
    const int64_t tiffBytes = int64_t(segmentLength) - 8;
    if (tiffStart < 0 || tiffBytes < 8) return kNone;

    uint8_t tiff[8];
    if (!ReadExact(s, tiff, 8)) return kNone;
    const ByteOrder order = tiff[0] == 'I' && tiff[1] == 'I' ? ByteOrder::Little : ByteOrder::Big;
    const int64_t ifd0 = LoadU32(tiff + 4, order);
    if (ifd0 < 8 || !SkipBytes(s, ifd0 - 8)) return kNone;
    uint16_t count;
    uint32_t ifd1;
    if (!ReadU16(s, order, &count) || !SkipBytes(s, int64_t(count) * 12) ||
        !ReadU32(s, order, &ifd1))
        return kNone;
    if (ifd1 == 0 || int64_t(ifd1) + 8 >= segmentLength) return kNone;
    if (!SeekTo(s, int64_t(tiffStart) + ifd1) || !ReadU16(s, order, &count) || count == 0)
        return kNone;

    bool found = false;
    int64_t offset = 0, length = -1;
    for (int i = 0; i < count; ++i) {
        uint8_t entry[12];
        if (!ReadExact(s, entry, 12)) return kNone;
        const uint16_t tag = LoadU16(entry, order);
        const uint32_t value = EntryValue(entry, order);
        if (tag == 0x201) {
            offset = value;
            found = true;
        } else if (tag == 0x202) {
            length = value;
            if (value == 0) found = false;
        }
    }
    // The thumbnail must lie inside the block.
    if (!found || offset >= tiffBytes || (length > 0 && offset + length > tiffBytes)) return kNone;
    return SeekTo(s, int64_t(tiffStart) + offset) ? MOK : kNone;
}

}  // namespace lupex::imaging
